#include "app/tileworker.h"

#include <filesystem>

#include "core/error.h"
#include "core/http.h"

namespace velmora {

ISO::ISO(std::string tileUrl, std::string refererUrl, std::string tileFile, int page,
         TileWorkerSettings settings)
    : StatusWorker(StackSize)
    , TileUrl(std::move(tileUrl))
    , RefererUrl(std::move(refererUrl))
    , TileFile(std::move(tileFile))
    , Page(page)
    , m_settings(std::move(settings))
{
}

void ISO::Execute()
{
    FetchUrl = TileUrl;
    LimiterPermit permit(m_settings.limiter, m_settings.place);
    if (isInterruptionRequested() || (m_settings.stopped && m_settings.stopped->load()))
        return;

    TileRequest request;
    request.url = FetchUrl;
    request.referer = RefererUrl;
    request.file = TileFile;
    request.useProxy = m_settings.proxyTicked && m_settings.proxyTicked->load();
    request.proxyHost = m_settings.proxyHost;
    request.proxyPort = m_settings.proxyPort;
    request.pause = m_settings.pause;
    request.limits = m_settings.limits;
    request.connections = m_settings.connections;
    try {
        DownloadTile(request);
    } catch (const std::exception &error) {
        if (m_settings.reports)
            m_settings.reports->record(
                Page, PageFailure::fromError(error, std::filesystem::path(TileFile).filename().string()));
        // Tell the workers still waiting for a permit now, before the window thread hears.
        if (dynamic_cast<const DiskError *>(&error) && m_settings.stopped)
            m_settings.stopped->store(true);
        throw;
    }

    emit tileFetched();
    ReportStart();
    emit statusText(1, QStringLiteral("第%1页下载完毕").arg(Page));
}

void ISO::ReportStart()
{
    emit statusText(0, QStringLiteral("进行第%1页下载").arg(Page));
}

} // namespace velmora
