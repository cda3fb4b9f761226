/*
 * Tests the HTTP layer's three calls (DownloadTile, FetchToFile and PostForm) against a fake
 * magazine site, bare scripted servers and a small proxy. Each test builds a request, runs it, and
 * then checks three things: the returned request count or the thrown Error (its text, kind, values
 * and code), the requests the server logged, and what was left on disk. SiteTest starts a fresh
 * site per test, owns a temporary folder, and clears the environment's proxy variables. A
 * CurlGlobal is held for the whole suite. Most tests are tables whose rows share one site and
 * folder, so each row resets the scenario, the log and the tile file before it runs.
 */
#include "core/http.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "core/atomicfile.h"
#include "core/error.h"
#include "core/naming.h"
#include "site/fakesite.h"
#include "support/freeport.h"
#include "support/rawhttpserver.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "support/tinyproxy.h"

using namespace velmora;
using velmora::site::FakeSite;
using velmora::site::Fault;
using velmora::site::FaultKind;
using velmora::site::Scenario;

namespace {

// The exact User-Agent the tests expect on tile requests, both sent directly and through the
// proxy.
constexpr const char *UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
constexpr int Page = 37;
constexpr int Tile = 4; // "_2_2.jpg"
// Tiles are numbered three to a row, as fetchTiles' colours show: tile 4 is row 4/3+1 = 2 and
// column 4%3+1 = 2. That gives this name for page 37.
constexpr const char *TileName = "0037_2_2.jpg";

// Truncates or creates the file. An empty `data` makes the empty file that the table rows use as
// the Empty state.
void writeFile(const std::string &path, const std::string &data)
{
    std::ofstream(path, std::ios::binary) << data;
}

// A missing file gives nullopt and an empty one gives "". This lets tests tell "never written"
// apart from "left empty".
std::optional<std::string> fileContent(const std::string &path)
{
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return ReadWholeFile(path);
}

// The bytes the site serves for the test tile.
std::string expectedTile()
{
    // A 60×80 solid JPEG in the colour of row 2, column 2. Files are compared to it byte for byte,
    // so equality means the saved file is exactly the served tile.
    return site::MakeSolidJpeg(60, 80, site::TileColour(Page, 2, 2));
}

// Looks the name up as given; the tests pass lower-case names. A header that was not sent reads as
// "", so absence is checked with EXPECT_EQ(..., "").
std::string header(const site::LoggedRequest &request, const std::string &name)
{
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

// A text shorter than the prefix compares a shorter piece and so is false. An empty prefix is
// always true.
bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A complete answer with `body`, as RawHttpServer sends it.
std::string answer200(const std::string &body)
{
    // Content-Length is the body's own size, e.g. 3 for "abc". With Connection: close, the client
    // reads exactly the body and nothing waits for more.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
        + body;
}

// Names in `folder` other than `keep`: what a failed write left behind.
std::vector<std::string> leftovers(const std::string &folder, const std::string &keep = {})
{
    // The error_code overload makes a missing folder yield an empty list instead of throwing. An
    // empty `keep` matches no file name, so every entry counts.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename() != keep)
            names.push_back(entry.path().filename().string());
    return names;
}

// Runs `action`, which must throw Error; returns it.
template <typename Action>
Error thrownError(Action action)
{
    // Only Error and its subclasses are caught; any other exception escapes and fails the test
    // through gtest. The caught error is returned by value.
    try {
        action();
    } catch (const Error &error) {
        return error;
    }
    // Records the failure but still returns an Error with empty text, so the caller's checks run
    // and report too.
    ADD_FAILURE() << "no Error was thrown";
    return Error("");
}

// A fake site with the default issue, a temporary folder, and the network library.
class SiteTest : public testing::Test
{
protected:
    // Each suite name that aliases this fixture creates the network library's global state before
    // its first test and drops it after its last.
    static void SetUpTestSuite() { s_curl = std::make_unique<CurlGlobal>(); }
    static void TearDownTestSuite() { s_curl.reset(); }

    // Members are built in declaration order, so the proxy variables are already cleared when the
    // site and folder exist. SetUp then starts a new site for each test.
    void SetUp() override { m_site.start(); }

    // TileUrl appends the page's path under this base. For page 37, tile 4 the site sees
    // ".../k7x/900/3/7/0037_2_2.jpg".
    std::string pictureBase() const { return "http://" + m_site.host() + "/data/magazine/2011/0520/k7x/"; }
    std::string layoutUrl() const { return "http://" + m_site.host() + "/magazine/reader/ajaxOriginalPage/"; }

    // A zero pause keeps the table rows fast. The referer is the reader page, which the site logs
    // and the tests compare.
    TileRequest tileRequest() const
    {
        TileRequest request;
        request.url = TileUrl(pictureBase(), Page, Tile);
        request.referer = m_site.readerUrl();
        request.file = TileFile(m_dir.path(), Page, Tile);
        request.pause = std::chrono::milliseconds(0);
        return request;
    }

    // A proxy of the machine running the tests stays out of the way, except where a
    // test names one itself.
    ScopedEnv m_lowerProxy{"http_proxy", std::nullopt};
    ScopedEnv m_upperProxy{"HTTP_PROXY", std::nullopt};
    ScopedEnv m_lowerAllProxy{"all_proxy", std::nullopt};
    ScopedEnv m_upperAllProxy{"ALL_PROXY", std::nullopt};
    // One site per test. Its log and scenario persist across table rows until clearLog and
    // setScenario reset them.
    FakeSite m_site;
    TempDir m_dir;

private:
    // Shared by every suite that uses this fixture; created and reset only by the suite hooks
    // above.
    static std::unique_ptr<CurlGlobal> s_curl;
};

std::unique_ptr<CurlGlobal> SiteTest::s_curl;

using DownloadTileTest = SiteTest;
using FetchToFileTest = SiteTest;
using PostFormTest = SiteTest;

} // namespace

// A single plain GET. The return value 1 is the number of requests made. An empty Via header shows
// that no proxy sat in between.
TEST_F(DownloadTileTest, SendsTheFixedRequestHeaders)
{
    const TileRequest request = tileRequest();
    EXPECT_EQ(DownloadTile(request), 1);

    const auto log = m_site.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/data/magazine/2011/0520/k7x/900/3/7/0037_2_2.jpg");
    EXPECT_EQ(header(log[0], "accept"), "*/*");
    EXPECT_EQ(header(log[0], "referer"), m_site.readerUrl());
    EXPECT_EQ(header(log[0], "user-agent"), UserAgent);
    EXPECT_EQ(header(log[0], "connection"), "Keep-Alive");
    EXPECT_EQ(header(log[0], "via"), "");
    EXPECT_EQ(fileContent(request.file), expectedTile());
}

// RawHttpServer keeps the raw request text, so the protocol version on the request line can be
// checked as sent.
TEST_F(DownloadTileTest, RequestLineIsHttp11)
{
    RawHttpServer server(answer200(expectedTile()));
    TileRequest request = tileRequest();
    request.url = server.url("/t/0001_1_1.jpg");
    EXPECT_EQ(DownloadTile(request), 1);

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(startsWith(received[0], "GET /t/0001_1_1.jpg HTTP/1.1\r\n")) << received[0];
    EXPECT_EQ(fileContent(request.file), expectedTile());
}

// A redirect that cannot be followed is a final status outside 2xx as well.
TEST_F(DownloadTileTest, RedirectWithoutTargetFails)
{
    // A 302 with no Location header leaves nothing to follow.
    RawHttpServer server("HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    TileRequest request = tileRequest();
    request.url = server.url("/t/0037_2_2.jpg");
    const Error error = thrownError([&] { DownloadTile(request); });
    // The error's code is the HTTP status itself, not a library error number.
    EXPECT_EQ(error.code(), 302);
    EXPECT_EQ(std::string(error.what()), std::string("while fetching tile ") + TileName + ": HTTP 302");
    // The same as a kind with its values, inside the step, for the front-ends' languages.
    ASSERT_EQ(error.parts().size(), 2u);
    EXPECT_EQ(error.parts()[0].kind, ErrorKind::FetchingTile);
    EXPECT_EQ(error.parts()[0].values, std::vector<std::string>{TileName});
    EXPECT_EQ(error.kind(), ErrorKind::HttpStatus);
    EXPECT_EQ(error.parts()[1].values, std::vector<std::string>{"302"});
    // A failed fetch creates no tile file.
    EXPECT_FALSE(fileContent(request.file).has_value());
}

// What the fetch loop does for each state of the tile file and each answer of the site.
TEST_F(DownloadTileTest, FetchLoopByFileStateAndAnswer)
{
    // Missing: no file; Empty: zero bytes; Old: other non-empty content; Tile: the served JPEG.
    enum class FileState { Missing, Empty, Old, Tile };
    struct Row
    {
        const char *name;
        FileState before;
        std::vector<Fault> faults;
        int requests;     // returned; -1 when an Error is expected
        long errorCode;   // of that Error
        int siteRequests; // as the site logged them, redirects included
        FileState after;
    };
    // The third value of a Fault is how often it applies, as the rows show: 1 for the first
    // request only, -1 for all of them. For example, a missing file with empty bodies throughout
    // gets one retry (2 requests) and keeps the empty file. A file that was already empty gets
    // only one try. A non-empty file is left alone with no request. A cookie redirect returns 1
    // while the site logs 2 hits.
    const Row rows[] = {
        {"missing file, good tile", FileState::Missing, {}, 1, 0, 1, FileState::Tile},
        {"non-empty file is kept", FileState::Old, {}, 0, 0, 0, FileState::Old},
        {"empty file is fetched once", FileState::Empty, {}, 1, 0, 1, FileState::Tile},
        {"empty body, then the tile", FileState::Missing, {{TileName, FaultKind::EmptyBody, 1}}, 2, 0, 2,
         FileState::Tile},
        {"empty body twice", FileState::Missing, {{TileName, FaultKind::EmptyBody, -1}}, 2, 0, 2,
         FileState::Empty},
        {"empty file, empty body", FileState::Empty, {{TileName, FaultKind::EmptyBody, -1}}, 1, 0, 1,
         FileState::Empty},
        {"cookie redirect", FileState::Missing, {{TileName, FaultKind::CookieRedirect, -1}}, 1, 0, 2,
         FileState::Tile},
        {"404", FileState::Missing, {{TileName, FaultKind::Status404, -1}}, -1, 404, 1, FileState::Missing},
        {"500", FileState::Missing, {{"*", FaultKind::Status500, -1}}, -1, 500, 1, FileState::Missing},
        {"empty file, 404", FileState::Empty, {{TileName, FaultKind::Status404, -1}}, -1, 404, 1,
         FileState::Empty},
        {"empty body, then 500", FileState::Missing,
         {{TileName, FaultKind::EmptyBody, 1}, {TileName, FaultKind::Status500, -1}}, -1, 500, 2,
         FileState::Empty},
    };
    // Each row installs its faults, clears the log and removes the tile before setting up its
    // starting state. This way no row sees an earlier row's file or requests.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scenario scenario;
        scenario.faults = row.faults;
        m_site.setScenario(scenario);
        m_site.clearLog();
        const TileRequest request = tileRequest();
        std::filesystem::remove(request.file);
        if (row.before == FileState::Empty)
            writeFile(request.file, "");
        else if (row.before == FileState::Old)
            writeFile(request.file, "old tile");

        // A non-negative count means DownloadTile must return it; -1 means it must throw an Error
        // whose text carries the HTTP status.
        if (row.requests >= 0) {
            EXPECT_EQ(DownloadTile(request), row.requests);
        } else {
            const Error error = thrownError([&] { DownloadTile(request); });
            EXPECT_EQ(error.code(), row.errorCode);
            EXPECT_EQ(std::string(error.what()),
                      std::string("while fetching tile ") + TileName + ": HTTP " + std::to_string(row.errorCode));
        }
        // Counted by tile name, so a redirect hop counts as a second request even though
        // DownloadTile reports one.
        EXPECT_EQ(m_site.countRequests(TileName), row.siteRequests);

        const auto content = fileContent(request.file);
        switch (row.after) {
        case FileState::Missing:
            EXPECT_FALSE(content.has_value());
            break;
        case FileState::Empty:
            EXPECT_EQ(content, "");
            break;
        case FileState::Old:
            EXPECT_EQ(content, "old tile");
            break;
        case FileState::Tile:
            EXPECT_EQ(content, expectedTile());
            break;
        }
    }
}

// The first hop answers 302 and sets a cookie. The followed request must send that cookie back and
// keep the reader-page referer.
TEST_F(DownloadTileTest, CookieFromTheRedirectIsSentBack)
{
    Scenario scenario;
    scenario.faults = {{TileName, FaultKind::CookieRedirect, -1}};
    m_site.setScenario(scenario);
    const TileRequest request = tileRequest();
    ASSERT_EQ(DownloadTile(request), 1);

    const auto log = m_site.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].status, 302);
    EXPECT_EQ(header(log[0], "cookie"), "");
    EXPECT_EQ(log[1].status, 200);
    EXPECT_NE(header(log[1], "cookie"), "");
    EXPECT_EQ(header(log[1], "referer"), m_site.readerUrl());
}

