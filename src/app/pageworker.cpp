#include "app/pageworker.h"

#include "core/error.h"

namespace velmora {

std::unique_ptr<PageStitcher> StitcherPool::take()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto stitcher = std::move(m_idle.back());
            m_idle.pop_back();
            return stitcher;
        }
    }
    return std::make_unique<PageStitcher>(m_pauses);
}

void StitcherPool::give(std::unique_ptr<PageStitcher> stitcher)
{
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(stitcher));
}

mkpic::mkpic(std::string pageBase, int pageOrdinal, int tilesPerPage,
             std::shared_ptr<Limiter> limiter, std::shared_ptr<StitcherPool> stitchers,
             std::shared_ptr<std::atomic_bool> stopped)
    : StatusWorker(StackSize)
    , PageBase(std::move(pageBase))
    , PageOrdinal(pageOrdinal)
    , m_tilesPerPage(tilesPerPage)
    , m_limiter(std::move(limiter))
    , m_stitchers(std::move(stitchers))
    , m_stopped(std::move(stopped))
{
}

void mkpic::Execute()
{
    LimiterPermit permit(m_limiter);
    if (isInterruptionRequested() || (m_stopped && m_stopped->load()))
        return;

    auto stitcher = m_stitchers->take();
    struct GiveBack
    {
        StitcherPool &pool;
        std::unique_ptr<PageStitcher> &stitcher;
        ~GiveBack() { pool.give(std::move(stitcher)); }
    } giveBack{*m_stitchers, stitcher};

    bool written = false;
    try {
        written = stitcher->AssemblePage(PageBase, m_tilesPerPage);
    } catch (const std::exception &error) {
        emit pageStitched(false);
        if (m_reports)
            m_reports->record(m_page, PageFailure::fromError(error));
        if (dynamic_cast<const DiskError *>(&error) && m_stopped)
            m_stopped->store(true);
        throw;
    }

    // False: a tile was missing, nothing was stitched and nothing removed.
    if (written)
        emit pageStitched(true);
    if (m_reports && stitcher->lastPath() != PageStitcher::PagePath::None)
        m_reports->recordJoin(m_page, stitcher->lastPath() == PageStitcher::PagePath::Lossless);
    ReportStart();
    emit statusText(1, QStringLiteral("第%1页组合成功").arg(PageOrdinal + 1));
}

void mkpic::ReportStart()
{
    emit statusText(0, QStringLiteral("进行第%1个页面图片组合").arg(PageOrdinal + 1));
}

} // namespace velmora
