/*
 * Tests the hook that attachFinishedRun adds to the main window: desktop notifications at the end
 * of a run, and the issue folder shown and opened from the right status panel. Each notification
 * test starts its own dbus-daemon. It exports a fake org.freedesktop.Notifications object on one
 * connection and gives the window a DesktopNotifier on a second connection, so every call crosses
 * a real bus. A stage counts only when the test calls stageReached after setPanel; the panel text
 * alone does not count. Folder opening is observed by routing file URLs from QDesktopServices to a
 * recorder instead of the desktop.
 */
#include "gui/finishedrun.h"

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

#include "core/siteconfig.h"
#include "gui/desktopnotifier.h"
#include "gui/tform1.h"
#include "support/tempdir.h"

// Makes gtest failure messages show QString values as quoted readable text instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The notification service of a desktop, reduced to remembering what it was asked to show.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Entries are kept in arrival order, so a test can compare the whole sequence of
    // notifications.
    QStringList shown; // "summary|body"

public slots:
    // The signature matches the Notifications interface's Notify call, so ExportAllSlots publishes
    // it under that name. The arguments the tests ignore are left unnamed. The return value is the
    // entry's 1-based position, which serves as the notification id.
    uint Notify(const QString &, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &, int)
    {
        shown << summary + u'|' + body;
        return uint(shown.size());
    }
};

// Opens what QDesktopServices is asked to open, by writing it down.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // URLs are kept in the order they were opened; a test checks both the count and the value.
    QList<QUrl> opened;

public slots:
    // The slot name must match the "open" passed to QDesktopServices::setUrlHandler, or no URL
    // reaches it.
    void open(const QUrl &url) { opened << url; }
};

namespace {

// A D-Bus session bus of the test's own, stopped with the test.
class PrivateBus
{
public:
    // --nofork keeps the daemon a child of this QProcess, so the destructor can stop it.
    // --print-address=1 makes it write its listening address to stdout. The constructor blocks
    // until that first line arrives.
    PrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted())
            throw std::runtime_error("dbus-daemon does not start (package dbus-daemon)");
        // The first line it prints is the address it listens on.
        while (!m_daemon.canReadLine()) {
            // canReadLine is checked in a loop because one read may bring only part of the line.
            // Each wait is bounded at 30 s, so a silent daemon fails the test instead of hanging
            // it.
            if (!m_daemon.waitForReadyRead(30000))
                throw std::runtime_error("dbus-daemon printed no address");
        }
        // trimmed drops the trailing newline, so the address can be passed unchanged to
        // connectToBus.
        m_address = QString::fromLocal8Bit(m_daemon.readLine().trimmed());
    }

    // Every connection made through connect() is disconnected by name before the daemon is
    // terminated. The destructor then waits for the process to exit, so no daemon outlives the
    // test.
    ~PrivateBus()
    {
        for (const QString &name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    // The name is recorded for the destructor. The returned connection is not checked here;
    // DesktopNotifier and registerObject report a dead connection by failing.
    QDBusConnection connect(const QString &name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// Both hosts point at the same loopback port. The tests here drive the window's reporting methods
// directly and never press a button that fetches anything.
velmora::SiteConfig nowhere()
{
    velmora::SiteConfig site;
    site.mainHost = "127.0.0.1:9";
    site.pictureHost = "127.0.0.1:9";
    return site;
}

// Covers two cases: a live bus where no Notifications service is registered, and a connection name
// that was never connected. notify returns false in both.
TEST(DesktopNotifier, ShowsNothingWithoutAServiceOrABus)
{
    PrivateBus bus;
    EXPECT_FALSE(DesktopNotifier(bus.connect(QStringLiteral("lonely"))).notify("a", "b"));
    EXPECT_FALSE(DesktopNotifier(QDBusConnection(QStringLiteral("never connected")))
                     .notify("a", "b"));
}

TEST(FinishedRun, EndsOfARunAreNotifiedWhileTheWindowIsInactive)
{
    PrivateBus bus;
    FakeNotificationService service;
    QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));

    TempDir issue;
    TForm1 form(velmora::Pauses{}, nowhere());
    form.state().SaveDir = issue.path() + "/";
    attachFinishedRun(form, DesktopNotifier(bus.connect(QStringLiteral("program"))));

    // The window is not shown, so not active: every end of a run is a candidate. A run
    // ends when the actions say so, not when a text looks like an end.
    using velmora::RunStage;
    struct Step
    {
        int panel;
        QString text;
        std::optional<RunStage> stage;
    };
    // Traced in order: step 4 ("补图停止" on panel 1 with RefillGaveUp) gives the first notification.
    // "组图完毕" on panel 0, and on panel 1 without a stage, give none. AssemblyStopped gives none.
    // The last step (AssemblyComplete) gives the second notification. RefillStarted and
    // DownloadFinished also give none.
    const Step steps[] = {
        {1, QStringLiteral("第3页组合成功"), std::nullopt},
        {1, QStringLiteral("补图开始"), RunStage::RefillStarted},
        {1, QStringLiteral("下载完毕"), RunStage::DownloadFinished},
        {1, QStringLiteral("补图停止"), RunStage::RefillGaveUp},
        {0, QStringLiteral("组图完毕"), std::nullopt},
        {1, QStringLiteral("组图完毕"), std::nullopt},
        {1, QStringLiteral("组图停止"), RunStage::AssemblyStopped},
        {1, QStringLiteral("组图完毕"), RunStage::AssemblyComplete},
    };
    // SaveDir carries a trailing slash, but the body names the folder without it, in the
    // platform's native separators.
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(issue.path()));
    for (const Step &step : steps) {
        form.setPanel(step.panel, step.text);
        if (step.stage)
            form.stageReached(*step.stage);
    }
    // Notify calls arrive asynchronously over the bus, so the test waits up to 30 s for the count
    // before comparing texts.
    QTRY_COMPARE_WITH_TIMEOUT(service.shown.size(), 2, 30000);
    EXPECT_EQ(service.shown,
              QStringList({TForm1::title() + "|补图停止\nThe pages are in " + folder,
                           TForm1::title() + "|组图完毕\nThe pages are in " + folder}));
}

