#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "cli/commandline.h"
#include "cli/downloadarchive.h"

namespace velmora {

// Works through the addresses of the command line without a window: for each, in
// order, Initialise, Download with the refill until the range is complete or the refill
// gives up, then the books; the same actions the window runs, on a CliView.
// Needs a QCoreApplication; the exit status follows ExitStatus.
class HeadlessRun : public QObject
{
    Q_OBJECT

public:
    explicit HeadlessRun(CliOptions options, QObject *parent = nullptr);
    ~HeadlessRun() override;

    // Runs the whole queue and returns the exit status. Ctrl+C (SIGINT) or SIGTERM end
    // the process from inside with ExitStopped once nothing is being written.
    int exec();

private:
    struct Issue;
    enum class Stage { Idle, Initialising, Working, Packing };

    int runIssue(const QString &address);
    int runIssue(Issue &issue, const QString &address, QString &reason);
    // What the issue's folder holds of the range before the run: pages with their image
    // and the tiles of the others. Looked at once; the workers' reports keep it up to date.
    static void findPagesOnDisk(Issue &issue);
    // Gives the progress line the counts of pages and tiles of the range.
    static void countPagesDone(Issue &issue);
    void onStopRequested();
    // Stops the workers of `issue` and waits for them: afterwards no tile or page is
    // being written and none will be.
    static void stopWorkers(Issue &issue);
    [[noreturn]] void exitStopped();

    CliOptions m_options;
    DownloadArchive m_archive;      // --download-archive, read once for the whole run
    // The issue being worked on; the one before is freed when the next one starts.
    std::unique_ptr<Issue> m_issue;
    Stage m_stage = Stage::Idle;
    bool m_queueEnds = false;      // --break-on-existing met an archived address
    bool m_followUpFailed = false; // an --exec command failed
};

// The program without a window: prints --help, --version or a usage error, or runs the
// queue of `commandLine`, parsed to `mode` (anything but Window). Needs a
// QCoreApplication. Returns the exit status.
int RunWithoutWindow(const CommandLine &commandLine, CommandLine::Mode mode);

} // namespace velmora
