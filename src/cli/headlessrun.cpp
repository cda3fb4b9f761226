/*
 * Runs the command line's queue of addresses without a window, one IssueRun at a time. Before the
 * first address it creates the output folder and sets the proxy, cookies and TLS trust that every
 * request of the run uses. The exit status is the highest of the issues' statuses, raised to at
 * least ExitIncomplete when an --exec command failed, and each issue that did not end complete is
 * appended to the error file when one is given. A stop signal reaches onStopRequested, which
 * cancels the current issue's transfers and, in the download stage, ends the process through
 * exitStopped once its threads are stopped. RunWithoutWindow instead prints help, version,
 * completion text or a usage error, or runs the queue.
 */
#include "cli/headlessrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/errormessage.h"
#include "cli/cliview.h"
#include "cli/progressline.h"
#include "cli/queuefiles.h"
#include "cli/stopsignal.h"
#include "core/http.h"

namespace velmora {

HeadlessRun::HeadlessRun(CliOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_archive(m_options.archiveFile)
{
}

HeadlessRun::~HeadlessRun() = default;

int HeadlessRun::exec()
{
    // Lives for the whole queue, so a stop during any issue reaches onStopRequested.
    StopSignal stopSignal;
    connect(&stopSignal, &StopSignal::stopRequested, this, &HeadlessRun::onStopRequested);

    const QString dir = QDir::cleanPath(QDir(m_options.outputDir).absolutePath());
    // The folder is made with its parents when missing, and the path must then be a folder; either
    // failure ends the run before any request.
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        writeStderr(QStringLiteral("velmora-downloader: ")
                    + tr("cannot create the output directory \"%1\"").arg(terminalSafe(dir)) + QLatin1Char('\n'));
        return ExitUsage;
    }
    // Later stages get the cleaned absolute form, e.g. a relative "out/./x" becomes "<current
    // folder>/out/x".
    m_options.outputDir = dir;
    // Every request of the run, reader pages included, through the proxy given.
    SetFixedProxy(m_options.proxyUrl.toStdString());
    SetCookieFile(m_options.cookieFile.toStdString());
    SetCookieLines(m_options.browserCookies);
    try {
        SetTlsTrust(m_options.checkCertificates, QFile::encodeName(m_options.caCertificate).toStdString());
    } catch (const std::exception &e) {
        // The file was read a moment ago, when the command line was checked.
        writeStderr(QStringLiteral("velmora-downloader: ") + terminalSafe(ErrorMessage(e)) + QLatin1Char('\n'));
        return ExitUsage;
    }

    int status = ExitComplete;
    bool followUpFailed = false;
    for (const QString &address : std::as_const(m_options.addresses)) {
        // The issue before is over: its threads have ended and nothing of it is shown again.
        m_issue.reset();
        m_issue = std::make_unique<IssueRun>(m_options, m_archive, address);
        const int issueStatus = m_issue->exec();
        // A stop seen after the issue returned, whatever status it gave, ends the process here
        // instead of moving to the next address.
        if (issueStatus == ExitStopped || StopSignal::flag())
            exitStopped();
        // The larger status wins; e.g. one issue ExitComplete and the next ExitIncomplete leaves
        // the run at ExitIncomplete.
        status = std::max(status, issueStatus);
        followUpFailed = followUpFailed || m_issue->followUpFailed();
        if (issueStatus != ExitComplete && !m_options.errorFile.isEmpty()) {
            const QString failure =
                AppendLines(m_options.errorFile, ErrorFileEntry(issueStatus, m_issue->reason(), address));
            // The run's status already says the issue did not end complete.
            if (!failure.isEmpty())
                writeStderr(QStringLiteral("velmora-downloader: ")
                            + terminalSafe(tr("cannot write the error file \"%1\": %2").arg(m_options.errorFile, failure))
                            + QLatin1Char('\n'));
        }
        // Set by --break-on-existing on an archived address; the addresses after it are never
        // started.
        if (m_issue->queueEnds())
            break;
    }
    // A failed --exec leaves the issue complete but the run reported at least incomplete.
    if (followUpFailed)
        status = std::max(status, int(ExitIncomplete));
    return status;
}

void HeadlessRun::onStopRequested()
{
    // Before the first issue there is nothing to cancel; the stop flag is still seen after the
    // next issue returns.
    if (!m_issue)
        return;
    // Every transfer of the issue gives up now. Each stage but the download looks at
    // the stop when its step returns; the download's waits may be nested, so it ends here.
    m_issue->cancelTransfers();
    // Other stages look at the stop flag themselves when their step returns.
    if (m_issue->stage() == IssueRun::Stage::Download)
        exitStopped();
}

void HeadlessRun::exitStopped()
{
    // Threads are stopped and waited for first, so no file is half written when the process ends.
    if (m_issue)
        m_issue->stopWorkers();
    writeStderr(QStringLiteral("velmora-downloader: ") + tr("stopped; finished pages are kept") + QLatin1Char('\n'));
    // quick_exit does not flush the C streams, so all pending output is flushed here.
    std::fflush(nullptr);
    // Ends without unwinding this stack or running static destructors.
    std::quick_exit(ExitStopped);
}

int RunWithoutWindow(const CommandLine &commandLine, CommandLine::Mode mode)
{
    // Help, version and completion go to stdout with ExitComplete; only an error goes to stderr,
    // with ExitUsage.
    switch (mode) {
    case CommandLine::Mode::Help: {
        const QByteArray text = commandLine.helpText().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return ExitComplete;
    }
    case CommandLine::Mode::Version: {
        const QByteArray text = CommandLine::versionText().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return ExitComplete;
    }
    case CommandLine::Mode::Completion: {
        const QByteArray text = commandLine.completionText().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return ExitComplete;
    }
    case CommandLine::Mode::Error:
        writeStderr(QStringLiteral("velmora-downloader: %1\n").arg(terminalSafe(commandLine.errorText()))
                    + HeadlessRun::tr("Try 'velmora-downloader --help' for more information.")
                    + QLatin1Char('\n'));
        return ExitUsage;
    // Both fall through to run the queue.
    case CommandLine::Mode::Window:
    case CommandLine::Mode::Headless:
        break;
    }
    HeadlessRun run(commandLine.options());
    return run.exec();
}

} // namespace velmora
