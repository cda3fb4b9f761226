#include "app/tileworker.h"

#include <filesystem>

#include "core/error.h"
#include "core/http.h"

namespace velmora {

TileRequest MakeTileRequest(const std::string &url, const std::string &referer, const std::string &file,
                            const TileWorkerSettings &settings)
{
    TileRequest request;
    request.url = url;
    request.referer = referer;
    request.file = file;
    request.useProxy = settings.proxyTicked && settings.proxyTicked->load();
    request.proxyHost = settings.proxyHost;
    request.proxyPort = settings.proxyPort;
    request.pause = settings.pause;
    request.limits = settings.limits;
    request.limits.cancel = settings.cancelled.get();
    request.connections = settings.connections;
    return request;
}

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

    const TileRequest request = MakeTileRequest(FetchUrl, RefererUrl, TileFile, m_settings);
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
