#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "cli/commandline.h"
#include "cli/downloadarchive.h"
#include "cli/issuerun.h"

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
    void onStopRequested();
    // Stops the threads of the issue under way, waits for them, and ends the process
    // with ExitStopped: afterwards no file is being written.
    [[noreturn]] void exitStopped();

    CliOptions m_options;
    DownloadArchive m_archive;      // --download-archive, read once for the whole run
    // The address being worked on; the one before is freed when the next one starts.
    std::unique_ptr<IssueRun> m_issue;
};

// The program without a window: prints --help, --version or a usage error, or runs the
// queue of `commandLine`, parsed to `mode` (anything but Window). Needs a
// QCoreApplication. Returns the exit status.
int RunWithoutWindow(const CommandLine &commandLine, CommandLine::Mode mode);

} // namespace velmora
