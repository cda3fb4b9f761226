#include "cli/issuerun.h"

#include <cstdio>
#include <exception>
#include <iterator>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>

#include "app/errormessage.h"
#include "app/issuebooks.h"
#include "cli/cookiefile.h"
#include "cli/dryrun.h"
#include "cli/execcommand.h"
#include "cli/issueinfo.h"
#include "cli/queuefiles.h"
#include "cli/readercache.h"
#include "cli/stopsignal.h"
#include "core/encoding.h"
#include "core/http.h"
#include "core/naming.h"
#include "core/readerpage.h"

namespace velmora {

namespace {

// How often the live line is drawn again (its rate and time left change with the clock).
constexpr int RefreshMs = 250;
// How long a run may go on with no thread of it alive before it counts as stalled: far
// more than the two-second waits between a download and the assembly (two seconds in tests).
constexpr qint64 StallMs = 60000;
constexpr qint64 TestStallMs = 2000;

Pauses pausesFor(bool testPauses)
{
    return testPauses ? Pauses::shortened() : Pauses{};
}

int boxNumber(const CliView &view, MainView::Box box)
{
    return StrToInt(view.boxText(box).toStdString());
}

bool stopped()
{
    return StopSignal::flag().load();
}

} // namespace

IssueRun::IssueRun(const CliOptions &options, DownloadArchive &archive, const QString &address, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_archive(archive)
    , m_address(address)
    , m_view(options.systemProxy)
    , m_progress(ProgressLine::styleFor(options.quiet))
    , m_actions(std::make_unique<Actions>(m_state, m_view, SiteConfig::fromEnvironment(),
                                          pausesFor(options.testPauses)))
{
    m_actions->setProxyTicked(options.systemProxy);
    // Nobody watches the window's order here: each page is joined while the next ones
    // download.
    m_actions->setJoinWhileDownloading(true);
    connect(m_actions.get(), &Actions::workerStarted, this, [this](QThread *worker) { m_workers.add(worker); });
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &IssueRun::checkStall);
}

IssueRun::~IssueRun()
{
    cancelTransfers();
    m_workers.stopAll();
}

int IssueRun::exec()
{
    wireView();
    m_name = m_address;
    m_progress.setName(m_address);
    m_itemId = QString::fromStdString(GbkToUtf8(ParseItemId(Utf8ToGbk(m_address.trimmed().toStdString()))));

    using Step = StageEnd (IssueRun::*)();
    const std::pair<Stage, Step> steps[] = {
        {Stage::ArchiveCheck, &IssueRun::checkArchive}, {Stage::Initialise, &IssueRun::initialise},
        {Stage::Range, &IssueRun::planRange},           {Stage::Download, &IssueRun::download},
        {Stage::Packing, &IssueRun::pack},              {Stage::Records, &IssueRun::record},
    };
    for (const auto &[stage, step] : steps) {
        m_stage = stage;
        const StageEnd end = (this->*step)();
        if (stopped()) {
            m_stage = Stage::Over;
            return ExitStopped;
        }
        if (end) {
            m_stage = Stage::Over;
            return *end;
        }
    }
    m_stage = Stage::FollowUp;
    followUp();
    m_stage = Stage::Over;
    return stopped() ? ExitStopped : ExitComplete;
}

void IssueRun::cancelTransfers()
{
    m_workers.cancel();
    if (m_actions)
        m_actions->cancelTransfers();
}

void IssueRun::stopWorkers()
{
    cancelTransfers();
    m_workers.stopAll();
    m_progress.finish();
}

int IssueRun::fail(int status, const QString &text)
{
    m_progress.discard();
    m_reason = text;
    m_progress.error(m_name + QStringLiteral(": ") + text);
    return status;
}

void IssueRun::wireView()
{
    m_state.AppDir = m_options.outputDir.toStdString() + "/";
    m_view.setBoxText(MainView::Box::ISBN, m_address);
    m_view.onStage = [this](const QString &text) {
        if (m_holdStages) {
            m_heldStages.push_back({text, m_pagesDone, m_tilesOnDisk});
            return;
        }
        countPagesDone();
        m_progress.stage(text);
    };
    m_view.onStageReached = [this](RunStage stage) {
        m_timings.reached(stage);
        m_progress.reached(stage);
    };
    m_view.onTileFetched = [this](int page, int tile) {
        m_progress.tileFetched();
        if (page >= m_first && page <= m_last && !m_pagesDone.count(page)) {
            m_tilesOnDisk[page].insert(tile);
            countPagesDone();
        }
    };
    m_view.onPageStitched = [this](int page, bool written) {
        // Stitched or not, the page's tiles are gone.
        m_tilesOnDisk.erase(page);
        if (written && page >= m_first && page <= m_last)
            m_pagesDone.insert(page);
        countPagesDone();
    };
    m_view.onError = [this](const QString &text) { m_progress.error(m_name + QStringLiteral(": ") + text); };
}

IssueRun::StageEnd IssueRun::checkArchive()
{
    if (!m_archive.holds(m_itemId))
        return {};
    m_progress.note(tr("item %1 is in the download archive; skipped").arg(m_itemId));
    if (m_options.breakOnExisting) {
        m_progress.note(tr("--break-on-existing: the queue stops here"));
        m_queueEnds = true;
    }
    m_progress.discard();
    return ExitComplete;
}

IssueRun::StageEnd IssueRun::initialise()
{
    // The reader page is a working copy: it goes to the cache, not among the issues.
    const QString cacheDir = ReaderCacheFolder(m_itemId);
    if (!MakeReaderCacheFolder(cacheDir))
        return fail(ExitUsage, tr("cannot create the cache folder \"%1\"").arg(cacheDir));
    m_state.ReaderPageFile = (cacheDir + QStringLiteral("/index.html")).toStdString();
    m_state.DryRun = m_options.simulate;

    // A stop meanwhile gives up its transfers; the reader page is written whole or not
    // at all, and the step returns within about a second.
    try {
        m_actions->Button1Click();
    } catch (const DiskError &e) {
        return fail(ExitUsage, ErrorMessage(e));
    } catch (const std::exception &e) {
        if (stopped())
            return ExitStopped;
        const auto *error = dynamic_cast<const Error *>(&e);
        if (error && CookieFile::refuses(error->code()))
            return fail(ExitUnreadable, ErrorMessage(e) + QStringLiteral("; ") + CookieFile::signInHint());
        return fail(ExitUnreadable, ErrorMessage(e));
    }
    m_timings.initialiseEnded();

    m_title = QString::fromStdString(m_state.IssueTitle);
    const QString folderTitle = QString::fromStdString(GbkToUtf8(m_state.MagazineTitle));
    m_name = !folderTitle.isEmpty() ? folderTitle : !m_title.isEmpty() ? m_title : m_address;
    m_progress.setName(m_name);
    return {};
}

IssueRun::StageEnd IssueRun::planRange()
{
    // The range: the whole issue (what the site serves of pages 0 to N), or the one given.
    try {
        m_pageCount = boxNumber(m_view, MainView::Box::Edit7);
    } catch (const std::exception &e) {
        return fail(ExitUnreadable, ErrorMessage(e));
    }
    m_probeFirst = !m_options.first;
    m_probeLast = !m_options.last;
    m_first = m_options.first.value_or(0);
    m_last = m_options.last.value_or(m_pageCount);
    const QString first = QString::number(m_first);
    const QString last = QString::number(m_last);
    const QString count = QString::number(m_pageCount);
    if (m_first > m_pageCount || m_last > m_pageCount)
        return fail(ExitUsage, tr("pages %1 to %2 reach past the issue's pages: it shows 共%3页, "
                                  "pages 0 to %3 at most")
                                   .arg(first, last, count));
    if (m_first > m_last)
        return fail(ExitUsage, tr("nothing to download: the range %1 to %2 is empty").arg(first, last));

    if (m_options.simulate) {
        const QByteArray report = DryRun::report(m_state, m_options, m_pageCount, m_first, m_last, m_probeFirst,
                                                 m_probeLast)
                                      .toUtf8();
        std::fwrite(report.constData(), 1, static_cast<std::size_t>(report.size()), stdout);
        std::fflush(stdout);
        m_progress.discard();
        return ExitComplete;
    }

    // Page 0 and page N are the issue's only when the site serves them. The site is asked
    // about them while the pages certain to be in the range download; until it has
    // answered, their end stays held and the stage texts wait.
    m_innerFirst = m_probeFirst ? 1 : m_first;
    m_innerLast = m_probeLast ? m_pageCount - 1 : m_last;
    m_probing = (m_probeFirst || m_probeLast) && m_innerFirst <= m_innerLast;
    m_ends = EndProbes{m_first, m_last, {}, {}};
    m_timings.probesStarted();
    if (m_probing) {
        findPagesOnDisk();
        countPagesDone();
        return {};
    }
    // Nothing certain to download meanwhile: the probes are asked first, on a thread of
    // the run like any other, so the stop gives them up too.
    if (m_probeFirst || m_probeLast) {
        startProbes();
        while (m_probing)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (stopped())
            return ExitStopped;
        if (m_probeFailure)
            return fail(ExitUsage, *m_probeFailure);
    } else {
        m_timings.probesEnded();
    }
    if (m_ends.first > m_ends.last)
        return fail(ExitUnreadable, tr("the site serves no page of the issue"));
    announceRange();
    countPagesDone();
    return {};
}

void IssueRun::announceRange()
{
    m_first = m_ends.first;
    m_last = m_ends.last;
    m_view.setBoxText(MainView::Box::Edit4, QString::number(m_first));
    m_view.setBoxText(MainView::Box::Edit7, QString::number(m_last + 1));
    m_progress.note(tr("pages %1 to %2 (共%3页), %4 tiles per page, into \"%5\"")
                        .arg(QString::number(m_first), QString::number(m_last), QString::number(m_pageCount),
                             QString::number(m_state.TilesPerPage), QString::fromStdString(m_state.SaveDir))
                    + (m_ends.leftOut.isEmpty() ? QString()
                                                : QStringLiteral("; ") + m_ends.leftOut.join(QStringLiteral("; "))));
    for (const QString &note : std::as_const(m_ends.notes))
        m_progress.note(note);
    m_progress.setRange(m_last - m_first + 1, m_state.TilesPerPage);
    m_rangeKnown = true;
    findPagesOnDisk();
}

void IssueRun::startProbes()
{
    m_probing = true;
    // The probe and its thread only read the state, which outlives every thread of the
    // run; the answer comes back to this object, never to a stack frame.
    auto *thread = QThread::create([this, probe = PageProbe(m_state, pausesFor(m_options.testPauses),
                                                            m_options.systemProxy, m_workers.cancelFlag()),
                                    first = m_first, last = m_last, pageCount = m_pageCount,
                                    probeFirst = m_probeFirst, probeLast = m_probeLast] {
        EndProbes found;
        QString failure;
        try {
            found = ProbeEnds(probe, first, last, pageCount, probeFirst, probeLast);
        } catch (const std::exception &e) {
            failure = ErrorMessage(e);
        }
        QMetaObject::invokeMethod(
            this, [this, found, failure] { probesAnswered(found, failure); }, Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_workers.add(thread);
    thread->start();
}

void IssueRun::probesAnswered(const EndProbes &found, const QString &failure)
{
    m_probing = false;
    m_timings.probesEnded();
    if (stopped())
        return;
    if (m_stage != Stage::Download) {
        // Asked before the download: planRange goes on from here.
        if (!failure.isEmpty())
            m_probeFailure = failure;
        else
            m_ends = found;
        return;
    }
    if (!failure.isEmpty()) {
        m_probeFailure = failure;
        releaseHeldStages();
        m_view.showError(failure);
        // A run waiting for the probes goes on to its end, which ends the wait.
        m_actions->setDownloadEndHeld(false);
        return;
    }
    m_ends = found;
    announceRange();
    releaseHeldStages();
    if (m_first < m_innerFirst)
        m_actions->fetchAlongside(m_first, m_innerFirst - 1);
    if (m_last > m_innerLast)
        m_actions->fetchAlongside(m_innerLast + 1, m_last);
    m_actions->setDownloadEndHeld(false);
}

void IssueRun::releaseHeldStages()
{
    m_holdStages = false;
    for (const HeldStage &held : m_heldStages) {
        if (m_rangeKnown) {
            const auto from = held.pagesDone.lower_bound(m_first);
            const auto to = held.pagesDone.upper_bound(m_last);
            const int joined = static_cast<int>(std::distance(from, to));
            int fetched = joined;
            long long tiles = static_cast<long long>(fetched) * m_state.TilesPerPage;
            for (const auto &[page, present] : held.tilesOnDisk) {
                if (page < m_first || page > m_last)
                    continue;
                tiles += static_cast<long long>(present.size());
                if (static_cast<int>(present.size()) == m_state.TilesPerPage)
                    ++fetched;
            }
            m_progress.setPagesDone(joined);
            m_progress.setPagesFetched(fetched, tiles);
        }
        m_progress.stage(held.text);
    }
    m_heldStages.clear();
    countPagesDone();
}

void IssueRun::checkStall()
{
    if (m_rangeKnown)
        m_progress.refresh();
    // A run with no thread left, none of its transfers under way, and no end text for
    // this long has stalled: a script waiting for it would wait for ever.
    if (m_workers.anyAlive()) {
        m_idle.invalidate();
        return;
    }
    if (!m_idle.isValid()) {
        m_idle.start();
    } else if (m_idle.elapsed() > (m_options.testPauses ? TestStallMs : StallMs) && m_view.outcome() == CliView::Outcome::Running) {
        m_view.showError(tr("the run stopped without finishing the range"));
    }
}

IssueRun::StageEnd IssueRun::download()
{
    if (m_probing) {
        m_holdStages = true;
        m_view.setBoxText(MainView::Box::Edit4, QString::number(m_innerFirst));
        m_view.setBoxText(MainView::Box::Edit7, QString::number(m_innerLast + 1));
        m_actions->setDownloadEndHeld(true);
        startProbes();
    }
    m_refresh.start();

    // Download; the actions go on by themselves (refill included) until an end text.
    m_timings.downloadStarted();
    try {
        m_actions->downpicClick();
    } catch (const std::exception &e) {
        m_view.showError(ErrorMessage(e));
    }
    while (m_view.outcome() == CliView::Outcome::Running && !stopped())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_refresh.stop();
    if (stopped())
        return ExitStopped;
    m_timings.ended();
    countPagesDone();
    if (m_options.verbose)
        m_progress.note(m_timings.line());
    // Nothing of this issue may go on fetching while the next one runs: the probes'
    // transfers too, when the run ended before they answered.
    cancelTransfers();
    m_workers.stopAll();
    m_joins = m_actions->pageJoins();
    const bool refused = CookieFile::refusedAny(m_actions->pageFailures());
    m_actions.reset();

    const CliView::Outcome outcome = m_view.outcome();
    if (outcome == CliView::Outcome::Complete) {
        m_progress.finish();
        return {};
    }
    m_progress.finish();
    if (outcome == CliView::Outcome::GaveUp) {
        m_reason = m_view.label();
        m_progress.error(m_name + QStringLiteral(": ") + m_view.label());
        // Why each page is missing, after the window's text.
        for (const QString &line : m_view.labelToolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            m_progress.error(m_name + QStringLiteral(": ") + line);
    } else {
        m_reason = m_view.errorText();
    }
    if (refused) {
        m_progress.error(m_name + QStringLiteral(": ") + CookieFile::signInHint());
        m_reason += QStringLiteral("; ") + CookieFile::signInHint();
        return ExitUnreadable;
    }
    // The folder took no probe's tile: as when the probes are asked first.
    return m_probeFailure ? ExitUsage : ExitIncomplete;
}

IssueRun::StageEnd IssueRun::pack()
{
    try {
        m_books = PackIssue(m_state, m_first, m_last, m_options.books, &StopSignal::flag());
        for (const std::string &book : m_books)
            m_progress.note(tr("wrote %1").arg(QString::fromStdString(book)));
        if (m_options.writeInfo) {
            const std::string info = WriteIssueInfo(m_state, m_pageCount, m_first, m_last, m_joins, m_books);
            m_progress.note(tr("wrote %1").arg(QString::fromStdString(info)));
        }
    } catch (const PackingStopped &) {
        return ExitStopped;
    } catch (const std::exception &e) {
        m_reason = ErrorMessage(e);
        m_progress.error(m_reason);
        return ExitIncomplete;
    }
    return {};
}

IssueRun::StageEnd IssueRun::record()
{
    if (m_options.archiveFile.isEmpty())
        return {};
    const QString failure =
        RecordFinishedIssue(m_options.archiveFile, ArchiveEntry(m_itemId, m_title), m_state.SaveDir);
    if (failure.isEmpty())
        return {};
    m_reason = tr("cannot write the download archive \"%1\": %2").arg(m_options.archiveFile, failure);
    m_progress.error(m_reason);
    return ExitIncomplete;
}

void IssueRun::followUp()
{
    if (m_options.execCommand.isEmpty())
        return;
    const ExecCommand::Values values =
        ExecCommand::forIssue(m_state.SaveDir, m_books, m_title.isEmpty() ? m_name : m_title);
    // A stop ends the command and what it started; exec() then ends the address.
    const ExecCommand::Outcome outcome = ExecCommand::run(m_options.execCommand, values, &StopSignal::flag());
    if (!outcome.succeeded() && !outcome.stopped() && !stopped()) {
        m_progress.error(m_name + QStringLiteral(": ") + tr("the --exec command failed: %1").arg(outcome.reason));
        m_followUpFailed = true;
    }
}

void IssueRun::findPagesOnDisk()
{
    m_pagesDone.clear();
    m_tilesOnDisk.clear();
    for (int page = m_first; page <= m_last; ++page) {
        if (GetFileSize(PageImage(m_state.SaveDir, page)) > 0) {
            m_pagesDone.insert(page);
            continue;
        }
        for (int tile = 0; tile < m_state.TilesPerPage; ++tile) {
            if (GetFileSize(TileFile(m_state.SaveDir, page, tile)) > 0)
                m_tilesOnDisk[page].insert(tile);
        }
    }
}

void IssueRun::countPagesDone()
{
    if (!m_rangeKnown || m_last < m_first)
        return;
    const int tilesPerPage = m_state.TilesPerPage;
    int fetched = static_cast<int>(m_pagesDone.size());
    long long tiles = static_cast<long long>(fetched) * tilesPerPage;
    for (const auto &[page, present] : m_tilesOnDisk) {
        tiles += static_cast<long long>(present.size());
        // A page whose tiles are all on disk only waits for its stitch.
        if (tilesPerPage > 0 && static_cast<int>(present.size()) == tilesPerPage)
            ++fetched;
    }
    m_progress.setPagesDone(static_cast<int>(m_pagesDone.size()));
    m_progress.setPagesFetched(fetched, tiles);
}

} // namespace velmora