TEST(FinishedRun, TheActiveWindowIsNotInterrupted)
{
    PrivateBus bus;
    FakeNotificationService service;
    QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));

    TForm1 form(velmora::Pauses{}, nowhere());
    attachFinishedRun(form, DesktopNotifier(bus.connect(QStringLiteral("program"))));
    form.show();
    // The window is shown and made active first, so the AssemblyComplete below happens while the
    // user is looking at it.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.setPanel(1, QStringLiteral("组图完毕"));
    form.stageReached(velmora::RunStage::AssemblyComplete);

    // The same text once the window is behind another: only this one arrives, and the
    // bus delivers in order.
    QWidget other;
    // A second window takes activation; the assertion below makes sure the form really lost it
    // before the next stage is reported.
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(form.isActiveWindow());
    form.setPanel(1, QStringLiteral("补图停止"));
    form.stageReached(velmora::RunStage::RefillGaveUp);
    // Exactly one notification must arrive: the AssemblyComplete while the window was active
    // produced none.
    QTRY_COMPARE_WITH_TIMEOUT(service.shown.size(), 1, 30000);
    EXPECT_TRUE(service.shown.front().contains(QStringLiteral("|补图停止")));
}

TEST(FinishedRun, TheRightPanelShowsAndOpensTheIssueFolder)
{
    TempDir issue;
    TForm1 form(velmora::Pauses{}, nowhere());
    // A connection name that was never connected, so this test can show nothing on the desktop
    // whatever the panel does.
    attachFinishedRun(form, DesktopNotifier(QDBusConnection(QStringLiteral("none"))));
    auto *panel = form.findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    ASSERT_NE(panel, nullptr);
    UrlRecorder recorder;
    // file: URLs now go to recorder.open instead of a file manager. The handler is removed before
    // the ASSERT below, because a failing ASSERT returns early and would leave it installed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");

    // Sends a ToolTip help event at (5,5), so the panel's own handling can set its tooltip, then
    // reads back what was set.
    const auto hover = [&] {
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), panel->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(panel, &event);
        return panel->toolTip();
    };
    // Before Initialise there is no folder: no tooltip, and a double-click opens nothing.
    EXPECT_EQ(hover(), QString());
    QTest::mouseDClick(panel, Qt::LeftButton);
    EXPECT_TRUE(recorder.opened.isEmpty());

    // The tooltip reads SaveDir at hover time. The trailing slash is dropped and native separators
    // are used, as the comparison on the next lines shows.
    form.state().SaveDir = issue.path() + "/";
    const QString folder = QString::fromStdString(issue.path());
    EXPECT_EQ(hover(), QDir::toNativeSeparators(folder));
    // Without a pointer: the panel's accessible description, from its next text on.
    form.setPanel(1, QStringLiteral("第1页组合成功"));
    EXPECT_EQ(panel->accessibleDescription(), QDir::toNativeSeparators(folder));
    QTest::mouseDClick(panel, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.opened.size(), 1);
    // The double-click opens the folder as a local file URL, without the trailing slash of
    // SaveDir.
    EXPECT_EQ(recorder.opened.front(), QUrl::fromLocalFile(folder));
}

} // namespace

#include "finishedrun_test.moc"