// The proxy adds a Via header naming itself. Its log shows the full address on the request line,
// as a client writes it when it sends through a proxy.
TEST_F(DownloadTileTest, TickedProxyCarriesTheRequest)
{
    TinyProxy proxy;
    // no_proxy must not turn a chosen proxy off.
    const ScopedEnv noProxy("no_proxy", "*");
    const ScopedEnv upperNoProxy("NO_PROXY", "*");
    TileRequest request = tileRequest();
    request.useProxy = true;
    request.proxyHost = proxy.host();
    request.proxyPort = proxy.port();
    EXPECT_EQ(DownloadTile(request), 1);

    EXPECT_EQ(fileContent(request.file), expectedTile());
    const auto log = m_site.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(header(log[0], "via").find("tinyproxy"), std::string::npos) << header(log[0], "via");
    EXPECT_EQ(header(log[0], "referer"), m_site.readerUrl());
    EXPECT_EQ(header(log[0], "user-agent"), UserAgent);
    EXPECT_NE(proxy.log().find("GET " + request.url + " HTTP/1.1"), std::string::npos) << proxy.log();
}

// Without a ticked proxy host the request goes out directly, even when the environment
// names a proxy (here a port nobody listens on).
TEST_F(DownloadTileTest, NoProxyMeansDirectWhateverTheEnvironmentSays)
{
    // A proxy is used only when it is ticked and has a host. Each row lacks one of the two, so
    // each must go direct.
    struct Row
    {
        const char *name;
        bool useProxy;
        bool withHost;
    };
    const Row rows[] = {
        {"ticked, empty host", true, false},
        {"not ticked, host given", false, true},
        {"not ticked, no host", false, false},
    };
    // The environment's proxy points at a port picked as free. Any use of it would fail to
    // connect, so a saved tile proves the request went direct.
    const int deadPort = FreeLocalPort();
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(deadPort) + "/";
    const ScopedEnv lower("http_proxy", deadProxy);
    const ScopedEnv upper("HTTP_PROXY", deadProxy);
    const ScopedEnv all("ALL_PROXY", deadProxy);
    const ScopedEnv noProxy("no_proxy", std::nullopt);
    const ScopedEnv upperNoProxy("NO_PROXY", std::nullopt);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_site.clearLog();
        TileRequest request = tileRequest();
        std::filesystem::remove(request.file);
        request.useProxy = row.useProxy;
        request.proxyHost = row.withHost ? "127.0.0.1" : "";
        request.proxyPort = row.withHost ? deadPort : 0;
        EXPECT_EQ(DownloadTile(request), 1);
        EXPECT_EQ(fileContent(request.file), expectedTile());
        EXPECT_EQ(m_site.countRequests(TileName), 1);
    }
}

