#include "site/fakesite.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <thread>
#include <tuple>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace velmora::site {

namespace {

// Every kept-alive connection holds a thread while it is idle, and a client may keep as
// many open as it fetches tiles at once (18), besides another client's.
constexpr int ServerThreads = 64;
// Connections waiting to be accepted. The library listens with a backlog of 5: the
// connections a client opens at once beyond it are dropped, and each comes again only
// after TCP's first retry a second later, so a download opening its 12 to 18
// connections together lost a whole round. Web servers keep hundreds; the kernel caps
// it at net.core.somaxconn.
constexpr int ListenBacklog = 1024;
// Requests a connection may carry before the site closes it, as common web servers do.
constexpr std::size_t KeepAliveRequests = 100;
// The cookie that the CookieRedirect fault sets and that hasGateCookie looks for, compared as the
// whole "NAME=VALUE" text.
constexpr const char *GateCookie = "velmora_gate=1";
// Prefix of every picture path: reader pages point their thumbnail under it, and the server routes
// everything under it to serveTile.
constexpr const char *PictureRoot = "/data/magazine";
// Answer header that carries the name of the fault an answer was given, for the log.
constexpr const char *FaultHeader = "X-Fault";

// FNV-1a: a hash that is the same on every platform, so a seed replays anywhere.
std::uint64_t stableHash(const std::string &text)
{
    std::uint64_t hash = 14695981039346656037ull;
    // Each byte is folded in with an exclusive or and then a multiplication, which wraps modulo
    // 2^64 because the type is unsigned.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The page number as the site names it: at least four digits, "%4.4d".
std::string pageName(int page)
{
    // Sixteen bytes hold any int at full width with its sign; "%4.4d" pads with zeros to four
    // digits, so 37 gives "0037" and 12345 stays "12345".
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%4.4d", page);
    return buffer;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of `key` in an "a=1&b=2" form body; empty when it is missing.
std::string formValue(const std::string &body, const std::string &key)
{
    // Walks the fields between '&' signs; the loop runs while start <= size so a trailing empty
    // field is still seen, and ends once start passes size after the last field. A field with no
    // '=' matches on its whole text and yields an empty value. Values are returned as sent,
    // without percent-decoding.
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string field = body.substr(start, end - start);
        const std::size_t equals = field.find('=');
        if (field.substr(0, equals) == key)
            return equals == std::string::npos ? std::string() : field.substr(equals + 1);
        start = end + 1;
    }
    return {};
}

// Whether one of the request's Cookie headers holds `wanted` ("NAME=VALUE").
bool hasCookie(const httplib::Request &request, const std::string &wanted)
{
    // A request may carry several Cookie headers; each is split at ';' and every piece trimmed of
    // spaces before the exact comparison, so "a=1" is found in "x=2; a=1".
    for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
        const std::string cookies = request.get_header_value("Cookie", i);
        std::size_t start = 0;
        while (start < cookies.size()) {
            std::size_t end = cookies.find(';', start);
            if (end == std::string::npos)
                end = cookies.size();
            std::string cookie = cookies.substr(start, end - start);
            // On a piece of only blanks both erase calls leave it empty: find_first_not_of gives
            // npos, and the second call then erases from index 0.
            cookie.erase(0, cookie.find_first_not_of(' '));
            cookie.erase(cookie.find_last_not_of(' ') + 1);
            if (cookie == wanted)
                return true;
            start = end + 1;
        }
    }
    return false;
}

bool hasGateCookie(const httplib::Request &request)
{
    return hasCookie(request, GateCookie);
}

// A site that keeps its issues for signed-in readers: without the sign-in cookie, 403.
bool refusedForSignIn(const Scenario &scenario, const httplib::Request &request)
{
    // An empty requiredCookie asks for no sign-in, so every request passes.
    return !scenario.requiredCookie.empty() && !hasCookie(request, scenario.requiredCookie);
}

std::string titleElement(const Issue &issue)
{
    if (!issue.withTitle)
        return {};
    // titleText, when set, replaces the generated title whole; otherwise the issue's title gets
    // the fixed suffix appended.
    const std::string text = issue.titleText.empty() ? issue.title + " - Velmora阅读" : issue.titleText;
    return "<title>" + text + "</title>\n";
}

std::string readerPage(const Issue &issue, const std::string &scheme, const std::string &pictureHost)
{
    const std::string item = std::to_string(issue.itemId);
    // The thumbnail is the first page's under the picture root on pictureHost, with the scheme the
    // page itself was served with.
    const std::string thumb = scheme + "://" + pictureHost + PictureRoot + issue.picturePath
        + "/b_thumb/0001.jpg";
    return "<!DOCTYPE html>\n"
           "<html>\n"
           "<head>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
        + titleElement(issue) +
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/reader.css\" />\n"
           "</head>\n"
           "<body>\n"
           "<div id=\"header\"><a href=\"/\">Velmora阅读</a> &gt; <a href=\"/magazine/\">杂志</a></div>\n"
           "<div id=\"reader\">\n"
           "  <div class=\"pager\"><a href=\"javascript:;\" id=\"prev\">上一页</a>"
           " 第<span id=\"curpage\">1</span>页 / 共<b id=\"totalpage\">"
        + std::to_string(issue.pageCount) + "</b>页"
           " <a href=\"javascript:;\" id=\"next\">下一页</a></div>\n"
           "  <input type=\"hidden\" id=\"item_id\" value=\"" + item + "\"/>\n"
           "  <input type=\"hidden\" id=\"magazine_id\" value=\"" + issue.magazineId + "\"/>\n"
           "  <div id=\"page_box\"><img id=\"page_img\" src=\"" + thumb + "\" /></div>\n"
           "</div>\n"
           "<script type=\"text/javascript\">\n"
           "var item_id = \"" + item + "\";\n"
           "$.post(\"/magazine/reader/ajaxOriginalPage/\", {current_arr: 0, item_id: item_id,"
           " magazine_id: $(\"#magazine_id\").val()}, showPages, \"json\");\n"
           "</script>\n"
           "</body>\n"
           "</html>\n";
}

std::string layoutAnswer(const Issue &issue)
{
    // One tile per tilesPerPage, numbered row by row, three to a row: with 8 tiles, i = 0..7 gives
    // rows 1,1,1,2,2,2,3,3 and columns 1,2,3,1,2,3,1,2. The answer is the same for every page of
    // the issue.
    nlohmann::json tiles = nlohmann::json::array();
    for (int i = 0; i < issue.tilesPerPage; ++i)
        tiles.push_back({{"row", i / 3 + 1}, {"col", i % 3 + 1}});
    return nlohmann::json{{"right_page_arr", tiles}, {"status", 1}}.dump();
}

struct TileRequest
{
    const Issue *issue = nullptr;
    std::string fileName; // "0037_2_2.jpg"
    int page = 0;
    int row = 0;
    int column = 0;
};

// Reads "<picture path>/900/<t>/<u>/<NNNN>_<r>_<c>.jpg" under the picture root; nothing
// when the path names no tile of any issue (wrong digits, page or position included).
std::optional<TileRequest> parseTilePath(const std::vector<Issue> &issues, const std::string &path)
{
    // The groups are the two one-character folders, the file name, and within it the page digits,
    // the row and the column, one digit each for row and column.
    static const std::regex tileRest(R"(([^/])/([^/])/((\d{4,9})_(\d)_(\d)\.jpg))");
    for (const Issue &issue : issues) {
        const std::string prefix = PictureRoot + issue.picturePath + "/900/";
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::smatch match;
        const std::string rest = path.substr(prefix.size());
        if (!std::regex_match(rest, match, tileRest))
            continue;
        TileRequest tile{&issue, match[3].str(), std::stoi(match[4].str()),
                         std::stoi(match[5].str()), std::stoi(match[6].str())};
        const std::string name = pageName(tile.page);
        // The digits must be exactly pageName of their value, and the folders its third and fourth
        // characters: page 37 is found only as "3/7/0037_r_c.jpg", so "00037" or "3/8/0037" names
        // no tile. At most nine digits keep stoi within an int.
        if (name != match[4].str() || match[1].str() != name.substr(2, 1)
            || match[2].str() != name.substr(3, 1))
            continue;
        // Pages run from firstServed to pageCount-1+firstServed: an issue of 10 pages serves 1 to
        // 10, or 0 to 9 with pagesFromZero. Rows run to TileRows and columns to 3, even where the
        // last row holds fewer than three tiles.
        const int firstServed = issue.pagesFromZero ? 0 : 1;
        if (tile.page < firstServed || tile.page > issue.pageCount - 1 + firstServed || tile.row < 1 || tile.row > TileRows(issue.tilesPerPage)
            || tile.column < 1 || tile.column > 3)
            continue;
        return tile;
    }
    return std::nullopt;
}

using JpegKey = std::tuple<int, int, int, std::uint8_t, std::uint8_t, std::uint8_t>;

} // namespace

