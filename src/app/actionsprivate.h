#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <QList>
#include <QPointer>
#include <QThread>
#include <QtGlobal>

#include "app/actions.h"
#include "app/pagefailure.h"
#include "app/pageworker.h"
#include "core/http.h"

namespace velmora {

// Bookkeeping of the actions that the window never shows.
struct Actions::Private
{
    // Every run gets a new tag; ends of workers of an older run are not counted.
    quint64 downloadRun = 0;
    quint64 assemblyRun = 0;
    // Whether the current batch or assembly run has already been completed, so one
    // completion is never acted on twice.
    bool batchCompleted = false;
    bool assemblyCompleted = false;

    // The range of the download run, fixed when it starts: its later batches follow
    // from it whatever the boxes say meanwhile.
    int runFirstPage = 0;
    int runLastPage = 0;

    // Raised when a file of the run cannot be written: its workers that have not begun
    // yet give up instead of asking the site, or stitching, for nothing.
    std::shared_ptr<std::atomic_bool> downloadStopped = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_bool> assemblyStopped = std::make_shared<std::atomic_bool>(false);

    // Initialise is under way (its transfers let clicks through).
    bool initialising = false;
    // Raised by cancelTransfers: every transfer of these actions gives up.
    std::shared_ptr<std::atomic_bool> transfersCancelled = std::make_shared<std::atomic_bool>(false);

    // The refill bound: refills in a row that added no page image.
    bool inRefillCycle = false;
    int fruitlessRefills = 0;
    int pagesPresentAtLastRefill = 0;

    void resetRefillBound()
    {
        inRefillCycle = false;
        fruitlessRefills = 0;
    }

    std::shared_ptr<StitcherPool> stitchers;

    // Pages joined while the download goes on (see Actions::setJoinWhileDownloading):
    // the download run they belong to and the pages whose join has been started in it.
    bool joinWhileDownloading = false;
    quint64 joinRun = 0;
    std::set<int> joinsStarted;
    // Tile workers of the run, by page, whose end has not been handled yet. A page is
    // joined only when none is left: a worker pausing after its request would find its
    // tile removed by the join and fetch it again.
    std::map<int, int> tileWorkersAlive;
    // The run's joins and the tile workers fetching beside its range: the end of the
    // range waits until each has finished (asked of the thread itself, so the wait does
    // not hang on an end whose handler has not run yet).
    QList<QPointer<QThread>> joinWorkers;
    QList<QPointer<QThread>> alongsideWorkers;
    // Set once the end of the range has stopped waiting: later ends of tiles start no join,
    // the assembly has the pages left.
    bool rangeEnded = false;
    // Whether the run's end is held (see Actions::setDownloadEndHeld).
    bool downloadEndHeld = false;

    // Tile workers made so far: the next one's place in the download limiter's line.
    std::uint64_t tileWorkersMade = 0;

    // The connections the tile workers of the current download run share; none when
    // every tile is to open its own.
    bool reuseConnections = true;
    std::shared_ptr<ConnectionPool> tileConnections;
    // The last reason each page failed, from its tiles and its stitch.
    std::shared_ptr<PageReports> pageReports = std::make_shared<PageReports>();
};

// How many refills in a row may add no page image before the cycle stops.
inline constexpr int MaxFruitlessRefills = 3;

} // namespace velmora