// Nothing listens on the proxy port. The connect error code is kept, and the site is never
// reached.
TEST_F(DownloadTileTest, DeadProxyFailsTheTile)
{
    TileRequest request = tileRequest();
    request.useProxy = true;
    request.proxyHost = "127.0.0.1";
    request.proxyPort = FreeLocalPort();
    const Error error = thrownError([&] { DownloadTile(request); });
    EXPECT_EQ(error.code(), CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(startsWith(error.what(), std::string("while fetching tile ") + TileName + ": ")) << error.what();
    EXPECT_FALSE(fileContent(request.file).has_value());
    EXPECT_EQ(m_site.countRequests(TileName), 0);
}

// The tile is larger than 100 bytes, so the transfer is refused with the library's size code and
// no file is left.
TEST_F(DownloadTileTest, OversizedTileIsRefused)
{
    TileRequest request = tileRequest();
    request.limits.maxBodyBytes = 100;
    const Error error = thrownError([&] { DownloadTile(request); });
    EXPECT_EQ(std::string(error.what()),
              std::string("while fetching tile ") + TileName + ": the answer is larger than 100 bytes");
    EXPECT_EQ(error.code(), CURLE_FILESIZE_EXCEEDED);
    EXPECT_FALSE(fileContent(request.file).has_value());
}

// The fake reader page carries the issue's page count, which is enough to know the whole page was
// saved.
TEST_F(FetchToFileTest, SavesTheReaderPage)
{
    const std::string path = m_dir.file("index.html");
    FetchToFile(m_site.readerUrl(), path);
    const auto content = fileContent(path);
    ASSERT_TRUE(content.has_value());
    EXPECT_NE(content->find("<b id=\"totalpage\">96</b>"), std::string::npos);
}

// Every failure is named by its address and carries its code. A failed fetch never creates the
// target file and never changes one already there.
TEST_F(FetchToFileTest, FailuresNameTheAddressAndWriteNothing)
{
    struct Row
    {
        const char *name;
        std::string url;
        long code;
        std::string reason; // the whole text after "while fetching <url>: "; empty: any
    };
    // Only the first row reaches the site. The others fail on connect or on the address's scheme.
    Scenario failing;
    failing.readerPageStatus = 404;
    m_site.setScenario(failing);
    const std::vector<Row> rows = {
        {"404", m_site.readerUrl(), 404, "HTTP 404"},
        {"refused", "http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/index.html",
         CURLE_COULDNT_CONNECT, ""},
        {"file scheme", "file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL,
         "only http and https addresses are fetched"},
        {"ftp scheme", "ftp://127.0.0.1/index.html", CURLE_UNSUPPORTED_PROTOCOL,
         "only http and https addresses are fetched"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string fresh = m_dir.file("fresh.html");
        const Error error = thrownError([&] { FetchToFile(row.url, fresh); });
        EXPECT_EQ(error.code(), row.code);
        const std::string prefix = "while fetching " + row.url + ": ";
        EXPECT_TRUE(startsWith(error.what(), prefix)) << error.what();
        // The refused row leaves the reason open, because that text comes from the network
        // library.
        if (!row.reason.empty()) {
            EXPECT_EQ(std::string(error.what()), prefix + row.reason);
        }
        EXPECT_FALSE(fileContent(fresh).has_value());

        // An earlier page in the way is left as it was.
        const std::string older = m_dir.file("older.html");
        writeFile(older, "earlier page");
        EXPECT_THROW(FetchToFile(row.url, older), Error);
        EXPECT_EQ(fileContent(older), "earlier page");
    }
}

// A redirect to ftp is refused with the same code and text as an ftp address given directly.
TEST_F(FetchToFileTest, RedirectToAnotherSchemeIsRefused)
{
    RawHttpServer server("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/index.html\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n");
    const std::string path = m_dir.file("index.html");
    const Error error = thrownError([&] { FetchToFile(server.url("/reader.html"), path); });
    EXPECT_EQ(error.code(), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(std::string(error.what()),
              "while fetching " + server.url("/reader.html") + ": only http and https addresses are fetched");
    EXPECT_FALSE(fileContent(path).has_value());
}

// A body of unannounced length is cut off by the write callback rather than the size check.
TEST_F(FetchToFileTest, OversizedBodyWithoutLengthIsRefused)
{
    // With no Content-Length, the size is unknown until the 5000 bytes arrive, past the 1000-byte
    // limit.
    RawHttpServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'));
    const std::string path = m_dir.file("index.html");
    TransferLimits limits;
    limits.maxBodyBytes = 1000;
    const Error error = thrownError([&] { FetchToFile(server.url("/big"), path, limits); });
    EXPECT_EQ(std::string(error.what()),
              "while fetching " + server.url("/big") + ": the answer is larger than 1000 bytes");
    EXPECT_FALSE(fileContent(path).has_value());
}

TEST_F(FetchToFileTest, EnvironmentProxyApplies)
{
    TinyProxy proxy;
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port()) + "/";
    const ScopedEnv lower("http_proxy", address);
    const ScopedEnv noProxy("no_proxy", std::nullopt);
    const ScopedEnv upperNoProxy("NO_PROXY", std::nullopt);
    const std::string path = m_dir.file("index.html");
    FetchToFile(m_site.readerUrl(), path);

    ASSERT_TRUE(fileContent(path).has_value());
    const auto log = m_site.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(header(log[0], "via").find("tinyproxy"), std::string::npos);
}

// The body goes out byte for byte as a form post. A matching Content-Length and no Expect header
// mean it is sent in the same request, with no wait for an interim reply.
TEST_F(PostFormTest, SendsTheBodyAsGiven)
{
    const std::string body = "current_arr=0&item_id=547882&magazine_id=4711";
    const std::string answer = PostForm(layoutUrl(), body);
    EXPECT_NE(answer.find("\"right_page_arr\""), std::string::npos) << answer;

    const auto log = m_site.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/magazine/reader/ajaxOriginalPage/");
    EXPECT_EQ(log[0].body, body);
    EXPECT_EQ(header(log[0], "content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(header(log[0], "content-length"), std::to_string(body.size()));
    EXPECT_EQ(header(log[0], "expect"), "");
}

// A 500 answer's body is returned like any other.
TEST_F(PostFormTest, StatusIsNotLookedAt)
{
    RawHttpServer server("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n"
                         "Connection: close\r\n\r\noops!");
    EXPECT_EQ(PostForm(server.url("/magazine/reader/ajaxOriginalPage/"), "current_arr=0&item_id=&magazine_id="),
              "oops!");
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(startsWith(received[0], "POST /magazine/reader/ajaxOriginalPage/ HTTP/1.1\r\n"));
    // 35 is the length of the posted body, so the raw request must end with exactly that body.
    EXPECT_EQ(received[0].substr(received[0].size() - 35), "current_arr=0&item_id=&magazine_id=");
}

// The layout request's failures name the address in their own wording, "while asking ... for the
// page layout".
TEST_F(PostFormTest, TransferFailureNamesTheAddress)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/magazine/reader/ajaxOriginalPage/";
    const Error error = thrownError([&] { PostForm(url, "current_arr=0"); });
    EXPECT_EQ(error.code(), CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(startsWith(error.what(), "while asking " + url + " for the page layout: ")) << error.what();
}

namespace {

using SlowServerTest = SiteTest;

// RLIMIT_FSIZE for the test's duration: a write past `bytes` fails with EFBIG, as on a
// full disk, without needing one.
class ScopedFileSizeLimit
{
public:
    // Only the soft limit is lowered; the hard limit stays as saved. SIGXFSZ is ignored first,
    // because its default action ends the process when a write passes the limit. Ignored, the
    // write fails with EFBIG instead.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler. That way the default SIGXFSZ action is never back
    // while the lower limit still holds.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // A copy would restore the saved limit and handler twice.
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    // The handler in place before the constructor ignored SIGXFSZ.
    void (*m_savedHandler)(int) = SIG_DFL;
};

} // namespace

// Whatever a server does once connected, the transfer ends: fewer than 1 KiB within the
// slow time aborts it with an error naming the address and saying it was too slow.
TEST_F(SlowServerTest, StallingTransfersAreAborted)
{
    // Each operation is tried against a server that drips and one that stays silent after
    // connecting, with the slow time cut to 1 s.
    enum class Operation { ReaderPage, Layout, Tile };
    struct Row
    {
        const char *name;
        Operation operation;
        RawHttpServer::Pace pace;
    };
    const RawHttpServer::Pace drip{1, std::chrono::milliseconds(200), false}; // 5 bytes a second
    const RawHttpServer::Pace silent{0, std::chrono::milliseconds(0), true};
    const Row rows[] = {
        {"dripping reader page", Operation::ReaderPage, drip},
        {"silent reader page", Operation::ReaderPage, silent},
        {"dripping layout answer", Operation::Layout, drip},
        {"silent layout answer", Operation::Layout, silent},
        {"dripping tile", Operation::Tile, drip},
        {"silent tile", Operation::Tile, silent},
    };
    TransferLimits limits;
    // With the 1 KiB threshold that the messages state, a drip of about 5 bytes in the second
    // falls far short. The silent server sends none.
    limits.slowTime = std::chrono::milliseconds(1000);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new server per row, so each row's request count starts at zero.
        RawHttpServer server(answer200(expectedTile()), row.pace);
        const std::string url = server.url("/data/0037_2_2.jpg");
        std::string expected;
        // A placeholder; each case assigns the error it catches.
        Error error("");
        switch (row.operation) {
        case Operation::ReaderPage:
            error = thrownError([&] { FetchToFile(url, m_dir.file("index.html"), limits); });
            expected = "while fetching " + url + ": too slow: less than 1 KiB arrived in 1 s";
            break;
        case Operation::Layout:
            error = thrownError([&] { PostForm(url, "current_arr=0&item_id=1&magazine_id=2", limits); });
            expected = "while asking " + url + " for the page layout: too slow: less than 1 KiB arrived in 1 s";
            break;
        case Operation::Tile: {
            TileRequest request = tileRequest();
            request.url = url;
            request.limits = limits;
            error = thrownError([&] { DownloadTile(request); });
            expected = std::string("while fetching tile ") + TileName + ": too slow: less than 1 KiB arrived from "
                + url + " in 1 s";
            break;
        }
        }
        EXPECT_EQ(std::string(error.what()), expected);
        // The kind names the address itself only when the step does not.
        const bool tile = row.operation == Operation::Tile;
        EXPECT_EQ(error.kind(), tile ? ErrorKind::TooSlowFrom : ErrorKind::TooSlow);
        // Only the tile's values carry the address, in the middle: amount, address, time.
        const std::vector<std::string> values =
            tile ? std::vector<std::string>{"1 KiB", url, "1 s"} : std::vector<std::string>{"1 KiB", "1 s"};
        EXPECT_EQ(error.parts().back().values, values);
        EXPECT_EQ(error.code(), CURLE_OPERATION_TIMEDOUT);
        // Exactly one request: a transfer that is too slow is not retried.
        EXPECT_EQ(server.requests().size(), 1u);
        // No operation leaves a file behind, a partial or temporary one included.
        EXPECT_EQ(leftovers(m_dir.path()), std::vector<std::string>());
    }
}

// Each slow piece brings enough to start the slow time again, so the tile arrives.
TEST_F(SlowServerTest, ASteadyTrickleIsNotAborted)
{
    // The site sends the tile slowly. Lowering the threshold to 64 bytes and widening the window
    // to 2 s lets each piece count as progress.
    Scenario scenario;
    scenario.faults = {{TileName, FaultKind::Slow, -1, 1000}};
    m_site.setScenario(scenario);
    TileRequest request = tileRequest();
    request.limits.slowBytes = 64; // a tenth of the tile comes every 100 ms
    request.limits.slowTime = std::chrono::milliseconds(2000);
    EXPECT_EQ(DownloadTile(request), 1);
    EXPECT_EQ(fileContent(request.file), expectedTile());
}

// The pause follows every request, whatever its outcome, so one caller never sends two
// requests closer together than the pause; counted from the times the site logged.
TEST_F(DownloadTileTest, EveryRequestIsFollowedByThePause)
{
    // Two calls per row, with the file removed before each so that the second call fetches as
    // well. Errors are swallowed because the log times are what count. For example, "empty body
    // twice" logs 2 requests per call: 4 in all, with 3 gaps that must each be at least 150 ms.
    struct Row
    {
        const char *name;
        std::vector<Fault> faults;
    };
    const Row rows[] = {
        {"saved", {}},
        {"404", {{TileName, FaultKind::Status404, -1}}},
        {"500", {{TileName, FaultKind::Status500, -1}}},
        {"cut short", {{TileName, FaultKind::Truncated, -1}}},
        {"empty body twice", {{TileName, FaultKind::EmptyBody, -1}}},
        {"empty body, then 404", {{TileName, FaultKind::EmptyBody, 1}, {TileName, FaultKind::Status404, -1}}},
    };
    const auto pause = std::chrono::milliseconds(150);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scenario scenario;
        scenario.faults = row.faults;
        m_site.setScenario(scenario);
        m_site.clearLog();
        TileRequest request = tileRequest();
        request.pause = pause;
        for (int call = 0; call < 2; ++call) {
            std::filesystem::remove(request.file);
            try {
                DownloadTile(request);
            } catch (const Error &) {
            }
        }
        const auto log = m_site.requests();
        // Each of the two calls sends at least one request.
        ASSERT_GE(log.size(), 2u);
        for (std::size_t i = 1; i < log.size(); ++i)
            EXPECT_GE(log[i].time - log[i - 1].time, pause) << "between requests " << i - 1 << " and " << i;
    }
}

// Only a complete JPEG becomes a tile file; anything else is a failed fetch that says
// why and leaves the file as it was.
TEST_F(DownloadTileTest, IncompleteJpegIsAFailedFetch)
{
    const std::string tile = expectedTile();
    std::string badHeader = tile;
    // Keeps only the first two and the last two bytes, the JPEG start and end markers, and
    // overwrites everything between. The markers pass, but the header cannot be parsed.
    badHeader.replace(2, badHeader.size() - 4, std::string(badHeader.size() - 4, '\x11'));
    struct Row
    {
        const char *name;
        std::string body; // served by a raw server; empty: the site's tile, cut short
        bool emptyFileBefore;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"cut short by the site", "", false, "it has no JPEG end marker (cut short)"},
        {"cut short, empty file before", "", true, "it has no JPEG end marker (cut short)"},
        {"an HTML page", "<html><body>busy</body></html>", false, "it does not start with a JPEG start marker"},
        {"no end marker", tile.substr(0, tile.size() - 2), false, "it has no JPEG end marker (cut short)"},
        {"damaged header", badHeader, false, "its JPEG header cannot be read ("},
    };
    // The site cuts the tile short for the rows without a body of their own. The other rows point
    // the request at a raw server instead.
    Scenario scenario;
    scenario.faults = {{TileName, FaultKind::Truncated, -1}};
    m_site.setScenario(scenario);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TileRequest request = tileRequest();
        std::filesystem::remove(request.file);
        if (row.emptyFileBefore)
            writeFile(request.file, "");
        std::unique_ptr<RawHttpServer> server;
        if (!row.body.empty()) {
            server = std::make_unique<RawHttpServer>(answer200(row.body));
            request.url = server->url("/t/0037_2_2.jpg");
        }
        const Error error = thrownError([&] { DownloadTile(request); });
        const std::string prefix =
            std::string("while fetching tile ") + TileName + ": the answer is not a complete JPEG image: ";
        // Only the prefix and the reason are compared, because the damaged-header reason continues
        // after "(" with the decoder's own message.
        EXPECT_EQ(std::string(error.what()).substr(0, prefix.size() + row.reason.size()), prefix + row.reason);
        // The code is the HTTP status, which was fine; only the body failed.
        EXPECT_EQ(error.code(), 200);
        if (row.emptyFileBefore)
            EXPECT_EQ(fileContent(request.file), "");
        else
            EXPECT_FALSE(fileContent(request.file).has_value());
        // Apart from the tile's own name, nothing is left in the folder, temporary files included.
        EXPECT_EQ(leftovers(m_dir.path(), TileName), std::vector<std::string>());
    }
}

