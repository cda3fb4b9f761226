#include "gui/finishedrun.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QUrl>

#include "gui/tform1.h"

namespace {

// The issue folder Initialise chose, as the system writes it; empty before that.
QString issueFolder(TForm1 &form)
{
    const std::string &saveDir = form.state().SaveDir;
    if (saveDir.empty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(QString::fromStdString(saveDir)));
}

// On the right status panel: the folder as tooltip, opened on a double-click.
class FolderPanel : public QObject
{
public:
    FolderPanel(TForm1 &form, QLabel *panel)
        : QObject(panel)
        , m_form(form)
    {
        panel->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The form is read for these two events only: the panel also gets events (Hide)
        // while the form is being destroyed, after the form's own members are gone.
        auto *panel = static_cast<QLabel *>(watched);
        switch (event->type()) {
        case QEvent::ToolTip:
            // Asked when the pointer rests: the folder of the issue now open.
            panel->setToolTip(issueFolder(m_form));
            break;
        case QEvent::MouseButtonDblClick: {
            const QString folder = issueFolder(m_form);
            if (!folder.isEmpty() && QDir(folder).exists())
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    TForm1 &m_form;
};

} // namespace

void attachFinishedRun(TForm1 &form, DesktopNotifier notifier)
{
    QLabel *panel = form.findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    if (panel)
        new FolderPanel(form, panel);

    QObject::connect(
        &form, &TForm1::panelTextSet, &form,
        [&form, panel](int index, const QString &) {
            if (index != 1)
                return;
            // Screen-reader and keyboard users, who do not hover, read the folder here.
            if (panel)
                panel->setAccessibleDescription(issueFolder(form));
        });
    QObject::connect(&form, &TForm1::runStageReached, &form, [&form, panel, notifier](velmora::RunStage stage) {
        const bool runEnded =
            stage == velmora::RunStage::AssemblyComplete || stage == velmora::RunStage::RefillGaveUp;
        if (!runEnded || form.isActiveWindow() || !panel)
            return;
        // The panel shows the text that announced the stage.
        const QString body = QCoreApplication::translate("FinishedRun", "%1\nThe pages are in %2")
                                 .arg(panel->text(), issueFolder(form));
        notifier.notify(TForm1::title(), body);
    });
}