std::string FaultName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Status404:
        return "404";
    case FaultKind::Status500:
        return "500";
    case FaultKind::EmptyBody:
        return "empty";
    case FaultKind::Truncated:
        return "truncated";
    case FaultKind::Slow:
        return "slow";
    case FaultKind::CookieRedirect:
        return "cookie";
    case FaultKind::ConnectionReset:
        return "reset";
    case FaultKind::NotJpeg:
        return "html";
    }
    return "unknown";
}

std::optional<Fault> RandomFaultFor(const RandomFaults &faults, const std::string &path)
{
    if (faults.fraction <= 0 || faults.kinds.empty())
        return std::nullopt;
    // The engine's output is fixed by the standard; the draws below avoid the
    // distributions, whose results differ between standard libraries.
    std::mt19937_64 draw(faults.seed ^ stableHash(path));
    // The top 53 bits of one draw, scaled by 2^-53, give a fraction in [0, 1); the path is faulty
    // when it falls below faults.fraction. Because the engine is seeded from the seed and the
    // path's hash, a given path gets the same answer on every request and every run.
    const double picked = static_cast<double>(draw() >> 11) * 0x1.0p-53;
    if (picked >= faults.fraction)
        return std::nullopt;
    Fault fault;
    // The fault names the tile by the last segment of the path, the file name that faultFor
    // compares against.
    fault.tile = path.substr(path.find_last_of('/') + 1);
    fault.kind = faults.kinds[draw() % faults.kinds.size()];
    // Each random fault lasts one to three requests of its path.
    fault.times = 1 + static_cast<int>(draw() % 3);
    fault.delayMs = faults.slowMs;
    return fault;
}

