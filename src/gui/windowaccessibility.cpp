#include "gui/windowaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

// A label that says how things stand: its text is its name, announced when it changes.
class StatusLabelAccessible : public QAccessibleWidget
{
public:
    explicit StatusLabelAccessible(StatusLabel *label)
        : QAccessibleWidget(label, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Name)
            return static_cast<const StatusLabel *>(object())->text();
        return QAccessibleWidget::text(which);
    }
};

QAccessibleInterface *windowAccessibleFactory(const QString &className, QObject *object)
{
    // A plain widget made a window is exposed as a client area; screen readers look for
    // the frame around what has the focus, and that is the window.
    if (className == QLatin1String("TForm1") && object && object->isWidgetType()
        && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == QLatin1String("GroupPanel") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    if (className == QLatin1String("StatusLabel") && object && object->isWidgetType())
        return new StatusLabelAccessible(static_cast<StatusLabel *>(object));
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceTextChange(StatusLabel *label)
{
    // Screen readers present a notification when it is shown; a new text shows it anew.
    // The name change (QLabel sends it) updates what they read on request.
    QAccessibleEvent shown(label, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
