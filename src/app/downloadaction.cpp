// Download: schedules one tile worker per tile of every page without an image, in
// batches of pages, and counts every tile on the completion counter.

#include "app/actions.h"

#include <new>

#include <QTimer>

#include "app/actionsprivate.h"
#include "app/pageworker.h"
#include "app/tileworker.h"
#include "core/allocatorarenas.h"
#include "core/batchplan.h"
#include "core/error.h"
#include "core/naming.h"
#include "core/pagelayout.h"
#include "core/proxy.h"

namespace velmora {

void Actions::downpicClick()
{
    // A press by the user starts the refill bound afresh.
    d->resetRefillBound();
    startDownload();
}

void Actions::startDownload()
{
    // Tiles are named by the tile count and fetched from the picture address; until an
    // Initialise has found both there is nothing to fetch, and no permit to fetch with.
    if (m_state.PicBaseUrl.empty() || !IsSupportedTileCount(m_state.TilesPerPage))
        throw Error(ErrorKind::DownloadTilesUnknown);

    // The desktop's proxy for the scheme the tiles are fetched with; an HTTPS site is
    // reached through it by CONNECT.
    const std::string pictureScheme = UrlScheme(m_state.PicBaseUrl);
    GetIEProxy(pictureScheme, m_state.ProxyHost, m_state.ProxyPort, m_site.picturePrefix(pictureScheme) + "/");
    if (m_state.ProxyPort == 0)
        m_view.setLabel(QStringLiteral("你的IE没有使用的代理服务器"));
    m_view.setLabel(QStringLiteral("下载中"));
    m_view.stageReached(RunStage::DownloadStarted);

    m_view.setButtonEnabled(MainView::Button::Downpic, false);
    StrToInt(m_view.boxText(MainView::Box::Edit1).toStdString());

    // The address as Initialise read it: a blank or line break pasted after it is not
    // part of the page the tiles are shown on.
    m_state.RefererUrl = m_view.boxText(MainView::Box::ISBN).trimmed().toStdString();
    m_state.DownloadBaseUrl = m_state.PicBaseUrl;
    m_state.DownloadLimiter = std::make_shared<Limiter>(m_state.TilesPerPage);
    m_state.BatchIndex = 0;
    ++d->downloadRun;
    d->batchCompleted = false;
    d->downloadStopped = std::make_shared<std::atomic_bool>(false);
    // A new run opens its connections afresh (the proxy may have changed); those of an
    // earlier run close once its last worker has ended.
    d->tileConnections = d->reuseConnections ? std::make_shared<ConnectionPool>() : nullptr;
    if (d->joinWhileDownloading) {
        // Pages joined during this run share one permit, as the assembly's pages do; the
        // joins of an earlier run that are still alive are no longer waited for.
        ++d->joinRun;
        d->joinsStarted.clear();
        d->tileWorkersAlive.clear();
        d->joinWorkers.clear();
        d->alongsideWorkers.clear();
        d->rangeEnded = false;
        m_state.AssemblyLimiter = std::make_shared<Limiter>(1);
        d->assemblyStopped = std::make_shared<std::atomic_bool>(false);
    }

    readPageRange();
    const int first = m_state.StartPage;
    const int last = m_state.LastPage;
    d->runFirstPage = first;
    d->runLastPage = last;
    if (first > last)
        return;

    const long long lastOfBatch = BatchPlan::lastPage(first, last, 0);
    const long long pages = lastOfBatch - first + 1;
    const long long total = pages * m_state.TilesPerPage;
    m_state.DownloadTotal = static_cast<int>(total);

    m_view.setCounterMinimum(0);
    m_view.setCounterMaximum(m_state.DownloadTotal);
    m_view.setCounterStep(1);
    m_view.setCounterPosition(0);

    scheduleBatch(first, lastOfBatch, 0);
}

void Actions::dothread(int batch)
{
    m_view.setCounterPosition(0);
    // The range the run started with: boxes edited since would move this batch off it.
    m_state.StartPage = d->runFirstPage;
    m_state.LastPage = d->runLastPage;
    m_state.DownloadTotal = BatchPlan::PagesPerBatch * m_state.TilesPerPage;
    m_view.setCounterMaximum(m_state.DownloadTotal);
    d->batchCompleted = false;

    scheduleBatch(BatchPlan::firstPage(d->runFirstPage, d->runLastPage, batch),
                  BatchPlan::lastPage(d->runFirstPage, d->runLastPage, batch), batch);
}

void Actions::scheduleBatch(long long first, long long last, int batch)
{
    const quint64 run = d->downloadRun;
    for (long long page = first; page <= last; ++page) {
        m_view.processPendingEvents();
        // A press made while this loop processed messages has taken over.
        if (run != d->downloadRun || batch != m_state.BatchIndex)
            return;
        for (int tile = 0; tile < m_state.TilesPerPage; ++tile)
            ScheduleTile(static_cast<int>(page), tile);
    }
}

void Actions::ScheduleTile(int page, int tile)
{
    bool countNow = false;
    try {
        if (GetFileSize(PageImage(m_state.SaveDir, page)) > 0) {
            countNow = true;
        } else {
            const bool started =
                d->joinWhileDownloading
                    ? startTileWorker(page, tile,
                                      [this, run = d->downloadRun, page](const std::optional<DiskError> &failure) {
                                          tileEnded(run, page, failure);
                                      })
                    : startTileWorker(page, tile, [this, run = d->downloadRun](const std::optional<DiskError> &failure) {
                          DownloadThreadDone(run, failure);
                      });
            if (!started)
                countNow = true;
        }
    } catch (const std::exception &) {
        // The tile could not be scheduled; like a failed fetch it is counted, and the
        // refill heals it.
        countNow = true;
    }
    if (countNow)
        countDownloadTile();
}

bool Actions::startTileWorker(int page, int tile,
                              std::function<void(const std::optional<DiskError> &)> onEnd,
                              QThread **started)
{
    TileWorkerSettings settings;
    settings.limiter = m_state.DownloadLimiter;
    // Served in the order the workers are made, page after page, not in the order their
    // threads happen to reach the limiter.
    settings.place = d->tileWorkersMade++;
    settings.proxyTicked = m_proxyTicked;
    settings.proxyHost = m_state.ProxyHost;
    settings.proxyPort = m_state.ProxyPort;
    settings.pause = m_pauses.afterTileRequest;
    settings.stopped = d->downloadStopped;
    settings.connections = d->tileConnections;
    settings.reports = d->pageReports;
    settings.cancelled = d->transfersCancelled;

    auto *worker = new ISO(TileUrl(m_state.DownloadBaseUrl, page, tile), m_state.RefererUrl,
                           TileFile(m_state.SaveDir, page, tile), page, std::move(settings));
    connect(worker, &ISO::tileFetched, this, [this, page, tile] { m_view.tileFetched(page, tile); });
    if (started)
        *started = worker;
    if (!startWorker(worker, std::move(onEnd)))
        return false;
    if (d->joinWhileDownloading)
        ++d->tileWorkersAlive[page];
    return true;
}

void Actions::tileWorkerGone(quint64 run, int page)
{
    if (run != d->downloadRun)
        return;
    const auto alive = d->tileWorkersAlive.find(page);
    if (alive != d->tileWorkersAlive.end() && --alive->second <= 0)
        d->tileWorkersAlive.erase(alive);
}

void Actions::countDownloadTile()
{
    m_view.stepCounter();
    const bool completes = !d->batchCompleted && m_view.counterPosition() == m_state.DownloadTotal;
    if (completes)
        d->batchCompleted = true;
    const quint64 run = d->downloadRun;
    const int batch = m_state.BatchIndex;
    m_view.processPendingEvents();
    if (completes && run == d->downloadRun && batch == m_state.BatchIndex)
        CheckBatchComplete();
}

void Actions::DownloadThreadDone(quint64 run, const std::optional<DiskError> &failure)
{
    if (run != d->downloadRun)
        return;
    if (failure)
        stopDownload(*failure);
    countDownloadTile();
}

void Actions::tileEnded(quint64 run, int page, const std::optional<DiskError> &failure)
{
    // Joined before the tile is counted: its count may end the batch or the range, and
    // the end of the range waits for the joins it knows of.
    tileWorkerGone(run, page);
    if (run == d->downloadRun && !failure)
        joinWhenTilesAreIn(page);
    DownloadThreadDone(run, failure);
}

void Actions::setDownloadEndHeld(bool held)
{
    d->downloadEndHeld = held;
}

void Actions::fetchAlongside(int firstPage, int lastPage)
{
    const quint64 run = d->downloadRun;
    for (int page = firstPage; page <= lastPage; ++page) {
        if (GetFileSize(PageImage(m_state.SaveDir, page)) > 0)
            continue;
        for (int tile = 0; tile < m_state.TilesPerPage; ++tile) {
            try {
                auto *worker = static_cast<QThread *>(nullptr);
                const auto started = startTileWorker(
                    page, tile,
                    [this, run, page](const std::optional<DiskError> &failure) {
                        alongsideTileEnded(run, page, failure);
                    },
                    &worker);
                if (started)
                    d->alongsideWorkers << worker;
            } catch (const std::exception &) {
                // Left to the refill, as a tile of the range that could not be scheduled.
            }
        }
    }
}

void Actions::alongsideTileEnded(quint64 run, int page, const std::optional<DiskError> &failure)
{
    if (run != d->downloadRun)
        return;
    tileWorkerGone(run, page);
    if (failure)
        stopDownload(*failure);
    joinWhenTilesAreIn(page);
}

void Actions::joinWhenTilesAreIn(int page)
{
    if (d->rangeEnded || d->joinsStarted.count(page) || d->tileWorkersAlive.count(page))
        return;
    const int tiles = m_state.TilesPerPage;
    try {
        if (GetFileSize(PageImage(m_state.SaveDir, page)) > 0)
            return;
        // Tile files are put in place whole: one that is there is finished, and no
        // worker of this run writes it again.
        for (int tile = 0; tile < tiles; ++tile) {
            if (GetFileSize(TileFile(m_state.SaveDir, page, tile)) <= 0)
                return;
        }
        d->joinsStarted.insert(page);
        // Numbered in the range as the boxes give it, as the assembly numbers its pages.
        auto *worker = new mkpic(PageBase(m_state.SaveDir, page), page - startPageBox(), tiles,
                                 m_state.AssemblyLimiter, d->stitchers, d->assemblyStopped);
        worker->setReports(d->pageReports, page);
        connect(worker, &mkpic::pageStitched, this,
                [this, page](bool written) { m_view.pageStitched(page, written); });
        if (startWorker(worker, [this, run = d->joinRun](const std::optional<DiskError> &failure) {
                earlyJoinEnded(run, failure);
            }))
            d->joinWorkers << worker;
    } catch (const std::exception &) {
        // Not joined now: the assembly at the end of the range starts the page's worker.
    }
}

void Actions::earlyJoinEnded(quint64 run, const std::optional<DiskError> &failure)
{
    if (run != d->joinRun || !failure)
        return;
    // The folder takes no page image: neither the rest of the download nor an assembly
    // can help, as when the assembly's own worker fails so.
    ++d->downloadRun;
    d->downloadStopped->store(true);
    ++d->joinRun;
    m_view.setButtonEnabled(MainView::Button::Downpic, true);
    stopAssembly(*failure);
}

void Actions::stopDownload(const DiskError &failure)
{
    // No later batch, no assembly and no refill: the ends of the run's other workers are
    // not counted any more, and those still waiting give up.
    ++d->downloadRun;
    d->downloadStopped->store(true);
    d->resetRefillBound();
    m_view.setPanel(1, QStringLiteral("下载停止"));
    m_view.stageReached(RunStage::DownloadStopped);
    m_view.setButtonEnabled(MainView::Button::Downpic, true);
    DiskError stopped(failure);
    stopped.wrapIn(ErrorKind::DownloadStopped, {m_state.SaveDir});
    throw stopped;
}

void Actions::CheckBatchComplete()
{
    // The batch's workers have ended; their memory goes back before the next batch or
    // the assembly starts theirs.
    ReleaseFreedMemory();
    if (BatchPlan::isLast(d->runFirstPage, d->runLastPage, m_state.BatchIndex)) {
        FinishDownload();
        return;
    }
    ++m_state.BatchIndex;
    dothread(m_state.BatchIndex);
}

void Actions::FinishDownload()
{
    // Every tile has been fetched: the run's connections close once its last worker is gone.
    d->tileConnections.reset();
    m_view.setPanel(1, QStringLiteral("下载完毕"));
    m_view.setLabel(QStringLiteral("下载完毕"));
    m_view.stageReached(RunStage::DownloadFinished);
    m_view.setButtonEnabled(MainView::Button::Downpic, true);
    m_view.waitWithMessages(m_pauses.beforeAutoPressMs);
    if (d->joinWhileDownloading) {
        // The pages being joined are left to their workers: the assembly then starts
        // workers only for those still without an image, one permit among them all.
        const quint64 run = d->downloadRun;
        const quint64 joins = d->joinRun;
        const auto allFinished = [](const QList<QPointer<QThread>> &workers) {
            for (const QPointer<QThread> &worker : workers) {
                if (worker && !worker->isFinished())
                    return false;
            }
            return true;
        };
        // Ends of workers wake the wait; the timer wakes it too, so that it never hangs on
        // an end whose handler runs later.
        QTimer wakeUp;
        wakeUp.start(50);
        m_view.waitWithMessagesUntil([&] {
            return (!d->downloadEndHeld && allFinished(d->alongsideWorkers) && allFinished(d->joinWorkers))
                   || run != d->downloadRun || joins != d->joinRun;
        });
        if (run != d->downloadRun || joins != d->joinRun)
            return;
        d->rangeEnded = true;
    }
    Button3Click();
}

} // namespace velmora
