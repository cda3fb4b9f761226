#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The fake reading site: reader pages, the page-layout endpoint and tiles, with faults
// given as scenario data and a log of every request. One server serves the main host
// and the picture host (both 127.0.0.1:PORT unless told otherwise).
namespace velmora::site {

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

// The colour every tile of `page` at (row, column) is filled with: distinct for every
// tile of a page and between neighbouring pages, far enough apart to survive JPEG.
Rgb TileColour(int page, int row, int column);

// A JPEG of `width` x `height` filled with `colour` (4:2:0, the given quality).
std::string MakeSolidJpeg(int width, int height, Rgb colour, int quality = 92);

struct Issue
{
    int itemId = 547882;                  // /magazine/reader_<itemId>.html
    std::string magazineId = "4711";
    std::string title = "样刊周报2011(05):春季-夏季"; // UTF-8, before " - Velmora阅读"; written unescaped
    int pageCount = 96;                   // <b id="totalpage">
    bool pagesFromZero = false;           // serves pages 0..pageCount-1; otherwise 1..pageCount
    int tilesPerPage = 12;                // elements of right_page_arr
    std::string picturePath = "/2011/0520/k7x"; // under /data/magazine, no trailing "/"
    int tileWidth = 60;                   // size of every tile...
    int tileHeight = 80;
    int tileQuality = 92;                 // JPEG quality of every tile (4:2:0)
    bool unequalTiles = false;            // ...unless: column 3 is 2/3 as wide, the last row 3/4 as high
    bool withTitle = true;                // false: the page has no <title> element at all
    std::string titleText;                // when set, the whole text of <title> (replaces title + site name)
};

struct Size
{
    int width = 0, height = 0;
    bool operator==(const Size &) const = default;
};

// Rows of a page of `tilesPerPage` tiles in three columns: 12 -> 4, 15 -> 5, 18 -> 6.
int TileRows(int tilesPerPage);

// The size of tile (row, column) of every page of `issue`.
Size TileSize(const Issue &issue, int row, int column);

enum class FaultKind {
    Status404,
    Status500,
    EmptyBody,      // 200 with no body
    Truncated,      // 200 with the JPEG cut in half
    Slow,           // the body trickles out over `delayMs`
    CookieRedirect, // 302 to the same tile that sets a cookie; the target requires it
                    // (without the cookie: 302 while the fault lasts, 403 after)
    ConnectionReset, // 200 with the full length announced; the connection is dropped
                     // after half the body
    NotJpeg,         // 200 with a web page for a body, as a site's "not found" page may be
};

// The short name of a fault kind: "404", "500", "empty", "truncated", "slow", "cookie", "reset",
// "html".
std::string FaultName(FaultKind kind);

struct Fault
{
    std::string tile;        // tile file name such as "0037_2_2.jpg"; "*" for every tile
    FaultKind kind = FaultKind::Status404;
    int times = -1;          // for the first `times` requests of that tile; -1 for ever
                             // (the first fault in the list that applies decides)
    int delayMs = 0;         // for Slow
};

// Seeded random faults: each tile is picked with chance `fraction`, and a picked tile
// fails its first 1 to 3 requests with one of `kinds`. The same seed picks the same tiles,
// kinds and counts. A tile picked for the cookie redirect sends every request without the
// cookie round, however often it comes. Faults listed in Scenario::faults come first.
struct RandomFaults
{
    double fraction = 0;     // 0: none
    std::uint64_t seed = 0;
    std::vector<FaultKind> kinds{FaultKind::Status404, FaultKind::Status500, FaultKind::EmptyBody,
                                 FaultKind::Truncated,  FaultKind::ConnectionReset, FaultKind::Slow,
                                 FaultKind::CookieRedirect};
    int slowMs = 300;        // how long a slow tile takes
};

// The random fault of the tile at `path` (as requested, e.g.
// "/data/magazine/2011/0520/k7x/900/3/7/0037_2_2.jpg"); none when the tile is not picked.
std::optional<Fault> RandomFaultFor(const RandomFaults &faults, const std::string &path);

struct Scenario
{
    std::vector<Issue> issues{Issue{}};
    std::vector<Fault> faults;
    std::string pictureHost;         // host[:port] written into reader pages; empty: the site's own
    std::string requiredReferer;     // when set, a tile request without it gets 403
    std::string requiredUserAgent;   // likewise
    std::string requiredCookie;      // "NAME=VALUE": when set, the reader page and every tile
                                     // answer 403 to a request that does not bring that cookie
    std::string layoutAnswer;        // when set, the POST answers this body verbatim
    int readerPageStatus = 200;      // e.g. 404 or 500 to make the reader page fail
    std::string readerPageText;      // when set, every reader page is this text verbatim
    // Answers that never end: a request whose path ends with one of these (e.g.
    // "reader_547882.html", "ajaxOriginalPage/", "0003_1_1.jpg") gets a 200 at once and
    // then a body that trickles for ever (64 bytes every half second, ahead of any
    // slow-transfer limit) until the client goes or the site stops.
    std::vector<std::string> endless;
    RandomFaults randomFaults;
    // A simulated round trip: every answer waits this long before it is worked out, and
    // the first request of every connection once more (the connection's set-up).
    std::chrono::milliseconds roundTrip{0};
};

struct LoggedRequest
{
    std::string method;
    std::string path;                         // without the query
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    int status = 0;
    std::chrono::steady_clock::time_point time; // when the answer was decided
    std::string fault;                        // FaultName of the fault the answer carried; empty if none
    int connection = 0;                       // the connection it came on: 1 for the first the
                                              // site saw, 2 for the next, ...
};

class FakeSite
{
public:
    explicit FakeSite(Scenario scenario = {});
    ~FakeSite();
    FakeSite(const FakeSite &) = delete;
    FakeSite &operator=(const FakeSite &) = delete;

    // Serves on 127.0.0.1:port in a background thread; 0 picks a free port.
    // Returns the port. Throws std::runtime_error when it cannot listen.
    int start(int port = 0);
    void stop();

    // Serves HTTPS with the PEM certificate (chain) and key of these files from the next
    // start on; reader pages then give https:// picture addresses. Throws
    // std::runtime_error while serving; start() throws when the files do not do.
    void useTls(const std::string &certificateFile, const std::string &keyFile);
    std::string scheme() const;                   // "http", or "https" after useTls

    int port() const;
    std::string host() const;                     // "127.0.0.1:PORT"
    std::string readerUrl(int itemId = 547882) const; // scheme://host/magazine/reader_<id>.html

    // Replace the scenario while running (request counts per tile start again).
    void setScenario(Scenario scenario);

    std::vector<LoggedRequest> requests() const;
    // Requests whose path ends with `suffix` (e.g. "0037_2_2.jpg").
    int countRequests(const std::string &suffix) const;
    // Connections that requests whose path ends with `suffix` came on ("" for all
    // requests), counting those logged since the log was last cleared.
    int countConnections(const std::string &suffix = {}) const;
    void clearLog();

    // Called with every request as it is logged, before its answer goes out (from the
    // server's threads, one call at a time).
    void setRequestLogger(std::function<void(const LoggedRequest &)> logger);

    // Called with the file name of every tile asked for (e.g. "0004_4_3.jpg") before its
    // answer is worked out, from the server's thread of that request and with no lock of
    // the site held: a test can keep one tile's answer back there until something it
    // waits for has happened, while the other requests go on.
    void setTileHold(std::function<void(const std::string &fileName)> hold);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora::site
