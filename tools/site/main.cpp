// velmora-site: serves the fake reading site on 127.0.0.1 until SIGINT or SIGTERM.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <pthread.h>

#include "site/fakesite.h"

namespace {

using velmora::site::Fault;
using velmora::site::FaultKind;
using velmora::site::Issue;
using velmora::site::Scenario;

const char *const Usage = R"(Usage: velmora-site --port PORT [options]

Serves the fake reading site on 127.0.0.1: reader pages, the page-layout endpoint
and the page tiles. Once listening it prints one line "PORT <n>" to stdout.
SIGINT or SIGTERM stops it.

Options:
  --port PORT            port to listen on; 0 picks a free one (required)
  --item ID              item id of the main issue (default 547882)
  --pages N              page count of the main issue (default 96)
  --from-zero            the issues' pages are numbered 0..N-1 for 共N页 (default 1..N)
  --tiles 12|15|18       tiles per page of the main issue (default 12)
  --title TEXT           title of the main issue, UTF-8 (default 样刊周报2011(05):春季-夏季)
  --tile-size WxH        size of every tile of both issues (default 400x528, on the
                         16-pixel grid the stitcher joins losslessly; 60x80 is not)
  --tile-quality Q       JPEG quality of every tile of both issues (default 85)
  --unequal              column 3 is 2/3 as wide and the last row 3/4 as high
  --fail TILE:KIND:TIMES[:MS]
                         fault for tile TILE (a file name such as 0037_2_2.jpg,
                         or * for every tile) on its first TIMES requests (-1: always).
                         KIND is one of 404, 500, empty, truncated, slow, cookie, reset;
                         MS is the time a slow tile takes (default 2000). Repeatable.
  --require-cookie NAME=VALUE
                         answer 403 to the reader page and every tile unless the
                         request brings that cookie (a site for signed-in readers)
  --picture-host HOST    host[:port] written into reader pages for the tiles
                         (default: this server, 127.0.0.1:PORT)
  --round-trip MS        simulate a link with that round trip: every answer waits MS
                         milliseconds, the first request of a connection twice as long
                         (the connection's set-up); default 0
  --tls CERT KEY         serve HTTPS only, with the PEM certificate (chain) CERT and
                         its private key KEY; reader pages then give https://
                         picture addresses
  --log                  print every request to stderr, with the number of the
                         connection it came on and when its answer was decided
                         (seconds since the site started)
  --help                 show this text

Besides the main issue, item 547901 (48 pages, 15 tiles per page) is served too.
)";

struct Options
{
    int port = -1;
    Scenario scenario;
    bool log = false;
    std::string tlsCertificate; // with tlsKey: serve HTTPS
    std::string tlsKey;
};

// Parses the whole of `text` as a decimal int: std::stoi skips leading white space and stops at
// the first non-digit, so "12x" leaves `used` at 2 of 3 and is rejected, while " 12" is taken as
// 12. No digits at all, or a value out of int range, makes stoi throw, and that is reported as the
// same error.
int toInt(const std::string &text, const std::string &what)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::runtime_error("invalid " + what + ": '" + text + "'");
    return value;
}

FaultKind faultKind(const std::string &name)
{
    // The names are the ones FaultName gives; anything else throws rather than falling back to a
    // default kind.
    static const std::map<std::string, FaultKind> kinds{
        {"404", FaultKind::Status404},      {"500", FaultKind::Status500},
        {"empty", FaultKind::EmptyBody},    {"truncated", FaultKind::Truncated},
        {"slow", FaultKind::Slow},          {"cookie", FaultKind::CookieRedirect},
        {"reset", FaultKind::ConnectionReset}, {"html", FaultKind::NotJpeg},
    };
    const auto found = kinds.find(name);
    if (found == kinds.end())
        throw std::runtime_error("unknown fault kind '" + name + "'");
    return found->second;
}

