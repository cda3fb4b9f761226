#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/pagefailure.h"
#include "app/statusworker.h"
#include "core/http.h"
#include "core/limiter.h"

namespace velmora {

// What a tile worker needs besides its tile: copied when the worker is created, except
// the proxy box, which is read when the fetch is prepared.
struct TileWorkerSettings
{
    std::shared_ptr<Limiter> limiter;
    // The worker's place in the limiter's line: the order it was created in.
    std::optional<std::uint64_t> place;
    std::shared_ptr<const std::atomic_bool> proxyTicked;
    std::string proxyHost;
    int proxyPort = 0;
    std::chrono::milliseconds pause{1000};
    TransferLimits limits;
    // The run's stop flag: raised, the worker gives up before its fetch; a tile file that
    // cannot be written raises it for the whole run.
    std::shared_ptr<std::atomic_bool> stopped;
    // The run's connections, shared by its tile workers; none: a connection per tile.
    std::shared_ptr<ConnectionPool> connections;
    // Where a failed fetch leaves its reason.
    std::shared_ptr<PageReports> reports;
    // Raised, the fetch under way is given up at once (see TransferLimits::cancel) and
    // none is begun: the front-end is ending.
    std::shared_ptr<const std::atomic_bool> cancelled;
};

// The request a tile worker with `settings` makes for the tile at `url` into `file`.
TileRequest MakeTileRequest(const std::string &url, const std::string &referer, const std::string &file,
                            const TileWorkerSettings &settings);

// Fetches one tile on a thread of its own: waits for a permit of the run's limiter,
// fetches the tile into its file unless it is already there and not empty, reports
// the page on the two status panels, and gives the permit back. A failed fetch leaves
// the tile file missing; a tile file that cannot be written ends it with DiskError (see
// StatusWorker) and stops the rest of the run.
class ISO : public StatusWorker
{
    Q_OBJECT

public:
    // Small stack: a batch may hold more than a thousand of these.
    static constexpr uint StackSize = 256 * 1024;

    ISO(std::string tileUrl, std::string refererUrl, std::string tileFile, int page,
        TileWorkerSettings settings);

    const std::string TileUrl;
    const std::string RefererUrl;
    const std::string TileFile;
    const int Page;

signals:
    // The tile is in its file: fetched now, or found there. Emitted before statusText's
    // report of the page.
    void tileFetched();

private:
    void Execute() override;
    void ReportStart();

    std::string FetchUrl;
    TileWorkerSettings m_settings;
};

} // namespace velmora
