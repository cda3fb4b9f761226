#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/pagefailure.h"
#include "app/statusworker.h"
#include "core/limiter.h"
#include "core/stitcher.h"

namespace velmora {

// Stitchers kept from page to page so their canvas and codec handles are reused.
// Page workers borrow one while they hold the assembly permit; runs that overlap get
// one each.
class StitcherPool
{
public:
    explicit StitcherPool(PageStitcher::Pauses pauses) : m_pauses(pauses) {}

    std::unique_ptr<PageStitcher> take();
    void give(std::unique_ptr<PageStitcher> stitcher);

private:
    PageStitcher::Pauses m_pauses;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PageStitcher>> m_idle;
};

// Stitches one page on a thread of its own while it holds the single assembly permit,
// then reports on the two status panels. A failure leaves the page image missing; a page
// image that cannot be written ends it with DiskError (see StatusWorker) and raises the
// run's stop flag, after which the run's other workers give up before stitching.
class mkpic : public StatusWorker
{
    Q_OBJECT

public:
    static constexpr uint StackSize = 512 * 1024;

    mkpic(std::string pageBase, int pageOrdinal, int tilesPerPage,
          std::shared_ptr<Limiter> limiter, std::shared_ptr<StitcherPool> stitchers,
          std::shared_ptr<std::atomic_bool> stopped = nullptr);

    const std::string PageBase;
    const int PageOrdinal;

    // Where a failed stitch of page `page` leaves its reason. Before start().
    void setReports(std::shared_ptr<PageReports> reports, int page)
    {
        m_reports = std::move(reports);
        m_page = page;
    }

signals:
    // The page's tiles were all there and have been used and removed: its image written
    // (`written`), or the stitch failed.
    void pageStitched(bool written);

private:
    void Execute() override;
    void ReportStart();

    int m_tilesPerPage;
    std::shared_ptr<Limiter> m_limiter;
    std::shared_ptr<StitcherPool> m_stitchers;
    std::shared_ptr<std::atomic_bool> m_stopped;
    std::shared_ptr<PageReports> m_reports;
    int m_page = 0;
};

} // namespace velmora
