// The proxy box with a GNOME desktop's manual proxy: every tile request of the run goes
// through the proxy the desktop names, and reaches the site from there.

#include <string>

#include <gtest/gtest.h>

#include "actionsfixture.h"
#include "core/naming.h"
#include "support/gnomeproxysettings.h"
#include "support/tinyproxy.h"

using namespace velmora;
using Box = MainView::Box;

#ifdef VELMORA_HAVE_LIBPROXY

namespace {

// Counts non-overlapping occurrences of needle in text.
int countOf(const std::string &text, const std::string &needle)
{
    int count = 0;
    // Searching again from just past each match means "aa" is found once in "aaa".
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

} // namespace

using DesktopProxy = ActionsFixture;

TEST_F(DesktopProxy, TickedBoxSendsEveryTileThroughGnomesManualProxy)
{
    TinyProxy proxy;
    // The desktop names the proxy as its manual HTTP proxy; the box on the window then makes the
    // run use it.
    const GnomeProxySettings gnome(GnomeProxySettings::manualHttp(proxy.host(), proxy.port()));
    startSite();
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "3";
    actions->setProxyTicked(true);
    ASSERT_TRUE(downloadUntilDone());

    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    // An empty host here usually means libproxy could not read the desktop settings, as the
    // message suggests.
    EXPECT_EQ(state.ProxyHost, proxy.host()) << "(is libproxy1-plugin-gsettings installed?)";
    EXPECT_EQ(state.ProxyPort, proxy.port());
    // Finding a proxy means the notice about no proxy is never shown.
    EXPECT_FALSE(view.entries("label").contains(QStringLiteral("label: 你的IE没有使用的代理服务器")));
    for (int page = 1; page <= 2; ++page)
        EXPECT_GT(GetFileSize(pageImage(page)), 0) << page;

    int tiles = 0;
    for (const auto &request : site->requests()) {
        if (request.path.find("/900/") == std::string::npos)
            continue;
        ++tiles;
        // Every tile must carry tinyproxy's Via header, so none of them went straight to the site.
        const auto via = request.headers.find("via");
        EXPECT_TRUE(via != request.headers.end() && via->second.find("tinyproxy") != std::string::npos)
            << request.path << " came without the proxy";
    }
    // Edit7 at 3 covers pages 1 and 2, twelve tiles each.
    EXPECT_EQ(tiles, 2 * 12);
    // A proxy gets the full address in the GET line, so the proxy's own log confirms the same 24
    // tiles.
    EXPECT_EQ(countOf(proxy.log(), "GET http://" + site->host() + "/"), 2 * 12) << proxy.log();
}

// The same desktop without a proxy: the notice, and the tiles go straight to the site
// even with the box ticked.
TEST_F(DesktopProxy, GnomeWithoutProxyMeansDirectAndTheNotice)
{
    TinyProxy proxy;
    // A host and port are set but mode is none: the mode decides, and the proxy must not be used.
    const GnomeProxySettings gnome("[system/proxy]\nmode='none'\n\n[system/proxy/http]\nhost='" + proxy.host() +
                                   "'\nport=" + std::to_string(proxy.port()) + "\n");
    startSite();
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "2";
    actions->setProxyTicked(true);
    ASSERT_TRUE(downloadUntilDone());

    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    // No proxy was chosen, so the state keeps an empty host and port 0.
    EXPECT_EQ(state.ProxyHost, "");
    EXPECT_EQ(state.ProxyPort, 0);
    EXPECT_TRUE(view.entries("label").contains(QStringLiteral("label: 你的IE没有使用的代理服务器")));
    EXPECT_GT(GetFileSize(pageImage(1)), 0);
    for (const auto &request : site->requests())
        EXPECT_EQ(request.headers.count("via"), 0u) << request.path;
    EXPECT_EQ(countOf(proxy.log(), "GET http://"), 0) << proxy.log();
}

#endif
