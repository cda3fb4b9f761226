#include "cli/headlessrun.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "app/actions.h"
#include "app/appstate.h"
#include "app/errormessage.h"
#include "app/issuebooks.h"
#include "cli/cliview.h"
#include "cli/cookiefile.h"
#include "cli/dryrun.h"
#include "cli/execcommand.h"
#include "cli/issueinfo.h"
#include "cli/issuetimings.h"
#include "cli/pageprobe.h"
#include "cli/progressline.h"
#include "cli/queuefiles.h"
#include "cli/readercache.h"
#include "cli/stopsignal.h"
#include "core/book.h"
#include "core/encoding.h"
#include "core/http.h"
#include "core/naming.h"
#include "core/readerpage.h"

namespace velmora {

namespace {

// How often the live line is drawn again (its rate and time left change with the clock).
constexpr int RefreshMs = 250;
// How long a run may go on with no worker alive before it counts as stalled: far more
// than the two-second waits between a download and the assembly.
constexpr qint64 StallMs = 60000;

Pauses pausesFor(bool testPauses)
{
    return testPauses ? Pauses::shortened() : Pauses{};
}

int boxNumber(const CliView &view, MainView::Box box)
{
    return StrToInt(view.boxText(box).toStdString());
}

} // namespace

// Everything of one address, from its start until the next address starts.
struct HeadlessRun::Issue
{
    explicit Issue(const CliOptions &options)
        : view(options.systemProxy)
        , progress(ProgressLine::styleFor(options.quiet))
        , actions(std::make_unique<Actions>(state, view, SiteConfig::fromEnvironment(),
                                            pausesFor(options.testPauses)))
    {
        actions->setProxyTicked(options.systemProxy);
        // Nobody watches the window's order here: each page is joined while the next
        // ones download.
        actions->setJoinWhileDownloading(true);
        QObject::connect(actions.get(), &Actions::workerStarted, actions.get(),
                         [this](QThread *worker) { workers << worker; });
    }