// A tile file that cannot be made is the disk's fault, not the site's: DiskError naming
// the file and the system's reason. When the folder refuses even the temporary file,
// the site is not asked at all.
TEST_F(DownloadTileTest, UnwritableTileFileThrowsDiskError)
{
    // The three refusals of the folder itself come before any request, so the site is asked 0
    // times. A folder in the tile's place and a size limit only fail once the answer is written or
    // put in place, after 1 request.
    struct Row
    {
        const char *name;
        std::string folder;
        int err;
        int siteRequests;
    };
    const std::string plain = m_dir.file("plain");
    writeFile(plain, "not a folder");
    const std::vector<Row> rows = {
        {"missing folder", m_dir.file("gone"), ENOENT, 0},
        {"parent is a regular file", plain, ENOTDIR, 0},
        {"read-only folder", m_dir.file("readonly"), EACCES, 0},
        {"a folder in the tile's place", m_dir.file("blocked"), EISDIR, 1},
        {"file size limit", m_dir.file("limited"), EFBIG, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Root ignores permission bits, so the read-only row could not fail as expected.
        if (row.err == EACCES && ::geteuid() == 0) {
            std::cout << "skipped \"" << row.name << "\": permission bits do not stop root\n";
            continue;
        }
        m_site.clearLog();
        TileRequest request = tileRequest();
        request.file = row.folder + "/" + TileName;
        std::unique_ptr<ScopedFileSizeLimit> sizeLimit;
        if (row.err == EACCES) {
            std::filesystem::create_directory(row.folder);
            // Read and search but no write: the folder can be listed but takes no new file.
            std::filesystem::permissions(row.folder, std::filesystem::perms::owner_read
                                                         | std::filesystem::perms::owner_exec);
        } else if (row.err == EISDIR) {
            // Makes a directory at the tile's own path.
            std::filesystem::create_directories(request.file);
        } else if (row.err == EFBIG) {
            std::filesystem::create_directory(row.folder);
            // 100 bytes is less than the tile, so writing its answer passes the limit.
            sizeLimit = std::make_unique<ScopedFileSizeLimit>(100);
        }

        // DiskError is caught before the general std::exception, which reports any other type as a
        // failure.
        try {
            DownloadTile(request);
            ADD_FAILURE() << "no DiskError was thrown";
        } catch (const DiskError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot write file \"" + request.file + "\": " + std::strerror(row.err));
            EXPECT_EQ(error.code(), row.err);
        } catch (const std::exception &other) {
            ADD_FAILURE() << "not a DiskError: " << other.what();
        }
        // Lifted here, so the checks below and the next row run without the limit.
        sizeLimit.reset();
        EXPECT_EQ(m_site.countRequests(TileName), row.siteRequests);
        // The missing-folder and regular-file rows have no folder to list.
        if (std::filesystem::is_directory(row.folder)) {
            EXPECT_EQ(leftovers(row.folder, row.err == EISDIR ? TileName : ""), std::vector<std::string>());
        }
    }
}

