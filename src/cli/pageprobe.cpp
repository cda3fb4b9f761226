#include "cli/pageprobe.h"

#include <cstdio>
#include <exception>
#include <thread>

#include "app/errormessage.h"
#include "app/tileworker.h"
#include "core/error.h"
#include "core/http.h"
#include "core/naming.h"
#include "core/proxy.h"
#include "core/siteconfig.h"

namespace velmora {

namespace {

// Requests for the first tile of a page while the failure may pass.
constexpr int ProbeAttempts = 3;

} // namespace

PageProbe::PageProbe(const AppState &state, const Pauses &pauses, bool systemProxy,
                     std::shared_ptr<const std::atomic_bool> cancelled)
    : m_state(state)
    , m_pauses(pauses)
    , m_systemProxy(systemProxy)
    , m_cancelled(std::move(cancelled))
{
}

bool PageProbe::serves(int page, QString &why) const
{
    const std::string tileFile = TileFile(m_state.SaveDir, page, 0);
    if (GetFileSize(PageImage(m_state.SaveDir, page)) > 0 || GetFileSize(tileFile) > 0)
        return true;

    // The tile workers' own request, with the proxy the box would find now.
    TileWorkerSettings settings;
    settings.pause = m_pauses.afterTileRequest;
    settings.cancelled = m_cancelled;
    if (m_systemProxy) {
        const std::string scheme = UrlScheme(m_state.PicBaseUrl);
        GetIEProxy(scheme, settings.proxyHost, settings.proxyPort,
                   SiteConfig::fromEnvironment().picturePrefix(scheme) + "/");
        settings.proxyTicked = std::make_shared<const std::atomic_bool>(settings.proxyPort != 0);
    }
    const TileRequest request = MakeTileRequest(TileUrl(m_state.PicBaseUrl, page, 0), m_state.ReaderAddress,
                                                tileFile, settings);
    for (int attempt = 1;; ++attempt) {
        try {
            DownloadTile(request);
            if (GetFileSize(tileFile) > 0)
                return true;
            std::remove(tileFile.c_str());
            why = tr("an empty answer");
            return false;
        } catch (const DiskError &) {
            throw;
        } catch (const Error &e) {
            if (IsTransferStopped(e))
                throw;
            const long code = e.code();
            why = ErrorMessage(e);
            // The site says the page is not there, or answers with something that is no
            // picture at all. A body cut short, a reset or a slow answer may pass.
            if (code == 404 || code == 410) {
                // No such page: only how the issue is numbered, nothing gone wrong.
                why.clear();
                return false;
            }
            if ((code >= 400 && code <= 499) || e.kind() == ErrorKind::NoStartMarker)
                return false;
            if (attempt >= ProbeAttempts)
                return true;
        }
    }
}

EndProbes ProbeEnds(const PageProbe &probe, int first, int last, int pageCount, bool probeFirst,
                    bool probeLast)
{
    struct End
    {
        bool asked = false;
        bool served = true;
        QString why;
        std::exception_ptr failure;
    } ends[2];
    const auto ask = [&probe](End &end, int page) {
        try {
            end.served = probe.serves(page, end.why);
        } catch (...) {
            end.failure = std::current_exception();
        }
    };
    ends[0].asked = probeFirst;
    ends[1].asked = probeLast;
    // Each end is one paced request: asked side by side, the two pauses overlap.
    std::thread lastEnd;
    if (probeLast)
        lastEnd = std::thread([&] { ask(ends[1], pageCount); });
    if (probeFirst)
        ask(ends[0], 0);
    if (lastEnd.joinable())
        lastEnd.join();

    EndProbes result{first, last, {}, {}};
    for (int i = 0; i < 2; ++i) {
        End &end = ends[i];
        if (!end.asked)
            continue;
        if (end.failure)
            std::rethrow_exception(end.failure);
        const int page = i == 0 ? 0 : pageCount;
        if (end.served) {
            if (!end.why.isEmpty())
                result.notes << PageProbe::tr("page %1 kept in the range: %2").arg(QString::number(page), end.why);
            continue;
        }
        result.leftOut << (end.why.isEmpty()
                               ? PageProbe::tr("the site has no page %1").arg(page)
                               : PageProbe::tr("page %1 is not served (%2)").arg(QString::number(page), end.why));
        if (i == 0)
            result.first = 1;
        else
            result.last = pageCount - 1;
    }
    return result;
}

} // namespace velmora