    AppState state;
    CliView view;
    ProgressLine progress;
    // Dropped when the issue is over, and with it the ends of workers still queued for
    // it, so a run that failed cannot start a refill while the next issue runs.
    std::unique_ptr<Actions> actions;
    QString name;  // the address, then the title
    int first = 0;
    int last = -1;
    // Pages of the range with their image, and the tiles on disk of the others, as the
    // folder held them at the start and the workers have reported since.
    std::set<int> pagesDone;
    std::map<int, std::set<int>> tilesOnDisk;
    // Whether first..last is the range announced; until then the progress line is given
    // no count, as its pages are not known.
    bool rangeKnown = false;
    QList<QPointer<QThread>> workers;
    IssueTimings timings;
};

HeadlessRun::HeadlessRun(CliOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_archive(m_options.archiveFile)
{
}

HeadlessRun::~HeadlessRun() = default;

int HeadlessRun::exec()
{
    StopSignal stopSignal;
    connect(&stopSignal, &StopSignal::stopRequested, this, &HeadlessRun::onStopRequested);

    const QString dir = QDir::cleanPath(QDir(m_options.outputDir).absolutePath());
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        writeStderr(QStringLiteral("velmora-downloader: ")
                    + tr("cannot create the output directory \"%1\"").arg(terminalSafe(dir)) + QLatin1Char('\n'));
        return ExitUsage;
    }
    m_options.outputDir = dir;
    // Every request of the run, reader pages included, through the proxy given.
    SetFixedProxy(m_options.proxyUrl.toStdString());
    SetCookieFile(m_options.cookieFile.toStdString());

    int status = ExitComplete;
    for (const QString &address : std::as_const(m_options.addresses)) {
        status = std::max(status, runIssue(address));
        if (StopSignal::flag())
            exitStopped();
        if (m_queueEnds)
            break;
    }
    if (m_followUpFailed)
        status = std::max(status, int(ExitIncomplete));
    return status;
}

int HeadlessRun::runIssue(const QString &address)
{
    // The issue before is over: its workers have ended and nothing of it is shown again.
    m_issue.reset();
    m_issue = std::make_unique<Issue>(m_options);
    Issue &issue = *m_issue;
    QString reason;
    const int status = runIssue(issue, address, reason);
    if (status != ExitComplete && !m_options.errorFile.isEmpty()) {
        const QString failure =
            AppendLines(m_options.errorFile, ErrorFileEntry(status, reason, address));
        // The run's status already says the issue did not end complete.
        if (!failure.isEmpty())
            issue.progress.error(tr("cannot write the error file \"%1\": %2")
                                     .arg(m_options.errorFile, failure));
    }
    return status;
}

int HeadlessRun::runIssue(Issue &issue, const QString &address, QString &reason)
{
    CliView &view = issue.view;
    ProgressLine &progress = issue.progress;
    // Ends the issue with `status`, the error printed and kept as the reason.
    const auto fail = [&](int status, const QString &text) {
        progress.discard();
        reason = text;
        progress.error(issue.name + QStringLiteral(": ") + text);
        return status;
    };

    issue.state.AppDir = m_options.outputDir.toStdString() + "/";
    view.setBoxText(MainView::Box::ISBN, address);
    view.onStage = [this, &issue](const QString &text) {
        issue.timings.stage(text);
        countPagesDone(issue);
        issue.progress.stage(text);
    };
    view.onStageReached = [&progress](RunStage stage) { progress.reached(stage); };
    view.onTileFetched = [&issue](int page, int tile) {
        issue.progress.tileFetched();
        if (page >= issue.first && page <= issue.last && !issue.pagesDone.count(page)) {
            issue.tilesOnDisk[page].insert(tile);
            countPagesDone(issue);
        }
    };
    view.onPageStitched = [&issue](int page, bool written) {
        // Stitched or not, the page's tiles are gone.
        issue.tilesOnDisk.erase(page);
        if (written && page >= issue.first && page <= issue.last)
            issue.pagesDone.insert(page);
        countPagesDone(issue);
    };
    view.onError = [&issue](const QString &text) {
        issue.progress.error(issue.name + QStringLiteral(": ") + text);
    };
    issue.name = address;
    progress.setName(address);

    const QString itemId =
        QString::fromStdString(GbkToUtf8(ParseItemId(Utf8ToGbk(address.trimmed().toStdString()))));
    if (m_archive.holds(itemId)) {
        progress.note(tr("item %1 is in the download archive; skipped").arg(itemId));
        if (m_options.breakOnExisting) {
            progress.note(tr("--break-on-existing: the queue stops here"));
            m_queueEnds = true;
        }
        progress.discard();
        return ExitComplete;
    }

    // The reader page is a working copy: it goes to the cache, not among the issues.
    const QString cacheDir = ReaderCacheFolder(itemId);
    if (!MakeReaderCacheFolder(cacheDir))
        return fail(ExitUsage, tr("cannot create the cache folder \"%1\"").arg(cacheDir));
    issue.state.ReaderPageFile = (cacheDir + QStringLiteral("/index.html")).toStdString();
    issue.state.DryRun = m_options.simulate;

    // Initialise. A stop meanwhile waits for its end: it writes the reader page.
    m_stage = Stage::Initialising;
    try {
        issue.actions->Button1Click();
    } catch (const DiskError &e) {
        m_stage = Stage::Idle;
        return fail(ExitUsage, ErrorMessage(e));
    } catch (const std::exception &e) {
        m_stage = Stage::Idle;
        const auto *error = dynamic_cast<const Error *>(&e);
        if (error && CookieFile::refuses(error->code()))
            return fail(ExitUnreadable, ErrorMessage(e) + QStringLiteral("; ") + CookieFile::signInHint());
        return fail(ExitUnreadable, ErrorMessage(e));
    }
    m_stage = Stage::Idle;
    issue.timings.initialiseEnded();
    if (StopSignal::flag())
        exitStopped();

    const QString title = QString::fromStdString(issue.state.IssueTitle);
    const QString folderTitle = QString::fromStdString(GbkToUtf8(issue.state.MagazineTitle));
    issue.name = !folderTitle.isEmpty() ? folderTitle : !title.isEmpty() ? title : address;
    progress.setName(issue.name);

    // The range: the whole issue (what the site serves of pages 0 to N), or the one given.
    int pageCount = 0;
    try {
        pageCount = boxNumber(view, MainView::Box::Edit7);
    } catch (const std::exception &e) {
        return fail(ExitUnreadable, ErrorMessage(e));
    }
    const bool probeFirst = !m_options.first;
    const bool probeLast = !m_options.last;
    issue.first = m_options.first.value_or(0);
    issue.last = m_options.last.value_or(pageCount);
    if (issue.first > pageCount || issue.last > pageCount)
        return fail(ExitUsage, tr("pages %1 to %2 reach past the issue's pages: it shows 共%3页, "
                                  "pages 0 to %3 at most")
                                   .arg(issue.first)
                                   .arg(issue.last)
                                   .arg(pageCount));
    if (issue.first > issue.last)
        return fail(ExitUsage, tr("nothing to download: the range %1 to %2 is empty")
                                   .arg(issue.first)
                                   .arg(issue.last));

    if (m_options.simulate) {
        const QByteArray report = DryRun::report(issue.state, m_options, pageCount, issue.first,
                                                 issue.last, probeFirst, probeLast)
                                      .toUtf8();
        std::fwrite(report.constData(), 1, static_cast<std::size_t>(report.size()), stdout);
        std::fflush(stdout);
        progress.discard();
        return ExitComplete;
    }

    // Page 0 and page N are the issue's only when the site serves them. The site is asked
    // about them while the pages certain to be in the range download; until it has
    // answered, their end stays held and the stage texts wait. A stop meanwhile waits
    // for the probes' ends: each writes its tile whole or not at all.
    const PageProbe probe(issue.state, pausesFor(m_options.testPauses), m_options.systemProxy);
    const int innerFirst = probeFirst ? 1 : issue.first;
    const int innerLast = probeLast ? pageCount - 1 : issue.last;
    const bool probeMeanwhile = (probeFirst || probeLast) && innerFirst <= innerLast;
    EndProbes ends{issue.first, issue.last, {}, {}};
    issue.timings.probesStarted();
    if (!probeMeanwhile) {
        try {
            ends = ProbeEnds(probe, issue.first, issue.last, pageCount, probeFirst, probeLast);
        } catch (const DiskError &e) {
            return fail(ExitUsage, ErrorMessage(e));
        }
        issue.timings.probesEnded();
        if (StopSignal::flag())
            exitStopped();
        if (ends.first > ends.last)
            return fail(ExitUnreadable, tr("the site serves no page of the issue"));
    }
    // What Initialise found and the probes said, in place of the window's invitation to
    // click: the first line names each end page left out and why.
    const auto announceRange = [&] {
        issue.first = ends.first;
        issue.last = ends.last;
        view.setBoxText(MainView::Box::Edit4, QString::number(issue.first));
        view.setBoxText(MainView::Box::Edit7, QString::number(issue.last + 1));
        progress.note(tr("pages %1 to %2 (共%3页), %4 tiles per page, into \"%5\"")
                          .arg(QString::number(issue.first), QString::number(issue.last), QString::number(pageCount),
                               QString::number(issue.state.TilesPerPage), QString::fromStdString(issue.state.SaveDir))
                      + (ends.leftOut.isEmpty() ? QString()
                                                : QStringLiteral("; ") + ends.leftOut.join(QStringLiteral("; "))));
        for (const QString &note : std::as_const(ends.notes))
            progress.note(note);
        progress.setRange(issue.last - issue.first + 1, issue.state.TilesPerPage);
        issue.rangeKnown = true;
        findPagesOnDisk(issue);
    };
    if (probeMeanwhile)
        findPagesOnDisk(issue);
    else
        announceRange();
    countPagesDone(issue);

    QObject probesContext;
    std::thread probing;
    // A stage text set before the probes have answered, and the pages that had their
    // image then: it is printed with the count it was set with once the range is known.
    struct HeldStage
    {
        QString text;
        std::set<int> pagesDone;
    };
    std::vector<HeldStage> heldStages;
    std::optional<QString> probeFailure;
    const auto releaseStages = [&] {
        view.onStage = [this, &issue](const QString &text) {
            issue.timings.stage(text);
            countPagesDone(issue);
            issue.progress.stage(text);
        };
        for (const HeldStage &held : heldStages) {
            if (issue.rangeKnown) {
                const auto from = held.pagesDone.lower_bound(issue.first);
                const auto to = held.pagesDone.upper_bound(issue.last);
                progress.setPagesDone(static_cast<int>(std::distance(from, to)));
            }
            progress.stage(held.text);
        }
        heldStages.clear();
        countPagesDone(issue);
    };
    if (probeMeanwhile) {
        m_stage = Stage::Initialising;
        view.onStage = [&issue, &heldStages](const QString &text) {
            issue.timings.stage(text);
            heldStages.push_back({text, issue.pagesDone});
        };
        view.setBoxText(MainView::Box::Edit4, QString::number(innerFirst));
        view.setBoxText(MainView::Box::Edit7, QString::number(innerLast + 1));
        issue.actions->setDownloadEndHeld(true);
        probing = std::thread([&, first = issue.first, last = issue.last] {
            EndProbes found;
            std::exception_ptr failure;
            try {
                found = ProbeEnds(probe, first, last, pageCount, probeFirst, probeLast);
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(&probesContext, [&, found, failure] {
                issue.timings.probesEnded();
                try {
                    if (failure)
                        std::rethrow_exception(failure);
                } catch (const std::exception &e) {
                    probeFailure = ErrorMessage(e);
                    releaseStages();
                    view.showError(*probeFailure);
                    // A run waiting for the probes goes on to its end, which ends the wait above.
                    issue.actions->setDownloadEndHeld(false);
                    return;
                }
                ends = found;
                announceRange();
                releaseStages();
                if (issue.first < innerFirst)
                    issue.actions->fetchAlongside(issue.first, innerFirst - 1);
                if (issue.last > innerLast)
                    issue.actions->fetchAlongside(innerLast + 1, issue.last);
                issue.actions->setDownloadEndHeld(false);
                if (StopSignal::flag())
                    exitStopped();
                m_stage = Stage::Working;
            }, Qt::QueuedConnection);
        });
    }
    const struct JoinProbes
    {
        std::thread &thread;
        ~JoinProbes()
        {
            if (thread.joinable())
                thread.join();
        }
    } joinProbes{probing};

    QTimer refresh;
    refresh.setInterval(RefreshMs);
    // A run that has no worker left and no end text for this long has stalled; a
    // script waiting for it would wait for ever.
    QElapsedTimer idle;
    connect(&refresh, &QTimer::timeout, this, [this, &issue, &idle] {
        issue.workers.removeAll(QPointer<QThread>());
        if (issue.rangeKnown)
            issue.progress.refresh();
        if (!issue.workers.isEmpty()) {
            idle.invalidate();
        } else if (!idle.isValid()) {
            idle.start();
        } else if (idle.elapsed() > StallMs && issue.view.outcome() == CliView::Outcome::Running) {
            issue.view.showError(tr("the run stopped without finishing the range"));
        }
    });
    refresh.start();

    // Download; the actions go on by themselves (refill included) until an end text.
    if (!probeMeanwhile)
        m_stage = Stage::Working;
    issue.timings.downloadStarted();
    try {
        issue.actions->downpicClick();
    } catch (const std::exception &e) {
        view.showError(ErrorMessage(e));
    }
    while (view.outcome() == CliView::Outcome::Running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    refresh.stop();
    issue.timings.ended();
    countPagesDone(issue);
    if (m_options.verbose)
        progress.note(issue.timings.line());
    // Nothing of this issue may go on fetching while the next one runs.
    stopWorkers(issue);
    const std::map<int, bool> joins = issue.actions->pageJoins();
    const bool refused = CookieFile::refusedAny(issue.actions->pageFailures());
    issue.actions.reset();
    m_stage = Stage::Idle;

    if (view.outcome() != CliView::Outcome::Complete) {
        progress.finish();
        if (view.outcome() == CliView::Outcome::GaveUp) {
            reason = view.label();
            progress.error(issue.name + QStringLiteral(": ") + view.label());
            // Why each page is missing, after the window's text.
            for (const QString &line : view.labelToolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                progress.error(issue.name + QStringLiteral(": ") + line);
        } else {
            reason = view.errorText();
        }
        if (refused) {
            progress.error(issue.name + QStringLiteral(": ") + CookieFile::signInHint());
            reason += QStringLiteral("; ") + CookieFile::signInHint();
            return ExitUnreadable;
        }
        // The folder took no probe's tile: as when the probes are asked first.
        return probeFailure ? ExitUsage : ExitIncomplete;
    }
    progress.finish();

    m_stage = Stage::Packing;
    std::vector<std::string> books;
    try {
        books = PackIssue(issue.state, issue.first, issue.last, m_options.books, &StopSignal::flag());
        for (const std::string &book : books)
            progress.note(tr("wrote %1").arg(QString::fromStdString(book)));
        if (m_options.writeInfo) {
            const std::string info =
                WriteIssueInfo(issue.state, pageCount, issue.first, issue.last, joins, books);
            progress.note(tr("wrote %1").arg(QString::fromStdString(info)));
        }
    } catch (const PackingStopped &) {
        exitStopped();
    } catch (const std::exception &e) {
        m_stage = Stage::Idle;
        reason = ErrorMessage(e);
        progress.error(reason);
        return ExitIncomplete;
    }
    m_stage = Stage::Idle;

    if (!m_options.archiveFile.isEmpty()) {
        const QString failure =
            RecordFinishedIssue(m_options.archiveFile, ArchiveEntry(itemId, title), issue.state.SaveDir);
        if (!failure.isEmpty()) {
            reason = tr("cannot write the download archive \"%1\": %2").arg(m_options.archiveFile, failure);
            progress.error(reason);
            return ExitIncomplete;
        }
    }
    if (!m_options.execCommand.isEmpty()) {
        const ExecCommand::Values values =
            ExecCommand::forIssue(issue.state.SaveDir, books, title.isEmpty() ? issue.name : title);
        const ExecCommand::Outcome outcome = ExecCommand::run(m_options.execCommand, values, &StopSignal::flag());
        if (outcome.stopped())
            exitStopped();
        if (!outcome.succeeded()) {
            progress.error(issue.name + QStringLiteral(": ")
                           + tr("the --exec command failed: %1").arg(outcome.reason));
            m_followUpFailed = true;
        }
    }
    return ExitComplete;
}

void HeadlessRun::findPagesOnDisk(Issue &issue)
{
    issue.pagesDone.clear();
    issue.tilesOnDisk.clear();
    for (int page = issue.first; page <= issue.last; ++page) {
        if (GetFileSize(PageImage(issue.state.SaveDir, page)) > 0) {
            issue.pagesDone.insert(page);
            continue;
        }
        for (int tile = 0; tile < issue.state.TilesPerPage; ++tile) {
            if (GetFileSize(TileFile(issue.state.SaveDir, page, tile)) > 0)
                issue.tilesOnDisk[page].insert(tile);
        }
    }
}

void HeadlessRun::countPagesDone(Issue &issue)
{
    if (!issue.rangeKnown || issue.last < issue.first)
        return;
    const int tilesPerPage = issue.state.TilesPerPage;
    int fetched = static_cast<int>(issue.pagesDone.size());
    long long tiles = static_cast<long long>(fetched) * tilesPerPage;
    for (const auto &[page, present] : issue.tilesOnDisk) {
        tiles += static_cast<long long>(present.size());
        // A page whose tiles are all on disk only waits for its stitch.
        if (tilesPerPage > 0 && static_cast<int>(present.size()) == tilesPerPage)
            ++fetched;
    }
    issue.progress.setPagesDone(static_cast<int>(issue.pagesDone.size()));
    issue.progress.setPagesFetched(fetched, tiles);
}

void HeadlessRun::onStopRequested()
{
    // Initialise and packing look at the flag when they are done.
    if (m_stage != Stage::Working)
        return;
    exitStopped();
}

void HeadlessRun::stopWorkers(Issue &issue)
{
    // A worker asked to stop before it holds its permit ends without touching a file;
    // one already fetching or stitching finishes its file, whole, and then ends.
    for (const QPointer<QThread> &worker : std::as_const(issue.workers)) {
        if (worker)
            worker->requestInterruption();
    }
    // Their deferred deletions need this thread, so the pointers stay good meanwhile.
    for (const QPointer<QThread> &worker : std::as_const(issue.workers)) {
        if (worker)
            worker->wait();
    }
    issue.workers.clear();
}

void HeadlessRun::exitStopped()
{
    if (m_issue) {
        stopWorkers(*m_issue);
        m_issue->progress.finish();
    }
    writeStderr(QStringLiteral("velmora-downloader: ") + tr("stopped; finished pages are kept") + QLatin1Char('\n'));
    std::fflush(nullptr);
    std::quick_exit(ExitStopped);
}

int RunWithoutWindow(const CommandLine &commandLine, CommandLine::Mode mode)
{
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
    case CommandLine::Mode::Window:
    case CommandLine::Mode::Headless:
        break;
    }
    HeadlessRun run(commandLine.options());
    return run.exec();
}

} // namespace velmora