namespace {

// Fetches tiles 0..count-1 of the test page one after another, each into its file,
// and checks every file against what the site serves.
void fetchTiles(const TileRequest &base, int count, const std::string &folder)
{
    // The picture address is what comes before "900/" in the tile's address.
    const std::string pictureBase = base.url.substr(0, base.url.rfind("/900/") + 1);
    // Tile index t is row t/3+1 and column t%3+1. Tile 0 is "0037_1_1.jpg" and tile 4 is
    // "0037_2_2.jpg".
    for (int tile = 0; tile < count; ++tile) {
        TileRequest request = base;
        request.url = TileUrl(pictureBase, Page, tile);
        request.file = TileFile(folder, Page, tile);
        // Each file is new in `folder`, so every tile must take exactly one request.
        EXPECT_EQ(DownloadTile(request), 1) << "tile " << tile;
        EXPECT_EQ(fileContent(request.file),
                  site::MakeSolidJpeg(60, 80, site::TileColour(Page, tile / 3 + 1, tile % 3 + 1)))
            << "tile " << tile;
    }
}

} // namespace

// Fetches that share a pool send their requests over the connection the one before
// opened; without one, every tile opens its own.
TEST_F(DownloadTileTest, PooledFetchesReuseOneConnection)
{
    // Five tiles fetched one after another: a pool carries them over one connection, and without
    // one each tile opens its own.
    struct Row
    {
        const char *name;
        bool pooled;
        int connections;
    };
    const Row rows[] = {{"pooled", true, 1}, {"a connection per tile", false, 5}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_site.clearLog();
        // A new folder per row, so all five tiles are missing and fetched again.
        const TempDir folder;
        TileRequest request = tileRequest();
        if (row.pooled)
            request.connections = std::make_shared<ConnectionPool>();
        fetchTiles(request, 5, folder.path());
        EXPECT_EQ(m_site.countRequests(".jpg"), 5);
        EXPECT_EQ(m_site.countConnections(".jpg"), row.connections);
        if (row.pooled) {
            // After the last fetch, its handle is back in the pool, idle.
            EXPECT_EQ(request.connections->idleCount(), 1u);
        }
    }
}