int TileRows(int tilesPerPage)
{
    // Three tiles to a row, rounded up and kept between 1 and 6 rows: 8 tiles give 10/3 = 3 rows,
    // 0 tiles still give 1, and 20 tiles give 7, capped to 6.
    return std::clamp((tilesPerPage + 2) / 3, 1, 6);
}

Size TileSize(const Issue &issue, int row, int column)
{
    Size size{issue.tileWidth, issue.tileHeight};
    // Only with unequalTiles do the edge tiles differ: with 300x400 tiles, column 3 is 200 wide
    // and the last row 300 high, never below 1 pixel.
    if (issue.unequalTiles) {
        if (column == 3)
            size.width = std::max(1, issue.tileWidth * 2 / 3);
        if (row == TileRows(issue.tilesPerPage))
            size.height = std::max(1, issue.tileHeight * 3 / 4);
    }
    return size;
}

// Holds the server and the state its handler threads share, each part guarded by the mutex
// declared just before it. The scenario is a shared pointer to const, so a handler keeps the one
// it read even when setScenario swaps it.
struct FakeSite::Private
{
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};

    mutable std::mutex scenarioMutex;
    std::shared_ptr<const Scenario> scenario;
    std::map<std::string, int> tileRequestCounts; // by path, under scenarioMutex

    // The connection number of every client address and port seen, under logMutex.
    // (A port the system hands out again long after counts as the same connection.)
    std::unordered_map<std::string, int> connections;

    mutable std::mutex logMutex;
    std::vector<LoggedRequest> log;
    std::function<void(const LoggedRequest &)> logger;

    mutable std::mutex holdMutex;
    std::function<void(const std::string &)> tileHold;

    std::mutex jpegMutex;
    std::map<JpegKey, std::shared_ptr<const std::string>> jpegs;

    std::shared_ptr<const Scenario> currentScenario() const
    {
        std::lock_guard lock(scenarioMutex);
        return scenario;
    }

    std::string ownHost() const { return "127.0.0.1:" + std::to_string(port); }
    std::string scheme() const { return tlsCertificate.empty() ? "http" : "https"; }

    // With a certificate, the site speaks HTTPS only (set before it starts).
    std::string tlsCertificate;
    std::string tlsKey;

    std::shared_ptr<const std::string> jpeg(Size size, int quality, Rgb colour)
    {
        // Cached by size, quality and colour, so a tile made once is served again from memory.
        const JpegKey key{size.width, size.height, quality, colour.r, colour.g, colour.b};
        {
            std::lock_guard lock(jpegMutex);
            if (auto found = jpegs.find(key); found != jpegs.end())
                return found->second;
        }
        // The picture is made outside the lock so other requests are not held behind it; if two
        // threads make the same one at once, emplace keeps the first one stored and both return
        // that.
        auto made = std::make_shared<const std::string>(MakeSolidJpeg(size.width, size.height, colour, quality));
        std::lock_guard lock(jpegMutex);
        return jpegs.emplace(key, std::move(made)).first->second;
    }

    // The fault that decides this request of a tile, counting the request; none when the
    // tile is to be served as it is.
    std::optional<Fault> faultFor(const Scenario &current, const std::string &path,
                                  const std::string &fileName, bool hasCookie)
    {
        int count;
        {
            std::lock_guard lock(scenarioMutex);
            // The count rises before any fault is checked, on every request of the path that gets
            // this far, so the first request counts 1; requests refused earlier with 403 or 404 do
            // not count.
            count = ++tileRequestCounts[path];
        }
        // Listed faults are tried in order and the first that fits wins. A tile of "*" fits any
        // file; a negative times never runs out, while times 2 covers requests 1 and 2 and lets
        // the third through; a cookie redirect no longer applies once the request brings the
        // cookie.
        for (const Fault &fault : current.faults) {
            if (fault.tile != "*" && fault.tile != fileName)
                continue;
            if (fault.times >= 0 && count > fault.times)
                continue;
            if (fault.kind == FaultKind::CookieRedirect && hasCookie)
                continue;
            return fault;
        }
        // A random cookie gate stays up: every request without the cookie is sent round.
        if (auto fault = RandomFaultFor(current.randomFaults, path);
            fault && (fault->kind == FaultKind::CookieRedirect ? !hasCookie : count <= fault->times))
            return fault;
        return std::nullopt;
    }

    static std::string peer(const httplib::Request &request)
    {
        return request.remote_addr + ":" + std::to_string(request.remote_port);
    }

    // The number of the connection `request` came on; `isNew` tells whether it is the
    // connection's first request.
    int connectionOf(const httplib::Request &request, bool *isNew = nullptr)
    {
        std::lock_guard lock(logMutex);
        // A peer seen for the first time gets the map's size plus one, so connections are numbered
        // 1, 2, 3 in the order they first appear; emplace keeps an existing entry and returns its
        // number. The map is never cleared, not even by clearLog.
        const auto [slot, added] = connections.emplace(peer(request), static_cast<int>(connections.size()) + 1);
        if (isNew)
            *isNew = added;
        return slot->second;
    }

    // Before any answer is worked out: the simulated round trip, and a second one for
    // the set-up of a connection on its first request.
    void delayAnswer(const httplib::Request &request)
    {
        bool isNew = false;
        connectionOf(request, &isNew);
        const auto roundTrip = currentScenario()->roundTrip;
        if (roundTrip.count() <= 0)
            return;
        // A first request waits two round trips, a later one one. The wait runs in steps of at
        // most 5 ms so that stop() ends it within one step.
        const auto until = std::chrono::steady_clock::now() + (isNew ? 2 : 1) * roundTrip;
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(5), until - std::chrono::steady_clock::now()));
    }

    void record(const httplib::Request &request, const httplib::Response &response)
    {
        // The connection number was already assigned in delayAnswer, which runs first, so this
        // lookup finds it; the fault header is empty when no fault was given.
        LoggedRequest entry{request.method, request.path, {}, request.body, response.status,
                            std::chrono::steady_clock::now(),
                            response.get_header_value(FaultHeader), connectionOf(request)};
        for (const auto &[name, value] : request.headers) {
            const std::string key = lowerCase(name);
            // Connection details the server files among the headers; no client sent them.
            if (key == "remote_addr" || key == "remote_port" || key == "local_addr"
                || key == "local_port")
                continue;
            // Header names are stored lower-case, and repeated headers are joined into one value
            // with ", " in the order they came.
            auto [slot, added] = entry.headers.emplace(key, value);
            if (!added)
                slot->second += ", " + value;
        }
        std::lock_guard lock(logMutex);
        log.push_back(std::move(entry));
        // The logger runs with logMutex held, so it must not call requests, countRequests,
        // countConnections, clearLog or setRequestLogger, which take the same lock.
        if (logger)
            logger(log.back());
    }

    void serveReaderPage(const httplib::Request &request, httplib::Response &response)
    {
        const auto current = currentScenario();
        // An endless answer wins over everything, then come the sign-in refusal, a forced status
        // and a fixed page text, and only then is the issue looked up.
        if (answersEndlessly(*current, request.path)) {
            serveEndlessly(response);
            return;
        }
        if (refusedForSignIn(*current, request)) {
            response.status = 403;
            response.set_content("sign in to read this issue\n", "text/plain; charset=utf-8");
            return;
        }
        if (current->readerPageStatus != 200) {
            response.status = current->readerPageStatus;
            response.set_content("reader page unavailable\n", "text/plain; charset=utf-8");
            return;
        }
        if (!current->readerPageText.empty()) {
            response.set_content(current->readerPageText, "text/html; charset=utf-8");
            return;
        }
        // The route's pattern allows at most nine digits, so stoi cannot overflow an int here.
        const int itemId = std::stoi(request.matches[1].str());
        for (const Issue &issue : current->issues) {
            if (issue.itemId == itemId) {
                const std::string host = current->pictureHost.empty() ? ownHost() : current->pictureHost;
                response.set_content(readerPage(issue, scheme(), host), "text/html; charset=utf-8");
                return;
            }
        }
        response.status = 404;
        response.set_content("no such issue\n", "text/plain; charset=utf-8");
    }

    void serveLayout(const httplib::Request &request, httplib::Response &response)
    {
        const auto current = currentScenario();
        if (answersEndlessly(*current, request.path)) {
            serveEndlessly(response);
            return;
        }
        if (!current->layoutAnswer.empty()) {
            response.set_content(current->layoutAnswer, "application/json; charset=utf-8");
            return;
        }
        // The issue is found by comparing item_id's text with the decimal form of itemId, so " 7"
        // or "07" match nothing.
        const std::string item = formValue(request.body, "item_id");
        for (const Issue &issue : current->issues) {
            if (std::to_string(issue.itemId) == item) {
                response.set_content(layoutAnswer(issue), "application/json; charset=utf-8");
                return;
            }
        }
        // An unknown issue still gets HTTP 200, with status 0 in the JSON body.
        response.set_content(R"({"status":0,"msg":"no such issue"})", "application/json; charset=utf-8");
    }

    void serveTile(const httplib::Request &request, httplib::Response &response)
    {
        const auto current = currentScenario();
        if (answersEndlessly(*current, request.path)) {
            serveEndlessly(response);
            return;
        }
        const auto tile = parseTilePath(current->issues, request.path);
        if (!tile) {
            response.status = 404;
            return;
        }
        // The hold is copied under holdMutex and called outside it, so it may block this server
        // thread without blocking setTileHold. It runs for every parsed tile, before any refusal.
        std::function<void(const std::string &)> hold;
        {
            std::lock_guard lock(holdMutex);
            hold = tileHold;
        }
        if (hold)
            hold(tile->fileName);
        // A tile with a wrong Referer or User-Agent, or without the sign-in cookie, gets 403
        // before its request counts towards any fault.
        if ((!current->requiredReferer.empty()
             && request.get_header_value("Referer") != current->requiredReferer)
            || (!current->requiredUserAgent.empty()
                && request.get_header_value("User-Agent") != current->requiredUserAgent)
            || refusedForSignIn(*current, request)) {
            response.status = 403;
            return;
        }

        const bool hasCookie = hasGateCookie(request);
        const auto fault = faultFor(*current, request.path, tile->fileName, hasCookie);
        if (fault)
            response.set_header(FaultHeader, FaultName(fault->kind));
        if (fault && fault->kind == FaultKind::CookieRedirect) {
            // The redirect goes back to the same path on the Host the client used, or the site's
            // own address when it sent none, so the client asks again for the tile with the cookie
            // just set.
            const std::string host = request.has_header("Host") ? request.get_header_value("Host") : ownHost();
            response.set_header("Set-Cookie", std::string(GateCookie) + "; Path=/");
            response.set_redirect(scheme() + "://" + host + request.path, 302);
            return;
        }
        // Once a tile is behind the gate, only requests that bring the cookie get it.
        const bool gated = std::any_of(current->faults.begin(), current->faults.end(), [&](const Fault &f) {
            return f.kind == FaultKind::CookieRedirect && (f.tile == "*" || f.tile == tile->fileName);
        });
        if (gated && !hasCookie) {
            response.status = 403;
            return;
        }

        // The colour depends on page, row and column, and the picture comes from the cache in
        // jpeg(), made once for each size, quality and colour.
        const Size size = TileSize(*tile->issue, tile->row, tile->column);
        const auto body = jpeg(size, tile->issue->tileQuality,
                               TileColour(tile->page, tile->row, tile->column));
        if (!fault) {
            response.set_content(*body, "image/jpeg");
            return;
        }
        switch (fault->kind) {
        case FaultKind::Status404:
        case FaultKind::Status500:
            response.status = fault->kind == FaultKind::Status404 ? 404 : 500;
            response.set_content("tile unavailable\n", "text/plain");
            break;
        case FaultKind::EmptyBody:
            response.set_content(std::string(), "image/jpeg");
            break;
        case FaultKind::Truncated:
            // Truncated sends half the bytes as a complete answer whose length matches them;
            // ConnectionReset announces the full length instead.
            response.set_content(body->substr(0, body->size() / 2), "image/jpeg");
            break;
        case FaultKind::Slow:
            serveSlowly(response, body, fault->delayMs);
            break;
        case FaultKind::ConnectionReset:
            serveHalfThenDrop(response, body);
            break;
        case FaultKind::NotJpeg:
            response.set_content("<html><body>No such page</body></html>\n", "text/html");
            break;
        case FaultKind::CookieRedirect:
            break;
        }
    }

    // Announces the whole of `body` but sends only its first half; then the server drops
    // the connection.
    static void serveHalfThenDrop(httplib::Response &response, std::shared_ptr<const std::string> body)
    {
        response.set_content_provider(
            body->size(), "image/jpeg",
            [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                // Each call writes from offset up to the half, and once offset reaches it the
                // provider returns false and the body stays incomplete: for a 1000-byte tile,
                // bytes 0 to 499 go out under a length of 1000.
                const std::size_t half = body->size() / 2;
                if (offset >= half)
                    return false;
                return sink.write(body->data() + offset, std::min(length, half - offset));
            });
    }

    // Matches by the end of the path, so an entry such as ".html" catches every reader page.
    static bool answersEndlessly(const Scenario &current, const std::string &path)
    {
        return std::any_of(current.endless.begin(), current.endless.end(), [&path](const std::string &suffix) {
            return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
    }

    // A body that never ends: 64 blanks every half second, until the client goes or the
    // site stops.
    void serveEndlessly(httplib::Response &response)
    {
        response.set_chunked_content_provider("application/octet-stream",
                                              [this](std::size_t, httplib::DataSink &sink) {
                                                  // Each call waits half a second, in 5 ms steps so
                                                  // stopping cuts it short, before sending one piece;
                                                  // returning false, which ends the body, happens only
                                                  // when the site stops or the sink is no longer
                                                  // writable.
                                                  const auto until = std::chrono::steady_clock::now()
                                                      + std::chrono::milliseconds(500);
                                                  while (!stopping && std::chrono::steady_clock::now() < until)
                                                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                                  if (stopping || !sink.is_writable())
                                                      return false;
                                                  static const std::string piece(64, ' ');
                                                  return sink.write(piece.data(), piece.size());
                                              });
    }

    // Sends `body` in ten pieces spread over `delayMs`; stops waiting when the site stops.
    void serveSlowly(httplib::Response &response, std::shared_ptr<const std::string> body, int delayMs)
    {
        constexpr std::size_t Pieces = 10;
        // Pieces are a tenth of the body rounded up and the pause a tenth of delayMs: a 1000-byte
        // tile with 2000 ms goes out as ten 100-byte pieces, each after 200 ms. A negative delay
        // counts as 0.
        const std::size_t pieceSize = std::max<std::size_t>(1, (body->size() + Pieces - 1) / Pieces);
        const auto pause = std::chrono::milliseconds(std::max(0, delayMs) / static_cast<int>(Pieces));
        response.set_content_provider(
            body->size(), "image/jpeg",
            [this, body, pieceSize, pause](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                const auto until = std::chrono::steady_clock::now() + pause;
                while (!stopping && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Each call sends one piece from offset, cut to length, and the library calls
                // again from the new offset until the announced size is out.
                const std::size_t count = std::min(pieceSize, length);
                return sink.write(body->data() + offset, count);
            });
    }
};

FakeSite::FakeSite(Scenario scenario)
    : d(std::make_unique<Private>())
{
    // The first scenario is stored without taking scenarioMutex, since no server thread exists
    // yet.
    d->scenario = std::make_shared<const Scenario>(std::move(scenario));
}

FakeSite::~FakeSite()
{
    stop();
}

int FakeSite::start(int port)
{
    // A second start while serving throws; after stop, start may run again, and the log, the
    // connection numbers and the tile counts carry over.
    if (d->server)
        throw std::runtime_error("cannot start the fake site: it is already serving on " + host());

    std::unique_ptr<httplib::Server> server;
    if (d->tlsCertificate.empty()) {
        server = std::make_unique<httplib::Server>();
    } else {
        auto secure = std::make_unique<httplib::SSLServer>(d->tlsCertificate.c_str(), d->tlsKey.c_str());
        if (!secure->is_valid())
            throw std::runtime_error("cannot serve HTTPS with the certificate \"" + d->tlsCertificate
                                     + "\" and the key \"" + d->tlsKey + "\": they cannot be read or do not match");
        server = std::move(secure);
    }
    server->new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
    // Idle kept-alive connections hold a server thread, and stop() waits for them.
    server->set_keep_alive_timeout(2);
    server->set_keep_alive_max_count(KeepAliveRequests);
    // As web servers do on kept connections: the answer's body does not wait behind its
    // headers for the client's delayed acknowledgement (40 ms on Linux).
    server->set_tcp_nodelay(true);
    // Runs before routing for every request, whether a route matches or not; returning Unhandled
    // lets routing go on.
    server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        d->delayAnswer(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server->Get(R"(/magazine/reader_(\d{1,9})\.html)",
                [this](const httplib::Request &request, httplib::Response &response) {
                    d->serveReaderPage(request, response);
                });
    server->Post("/magazine/reader/ajaxOriginalPage/",
                 [this](const httplib::Request &request, httplib::Response &response) {
                     d->serveLayout(request, response);
                 });
    server->Get(std::string(PictureRoot) + "/.*",
                [this](const httplib::Request &request, httplib::Response &response) {
                    d->serveTile(request, response);
                });
    // Runs once the answer is final but before it is sent, so a client that has its
    // answer always finds the request in the log.
    server->set_post_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        d->record(request, response);
    });

    // The listening socket, to give it a longer backlog than the library's once it listens.
    socket_t listening = INVALID_SOCKET;
    // Called when the library makes its listening socket; the lambda also keeps that socket so its
    // backlog can be raised after the bind.
    server->set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });
    // A failed bind gives a value of at most 0 on both paths, so the one check below covers them.
    const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    // Listening again on a listening socket only changes its backlog.
    if (listening == INVALID_SOCKET || ::listen(listening, ListenBacklog) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(bound) + " with a backlog of "
                                 + std::to_string(ListenBacklog));
    // The lambda refers to a local that dies when start returns, so the default options are put
    // back before the server can make another socket.
    server->set_socket_options(httplib::default_socket_options);

    // stopping is cleared so that a site stopped earlier serves again without its handlers ending
    // their waits at once.
    d->stopping = false;
    d->port = bound;
    d->server = std::move(server);
    // The thread uses the raw pointer, which stays valid because stop() joins the thread before it
    // resets server.
    d->thread = std::thread([server = d->server.get()] { server->listen_after_bind(); });

    // stop() only takes effect on a server that is running, so wait for that (bounded).
    for (int i = 0; i < 5000 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // After about five seconds without running, stop() joins the thread before the throw.
    if (!d->server->is_running()) {
        stop();
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(bound));
    }
    return bound;
}