// "TILE:KIND:TIMES[:MS]"
Fault parseFault(const std::string &text)
{
    // Splits on every colon and keeps empty pieces, so "a::3" gives "a", "" and "3", and the empty
    // kind then fails in faultKind. A tile name can therefore never contain a colon.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // When no colon is left, `colon` is npos and substr takes the rest of the text as the last
        // piece.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() < 3 || parts.size() > 4 || parts[0].empty())
        throw std::runtime_error("invalid fault '" + text + "': expected TILE:KIND:TIMES[:MS]");
    Fault fault;
    fault.tile = parts[0];
    fault.kind = faultKind(parts[1]);
    fault.times = toInt(parts[2], "fault count");
    // For "0037_2_2.jpg:slow:2:500" the delay is 500. Without a fourth piece every kind gets 2000,
    // even though the header's Fault uses `delayMs` only for Slow.
    fault.delayMs = parts.size() == 4 ? toInt(parts[3], "fault delay") : 2000;
    return fault;
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    // Refers to the single Issue that Scenario's default `issues` holds. It is not touched after
    // the push_back below, which may move the vector's elements.
    Issue &main = options.scenario.issues.front();
    // Built apart and appended only after parsing. The shared options (tile size, quality,
    // --from-zero, --unequal) set it together with `main`; --item, --pages, --tiles and --title
    // change only `main`.
    Issue second;
    second.itemId = 547901;
    second.magazineId = "4712";
    second.title = "样刊月刊2011(06):初夏";
    second.pageCount = 48;
    second.tilesPerPage = 15;
    second.picturePath = "/2011/0601/m3q";
    // Tiles as the site serves them: 400x528 at quality 85, 4:2:0.
    main.tileWidth = second.tileWidth = 400;
    main.tileHeight = second.tileHeight = 528;
    main.tileQuality = second.tileQuality = 85;

    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Consumes the next argument by advancing `i`, so the loop then skips it. It throws when
        // the option is the last argument.
        auto value = [&]() -> const std::string & {
            if (i + 1 >= args.size())
                throw std::runtime_error("option " + arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            // Exits before the --port check, so --help works on its own.
            std::exit(0);
        } else if (arg == "--port") {
            options.port = toInt(value(), "port");
        } else if (arg == "--item") {
            main.itemId = toInt(value(), "item id");
        } else if (arg == "--pages") {
            main.pageCount = toInt(value(), "page count");
        } else if (arg == "--tiles") {
            main.tilesPerPage = toInt(value(), "tile count");
            // Only these three counts are accepted, matching the three cases TileRows is
            // documented for.
            if (main.tilesPerPage != 12 && main.tilesPerPage != 15 && main.tilesPerPage != 18)
                throw std::runtime_error("invalid tile count: must be 12, 15 or 18");
        } else if (arg == "--title") {
            main.title = value();
        } else if (arg == "--tile-size") {
            const std::string &size = value();
            const std::size_t x = size.find('x');
            if (x == std::string::npos)
                throw std::runtime_error("invalid tile size '" + size + "': expected WxH");
            // "400x528" splits at index 3 into "400" and "528". "x528" gives an empty width, which
            // toInt rejects, and "4x5x6" leaves "5x6" as the height, which toInt rejects too.
            main.tileWidth = second.tileWidth = toInt(size.substr(0, x), "tile width");
            main.tileHeight = second.tileHeight = toInt(size.substr(x + 1), "tile height");
            if (main.tileWidth < 1 || main.tileHeight < 1)
                throw std::runtime_error("invalid tile size '" + size + "'");
        } else if (arg == "--tile-quality") {
            main.tileQuality = second.tileQuality = toInt(value(), "tile quality");
            if (main.tileQuality < 1 || main.tileQuality > 100)
                throw std::runtime_error("invalid tile quality: must be 1 to 100");
        } else if (arg == "--from-zero") {
            main.pagesFromZero = second.pagesFromZero = true;
        } else if (arg == "--unequal") {
            main.unequalTiles = second.unequalTiles = true;
        } else if (arg == "--fail") {
            options.scenario.faults.push_back(parseFault(value()));
        } else if (arg == "--require-cookie") {
            const std::string &cookie = value();
            const std::size_t equals = cookie.find('=');
            // `equals == 0` means an empty NAME. A semicolon, space or tab anywhere in the text is
            // refused as well.
            if (equals == 0 || equals == std::string::npos
                || cookie.find_first_of("; \t") != std::string::npos)
                throw std::runtime_error("invalid cookie '" + cookie + "': expected NAME=VALUE");
            options.scenario.requiredCookie = cookie;
        } else if (arg == "--picture-host") {
            options.scenario.pictureHost = value();
        } else if (arg == "--round-trip") {
            const int ms = toInt(value(), "round trip");
            if (ms < 0)
                throw std::runtime_error("invalid round trip: must be 0 or more milliseconds");
            options.scenario.roundTrip = std::chrono::milliseconds(ms);
        } else if (arg == "--tls") {
            // --tls takes two values, the certificate file first and then the key.
            options.tlsCertificate = value();
            options.tlsKey = value();
        } else if (arg == "--log") {
            options.log = true;
        } else {
            throw std::runtime_error("unknown option '" + arg + "' (see --help)");
        }
    }
    // The -1 default still standing means --port was never given. Anything above 65535 is refused
    // with the same message.
    if (options.port < 0 || options.port > 65535)
        throw std::runtime_error("--port PORT is required (0 picks a free port)");
    // Keeps the two item ids distinct: with --item 547901 the second issue becomes 547902.
    if (second.itemId == main.itemId)
        second.itemId = main.itemId + 1;
    options.scenario.issues.push_back(second);
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    try {
        // Bad arguments exit with status 2; failing to listen or to load TLS exits with 1 below.
        options = parseOptions(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "velmora-site: " << error.what() << "\n";
        return 2;
    }

    // The server's threads inherit this mask, so the signals reach only sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // This is done before the site exists or starts, so every thread it creates inherits the
    // blocked mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    velmora::site::FakeSite site(options.scenario);
    if (options.log) {
        // Taken before start(), so the logged times count from just before serving begins.
        const auto started = std::chrono::steady_clock::now();
        site.setRequestLogger([started](const velmora::site::LoggedRequest &request) {
            const double at = std::chrono::duration<double>(request.time - started).count();
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f", at);
            std::cerr << request.method << " " << request.path << " -> " << request.status
                      << " (connection " << request.connection << ", at " << seconds << " s)\n";
        });
    }
    try {
        // useTls must come before start(), because it applies from the next start on and throws
        // while serving. Errors in the files themselves show up from start().
        if (!options.tlsCertificate.empty())
            site.useTls(options.tlsCertificate, options.tlsKey);
        site.start(options.port);
    } catch (const std::exception &error) {
        std::cerr << "velmora-site: " << error.what() << "\n";
        return 1;
    }
    // std::endl flushes, so a parent process reading stdout sees the line at once. site.port() is
    // the port actually bound, which matters when --port 0 was given.
    std::cout << "PORT " << site.port() << std::endl;

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; which of the two it was is not used.
    sigwait(&signals, &received);
    // Stops the server before FakeSite is destroyed at the end of main.
    site.stop();
    return 0;
}