// Threads fetching at once each hold a connection of their own; no more are opened than
// fetches run at the same time, and every tile arrives whole.
TEST_F(DownloadTileTest, ConcurrentFetchesShareThePool)
{
    // 4 threads × 3 tiles = 12 requests. Each thread writes to its own folder, so no two threads
    // share a file.
    constexpr int Threads = 4;
    constexpr int TilesEach = 3;
    auto pool = std::make_shared<ConnectionPool>();
    std::vector<TempDir> folders(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // `t` is copied into the lambda. The pool, the folders and the fixture are shared by
        // reference and outlive the joins.
        threads.emplace_back([&, t] {
            TileRequest request = tileRequest();
            request.connections = pool;
            fetchTiles(request, TilesEach, folders[t].path());
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(m_site.countRequests(".jpg"), Threads * TilesEach);
    const int connections = m_site.countConnections(".jpg");
    EXPECT_GE(connections, 1);
    EXPECT_LE(connections, Threads);
    // Every handle the threads took is back in the pool, each with its connection.
    EXPECT_EQ(pool->idleCount(), static_cast<std::size_t>(connections));
}

// A kept connection that broke (the site went away and came back on the same port, or
// dropped it in the middle of an answer) is opened again by the next fetch.
TEST_F(DownloadTileTest, ABrokenPooledConnectionIsOpenedAgain)
{
    // A first fetch leaves one idle pooled connection. It is then broken in two ways, a restart
    // and a reset, and each time the pool must reconnect.
    const TempDir folder;
    TileRequest request = tileRequest();
    request.connections = std::make_shared<ConnectionPool>();
    fetchTiles(request, 1, folder.path());
    ASSERT_EQ(request.connections->idleCount(), 1u);

    // The port is kept so the site comes back at the same address the pooled connection points to.
    const int port = m_site.port();
    m_site.stop();
    m_site.start(port);
    m_site.clearLog();
    const TempDir again;
    fetchTiles(request, 2, again.path());
    EXPECT_EQ(m_site.countRequests(".jpg"), 2);

    Scenario scenario;
    // The reset hits the first request only. The first DownloadTile throws, the second opens a new
    // connection, which makes two for this tile.
    scenario.faults = {{TileName, FaultKind::ConnectionReset, 1}};
    m_site.setScenario(scenario);
    m_site.clearLog();
    // The tile in m_dir was never fetched, so this call really goes to the site.
    request.file = TileFile(m_dir.path(), Page, Tile);
    EXPECT_THROW(DownloadTile(request), Error);
    EXPECT_EQ(DownloadTile(request), 1);
    EXPECT_EQ(fileContent(request.file), expectedTile());
    EXPECT_EQ(m_site.countConnections(TileName), 2);
}

// Cookies stay with the tile that was given them: the next tile over the same pooled
// connection starts without any, as it would on a connection of its own.
TEST_F(DownloadTileTest, CookiesDoNotPassToTheNextPooledTile)
{
    // The gated tile answers 403 to a request without the cookie that TileName's redirect set.
    // Pooled or not, the result must be the same.
    const std::string gatedTile = "0037_1_1.jpg";
    Scenario scenario;
    // TileName sets the cookie on its way; the gated tile asks for it (and sets none).
    scenario.faults = {{TileName, FaultKind::CookieRedirect, -1}, {gatedTile, FaultKind::CookieRedirect, 0}};
    m_site.setScenario(scenario);
    for (const bool pooled : {true, false}) {
        SCOPED_TRACE(pooled ? "pooled" : "a connection per tile");
        m_site.clearLog();
        const TempDir folder;
        TileRequest request = tileRequest();
        request.file = folder.path() + "/" + TileName;
        if (pooled)
            request.connections = std::make_shared<ConnectionPool>();
        ASSERT_EQ(DownloadTile(request), 1);

        TileRequest gated = request;
        gated.url = TileUrl(pictureBase(), Page, 0);
        gated.file = TileFile(folder.path(), Page, 0);
        const Error error = thrownError([&] { DownloadTile(gated); });
        EXPECT_EQ(error.code(), 403) << error.what();
        const auto log = m_site.requests();
        ASSERT_FALSE(log.empty());
        // The last logged request is the gated tile's, and it went out with no cookie.
        EXPECT_EQ(header(log.back(), "cookie"), "");
    }
}

// The run's cookie file goes with every kind of request; what a tile's answers set
// still stays with that tile, and the file is never written.
TEST_F(DownloadTileTest, TheCookieFileGoesWithEveryRequestAndTileCookiesStayWithTheirTile)
{
    // Netscape cookie-file format. The "/elsewhere" cookie must not go with any request below,
    // since none has a path under it.
    const std::string cookies = m_dir.file("cookies.txt");
    const std::string text = "# Netscape HTTP Cookie File\n"
                             "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\ts3cr3t\n"
                             "127.0.0.1\tFALSE\t/elsewhere\tFALSE\t0\tother\tpath\n";
    WriteFileAtomically(cookies, text);
    // Clears the cookie file on scope exit, so later tests run without it even when an ASSERT
    // leaves early.
    struct CookieFileInPlace
    {
        explicit CookieFileInPlace(const std::string &file) { SetCookieFile(file); }
        ~CookieFileInPlace() { SetCookieFile({}); }
    } inPlace(cookies);

    const std::string gatedTile = "0037_1_1.jpg";
    Scenario scenario;
    // The site requires this session cookie from the file on every request.
    scenario.requiredCookie = "session=s3cr3t";
    scenario.faults = {{TileName, FaultKind::CookieRedirect, -1}, {gatedTile, FaultKind::CookieRedirect, 0}};
    m_site.setScenario(scenario);

    FetchToFile(m_site.readerUrl(), m_dir.file("index.html"));
    PostForm(layoutUrl(), "item_id=547882");
    const TempDir folder;
    TileRequest request = tileRequest();
    request.file = folder.path() + "/" + TileName;
    request.connections = std::make_shared<ConnectionPool>();
    ASSERT_EQ(DownloadTile(request), 1);
    TileRequest gated = request;
    gated.url = TileUrl(pictureBase(), Page, 0);
    gated.file = TileFile(folder.path(), Page, 0);
    EXPECT_EQ(thrownError([&] { DownloadTile(gated); }).code(), 403);

    const auto log = m_site.requests();
    ASSERT_EQ(log.size(), 5u); // reader page, layout, the tile's redirect and fetch, the gated tile
    for (const auto &request : log) {
        SCOPED_TRACE(request.method + " " + request.path);
        const std::string sent = header(request, "cookie");
        EXPECT_NE(sent.find("session=s3cr3t"), std::string::npos) << sent;
        EXPECT_EQ(sent.find("other=path"), std::string::npos) << sent;
    }
    // The redirect's cookie goes only on the second request of its own tile. It is absent from the
    // first request and from the gated tile.
    EXPECT_EQ(header(log[2], "cookie").find("velmora_gate"), std::string::npos);
    EXPECT_NE(header(log[3], "cookie").find("velmora_gate"), std::string::npos);
    EXPECT_EQ(header(log[4], "cookie").find("velmora_gate"), std::string::npos);
    // Cookies set by answers never reach the file.
    EXPECT_EQ(ReadWholeFile(cookies), text);
}

// One pool serves fetches through the ticked proxy and direct ones alike, each going the
// way its own request says.
TEST_F(DownloadTileTest, PooledFetchesKeepTheirProxyChoice)
{
    // One pool is used through the proxy for three tiles and then directly for a fourth.
    TinyProxy proxy;
    const TempDir folder;
    TileRequest request = tileRequest();
    request.connections = std::make_shared<ConnectionPool>();
    request.useProxy = true;
    request.proxyHost = proxy.host();
    request.proxyPort = proxy.port();
    fetchTiles(request, 3, folder.path());

    request.useProxy = false;
    // request.file is the m_dir tile, which fetchTiles did not write; it is removed so that it is
    // fetched.
    std::filesystem::remove(request.file);
    EXPECT_EQ(DownloadTile(request), 1);
    EXPECT_EQ(fileContent(request.file), expectedTile());

    const auto log = m_site.requests();
    ASSERT_EQ(log.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(header(log[i], "via").find("tinyproxy"), std::string::npos) << "request " << i;
    // The fourth request reaches the site with no Via header, so it went direct on the same pool.
    EXPECT_EQ(header(log[3], "via"), "");
    EXPECT_EQ(log[3].path.substr(log[3].path.rfind('/') + 1), TileName);
}
