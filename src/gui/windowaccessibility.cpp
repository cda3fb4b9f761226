#include "gui/windowaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QPointer>
#include <QTimer>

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

namespace {

const QString AtSpiConnection = QStringLiteral("a11y"); // the bridge's connection name
const QString AtSpiObjects = QStringLiteral("/org/a11y/atspi/accessible");

// Stands in front of the bridge's objects and turns a GetAll away.
class PropertiesGetAllGuard : public QDBusVirtualObject
{
public:
    PropertiesGetAllGuard(QDBusVirtualObject *bridge, QObject *parent)
        : QDBusVirtualObject(parent)
        , m_bridge(bridge)
    {
    }

    QString introspect(const QString &path) const override
    {
        return m_bridge ? m_bridge->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && message.member() == QLatin1String("GetAll")) {
            connection.send(message.createErrorReply(
                QDBusError::NotSupported,
                QStringLiteral("GetAll is not offered; ask for each property with Get")));
            return true;
        }
        return m_bridge && m_bridge->handleMessage(message, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_bridge;
};

// Puts the guard in front of the bridge once the bridge has registered its objects.
bool placeGuard()
{
    QDBusConnection bus(AtSpiConnection);
    if (!bus.isConnected())
        return false;
    QObject *registered = bus.objectRegisteredAt(AtSpiObjects);
    if (!registered)
        return false;
    if (dynamic_cast<PropertiesGetAllGuard *>(registered))
        return true;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(registered);
    if (!bridge)
        return false;
    bus.unregisterObject(AtSpiObjects, QDBusConnection::UnregisterTree);
    auto *guard = new PropertiesGetAllGuard(bridge, bridge);
    if (!bus.registerVirtualObject(AtSpiObjects, guard, QDBusConnection::SubPath)) {
        // Put the bridge back rather than leave screen readers without the window.
        bus.registerVirtualObject(AtSpiObjects, bridge, QDBusConnection::SubPath);
        delete guard;
    }
    return true;
}

// The bridge registers its objects right after it turns accessibility on, and again when a
// screen reader starts later: look for them then, a few times.
void placeGuardSoon(int triesLeft = 50)
{
    QTimer::singleShot(100, qApp, [triesLeft] {
        if (!placeGuard() && triesLeft > 1)
            placeGuardSoon(triesLeft - 1);
    });
}

class BridgeWatch : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            placeGuardSoon();
    }
};

} // namespace

void guardAccessibilityBridge()
{
    static BridgeWatch watch;
    static const bool installed = [] {
        QAccessible::installActivationObserver(&watch);
        if (QAccessible::isActive())
            placeGuardSoon();
        return true;
    }();
    Q_UNUSED(installed);
}