void FakeSite::stop()
{
    if (!d->server)
        return;
    // stopping is set before server->stop() so that handlers sleeping in delayAnswer,
    // serveEndlessly or serveSlowly end their waits and their threads can be joined.
    d->stopping = true;
    d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    // With server reset, stop() does nothing until the next start, and start may run again.
    d->server.reset();
    d->port = 0;
}

int FakeSite::port() const
{
    return d->port;
}

std::string FakeSite::host() const
{
    return d->ownHost();
}

void FakeSite::useTls(const std::string &certificateFile, const std::string &keyFile)
{
    if (d->server)
        throw std::runtime_error("cannot switch the fake site to HTTPS while it is serving");
    d->tlsCertificate = certificateFile;
    d->tlsKey = keyFile;
}

std::string FakeSite::scheme() const
{
    return d->scheme();
}

std::string FakeSite::readerUrl(int itemId) const
{
    return d->scheme() + "://" + host() + "/magazine/reader_" + std::to_string(itemId) + ".html";
}

void FakeSite::setScenario(Scenario scenario)
{
    // The Scenario is moved into its shared pointer outside the lock, so the lock covers only the
    // pointer swap; handlers already holding the old one finish with it.
    auto replacement = std::make_shared<const Scenario>(std::move(scenario));
    std::lock_guard lock(d->scenarioMutex);
    d->scenario = std::move(replacement);
    // Clearing the counts starts every fault's times afresh under the new scenario.
    d->tileRequestCounts.clear();
}

std::vector<LoggedRequest> FakeSite::requests() const
{
    std::lock_guard lock(d->logMutex);
    return d->log;
}

int FakeSite::countRequests(const std::string &suffix) const
{
    std::lock_guard lock(d->logMutex);
    // Counts entries whose path ends with suffix; an empty suffix counts every entry.
    return static_cast<int>(std::count_if(d->log.begin(), d->log.end(), [&](const LoggedRequest &entry) {
        return entry.path.size() >= suffix.size()
            && entry.path.compare(entry.path.size() - suffix.size(), suffix.size(), suffix) == 0;
    }));
}

int FakeSite::countConnections(const std::string &suffix) const
{
    std::lock_guard lock(d->logMutex);
    // Distinct connection numbers among the entries whose path ends with suffix, so eight tiles
    // fetched over three kept-alive connections count 3.
    std::set<int> seen;
    for (const LoggedRequest &entry : d->log)
        if (entry.path.size() >= suffix.size()
            && entry.path.compare(entry.path.size() - suffix.size(), suffix.size(), suffix) == 0)
            seen.insert(entry.connection);
    return static_cast<int>(seen.size());
}

void FakeSite::clearLog()
{
    std::lock_guard lock(d->logMutex);
    // Only the entries go; connection numbers keep rising across a clear.
    d->log.clear();
}

void FakeSite::setRequestLogger(std::function<void(const LoggedRequest &)> logger)
{
    std::lock_guard lock(d->logMutex);
    d->logger = std::move(logger);
}

void FakeSite::setTileHold(std::function<void(const std::string &fileName)> hold)
{
    // Takes effect from the next tile request; a request already in its hold keeps the one it
    // copied.
    std::lock_guard lock(d->holdMutex);
    d->tileHold = std::move(hold);
}

} // namespace velmora::site
