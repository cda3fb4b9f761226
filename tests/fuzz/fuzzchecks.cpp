/*
 * Implements the property checks run by the fuzz targets and by the replay. Each check feeds
 * arbitrary bytes to one part of the core library: reader page parsing, page layout, proxy text,
 * issue series, the page stitcher or the tile check. A result that breaks its rule raises
 * PropertyViolation through require, while allowingError lets the library's own Error pass as an
 * accepted outcome. Helpers in the anonymous namespace give independent references to compare
 * against: a strict UTF-8 validator, TurboJPEG header reads and byte-level marker tests.
 * CheckStitcher shares one process-wide temporary folder and empties it at the start of each call.
 */
#include "fuzzchecks.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <turbojpeg.h>

#include "core/encoding.h"
#include "core/error.h"
#include "core/issueseries.h"
#include "core/jpeghandles.h"
#include "core/naming.h"
#include "core/pagelayout.h"
#include "core/proxy.h"
#include "core/readerpage.h"
#include "core/stitcher.h"
#include "core/terminaltext.h"
#include "core/text.h"
#include "core/tilecheck.h"
#include "site/fakesite.h"

namespace fs = std::filesystem;

namespace velmora::fuzz {

namespace {

// Raises PropertyViolation, which is not caught by allowingError, so it leaves the check and the
// input is reported.
void require(bool holds, const std::string &what)
{
    if (!holds)
        throw PropertyViolation(what);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int length;
        std::uint32_t code;
        // ASCII bytes pass singly. Other lead bytes set the sequence length and the payload bits
        // kept from the lead.
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid, e.g. E2 80 with nothing after it.
        if (i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Adds six payload bits per continuation byte. For E2 80 AE: 2, then (2 << 6) | 0 =
            // 0x80, then (0x80 << 6) | 0x2E = 0x202E.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong three- and four-byte forms are caught on the decoded value, e.g. E0 80 80
        // decodes to 0, which is below 0x800. Two-byte overlongs were already excluded by the lead
        // range. D800-DFFF are surrogates.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
            || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Runs `step`; the project's Error is an accepted outcome of arbitrary input.
template <typename Step>
void allowingError(Step step)
{
    // Only Error is swallowed; PropertyViolation and every other exception pass on to the caller.
    try {
        step();
    } catch (const Error &) {
    }
}

// A folder of its own for the stitcher's files, made once per process and removed at exit.
class StitchFolder
{
public:
    StitchFolder()
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable string
        // and m_path is taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the stitcher's files");
        m_path = pattern;
    }
    ~StitchFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(m_path, ignored);
    }
    // Copying is deleted so that only one object removes the folder.
    StitchFolder(const StitchFolder &) = delete;
    StitchFolder &operator=(const StitchFolder &) = delete;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<std::string> filesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Only the header is read, and the result is true when it gives a positive size; the image data
// itself is never decoded. A missing file reads as empty bytes and fails.
bool isReadableJpeg(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TjHandle decompressor(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    return decompressor
           && tjDecompressHeader3(decompressor.get(), reinterpret_cast<const unsigned char *>(bytes.data()),
                                  bytes.size(), &width, &height, &subsampling, &colourspace)
                  == 0
           && width > 0 && height > 0;
}

// The bytes tolerated after the end marker: NUL and ASCII white space.
bool isTilePadding(unsigned char byte)
{
    return byte == 0 || byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// The size TurboJPEG reads from the header in `bytes`, {0, 0} when it reads none.
std::pair<int, int> headerSize(std::string_view bytes)
{
    // Failing to create a handle gives the same {0, 0} as an unreadable header.
    TjHandle decompressor(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!decompressor
        || tjDecompressHeader3(decompressor.get(), reinterpret_cast<const unsigned char *>(bytes.data()),
                               static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                               &colourspace)
               != 0)
        return {0, 0};
    return {width, height};
}

std::string defectName(TileDefect defect)
{
    switch (defect) {
    case TileDefect::None:
        return "none";
    case TileDefect::NoStartMarker:
        return "no start marker";
    case TileDefect::NoEndMarker:
        return "no end marker";
    case TileDefect::UnreadableHeader:
        return "unreadable header";
    }
    // Reached only for a value outside the four named ones; printing the number keeps the failure
    // message usable.
    return "unknown defect " + std::to_string(static_cast<int>(defect));
}

} // namespace

void CheckReaderPage(std::string_view input)
{
    // Each step has its own allowingError, so an Error in one step still lets the later properties
    // be checked. If the conversion throws, page stays empty and the parsers get an empty page.
    const std::string bytes(input);
    std::string page;
    allowingError([&] { page = Utf8ToGbk(NormaliseLines(bytes)); });

    allowingError([&] {
        // The title goes through the same chain of calls that builds an issue's folder name, and
        // every require below constrains the result.
        const std::string folder = IssueFolderName(GbkToUtf8(HarmlessTitle(Trim(ParseTitle(page, "previous")))));
        require(folder.find('/') == std::string::npos, "folder name holds '/': " + folder);
        // Its longest book's temporary names, the ZIP library's included, fit in a name.
        require(folder.size() + LongestBookSuffix + TemporaryNameExtra <= 255, "folder name too long: " + folder);
        require(!folder.starts_with(TemporaryNamePrefix), "folder name looks temporary: " + folder);
        require(folder != "." && folder != "..", "folder name leaves the output folder");
        require(folder.find('\0') == std::string::npos, "folder name holds NUL");
        require(isValidUtf8(folder), "folder name is not UTF-8");
        // Walks the name one character at a time. A decode of length 0 already fails the require;
        // the one-byte fallback only keeps the walk from stalling.
        for (std::string_view rest = folder; !rest.empty();) {
            const Utf8Char next = DecodeUtf8(rest);
            require(next.length > 0 && !IsUnsafeCharacter(next.code),
                    "folder name holds a control character: " + folder);
            rest.remove_prefix(next.length > 0 ? next.length : 1);
        }
    });
    allowingError([&] {
        require(isValidUtf8(GbkToUtf8(ParsePageCount(page))), "page count box text is not UTF-8");
    });
    allowingError([&] {
        // A fixed prefix; the parsed base must start with it and end with '/'.
        const std::string prefix = "http://127.0.0.1:8/data/magazine";
        const std::string base = ParsePicBaseUrl(page, prefix);
        require(!base.empty() && base.back() == '/', "picture base address does not end with '/'");
        require(base.rfind(prefix, 0) == 0, "picture base address does not begin with the prefix: " + base);
    });
    allowingError([&] {
        const std::string secure = "https://127.0.0.1:8/data/magazine";
        // With two candidate prefixes, the base may start with either one.
        const std::string base = ParsePicBaseUrl(page, std::vector<std::string>{secure, "http://127.0.0.1:8/data/magazine"});
        require(!base.empty() && base.back() == '/', "picture base address does not end with '/'");
        require(base.rfind(secure, 0) == 0 || base.rfind("http://127.0.0.1:8/data/magazine", 0) == 0,
                "picture base address begins with neither prefix: " + base);
    });
    allowingError([&] { ParseMagazineId(page); });
    // The address box may hold anything the user pastes.
    allowingError([&] { ParseItemId(Utf8ToGbk(bytes)); });
}

void CheckPageLayout(std::string_view input)
{
    // TileCountFromAnswer may throw Error on junk; any count it does return must be non-negative.
    allowingError([&] { require(TileCountFromAnswer(std::string(input)) >= 0, "negative tile count"); });
}

void CheckProxyText(std::string_view input)
{
    const std::string text(input);
    // Not wrapped in allowingError: any exception from the reduction or from the list reading
    // reaches the caller and counts as a finding.
    const std::string reduced = ReduceProxyUrl(text);
    require(reduced.find_first_of("/?#@") == std::string::npos, "reduced proxy keeps a scheme, path or credentials: " + reduced);
    // Reducing an already reduced address may change it at most by trimming.
    require(ReduceProxyUrl(reduced) == Trim(reduced), "reducing the reduced proxy changes it: " + reduced);
    // The list reading keeps what it is given (":3128" is no host and port 3128); it only
    // must not throw.
    std::string host;
    int port = 0;
    // The host and port it writes are not checked, and the second call overwrites what the first
    // one wrote.
    ParseProxyList(text, "http", host, port);
    ParseProxyList(reduced, "https", host, port);
}

void CheckIssueSeries(std::string_view input)
{
    // Year 0 and month 0 mean "none", which is why the ranges admit them.
    const std::optional<IssueSeries> found = ParseIssueSeries(std::string(input));
    if (found) {
        require(!found->series.empty(), "a series without a name");
        require(found->number >= 1, "a number below 1: " + std::to_string(found->number));
        require(found->year == 0 || (found->year >= 1900 && found->year <= 2099),
                "a year out of range: " + std::to_string(found->year));
        require(found->month >= 0 && found->month <= 12, "a month out of range: " + std::to_string(found->month));
    }
    // BookTime is given the result whether or not a series was found. The bounds are Unix seconds
    // spanning what a ZIP entry's DOS timestamp can hold.
    const std::int64_t time = BookTime(found, nullptr);
    require(time >= 315532800 && time <= 4354819199, "a time a ZIP cannot hold: " + std::to_string(time));
}

void CheckStitcher(std::string_view input)
{
    // Statics: the valid tile is encoded once and the folder made once per process. The folder is
    // emptied below because earlier inputs leave files in it.
    static const std::string validTile = site::MakeSolidJpeg(8, 8, site::Rgb{200, 100, 50});
    static const std::string separator = "=TILE=";
    static const StitchFolder stitchFolder;
    const std::string &folder = stitchFolder.path();
    for (const auto &entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());

    // Byte 0 modulo 7 adds 0 to 6 tiles to MinTilesPerPage; e.g. byte 0x0A adds 3.
    const int tileCount = input.empty() ? MinTilesPerPage
                                        : MinTilesPerPage + static_cast<unsigned char>(input[0]) % 7;
    std::vector<std::string_view> bodies;
    if (!input.empty()) {
        std::string_view rest = input.substr(1);
        // Splits the rest at each separator. Text without a separator gives one body, and a
        // trailing separator gives a final empty body.
        while (true) {
            const auto at = rest.find(separator);
            bodies.push_back(rest.substr(0, at));
            if (at == std::string_view::npos)
                break;
            rest.remove_prefix(at + separator.size());
        }
    }

    constexpr int Page = 1;
    // 13, 14, 16 and 17 tiles are stitched in the layout of 12 or 15; the tiles beyond it
    // are neither used nor deleted.
    const int layoutCount = PageStitcher::rowsFor(tileCount) * 3;
    bool tileMissing = false;
    std::set<std::string> beyondLayout;
    for (int i = 0; i < tileCount; ++i) {
        // When there are fewer bodies than tiles, the valid tile fills the rest.
        const std::string_view body = i < static_cast<int>(bodies.size()) ? bodies[i] : std::string_view(validTile);
        if (body == "!") {
            // A missing tile matters only inside the layout; skipping one beyond it leaves
            // tileMissing unchanged.
            tileMissing = tileMissing || i < layoutCount;
            continue;
        }
        const std::string file = TileFile(folder, Page, i);
        // An empty body still writes an empty file, so only "!" leaves a gap.
        std::ofstream(file, std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
        if (i >= layoutCount)
            beyondLayout.insert(fs::path(file).filename().string());
    }

    // Zero pauses keep each fuzz run fast.
    PageStitcher stitcher(PageStitcher::Pauses{std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    bool assembled = false;
    bool failed = false;
    // A false return means the stitcher declined the page; an Error is recorded separately as a
    // failure.
    try {
        assembled = stitcher.AssemblePage(PageBase(folder, Page), tileCount);
    } catch (const Error &) {
        failed = true;
    }

    const std::string image = PageImage(folder, Page);
    const std::string imageName = fs::path(image).filename().string();
    std::vector<std::string> left = filesIn(folder);
    // Tiles beyond the layout must survive every outcome. They are then dropped from `left`, so
    // the rest of the check sees only layout tiles and the page image.
    for (const std::string &name : beyondLayout)
        require(std::find(left.begin(), left.end(), name) != left.end(), "a tile beyond the layout went: " + name);
    std::erase_if(left, [&](const std::string &name) { return beyondLayout.count(name) > 0; });
    // Declining without an error is allowed only when a layout tile was missing. In that case no
    // image may exist, and the folder must hold exactly the layout tiles that are still in place.
    if (!failed && !assembled) {
        require(tileMissing, "a stitch with every tile present did nothing");
        require(!fs::exists(image), "a page image although a tile was missing");
        int tiles = 0;
        for (int i = 0; i < layoutCount; ++i)
            tiles += fs::exists(TileFile(folder, Page, i)) ? 1 : 0;
        require(static_cast<std::size_t>(tiles) == left.size(), "a stitch that did nothing changed the folder");
        return;
    }
    // Otherwise the stitch either ran or failed. At most the page image may remain, none after an
    // error, and a made image must read as a JPEG.
    require(!tileMissing, "a stitch went ahead although a tile was missing");
    for (const std::string &name : left)
        require(name == imageName, "left after the stitch: " + name);
    if (failed)
        require(left.empty(), "a page image after an error");
    else
        require(isReadableJpeg(image), "the page image is no readable JPEG");
}

void CheckTileBody(std::string_view input)
{
    // The expected defect is worked out below straight from the raw bytes and compared with
    // CheckTile's answer.
    const TileCheck check = CheckTile(input);

    // What the body is, worked out here byte by byte; the first condition that fails is the defect.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    const bool startsWithSoi = input.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xD8;
    std::size_t end = input.size();
    // Trailing padding is skipped before looking for EOI; e.g. a body ending FF D9 0D 0A has end
    // two bytes short of its size.
    while (end > 0 && isTilePadding(byte(end - 1)))
        --end;
    const bool endsWithEoi = end >= 2 && byte(end - 2) == 0xFF && byte(end - 1) == 0xD9;
    // The reference reads the header only from the first TileHeadBytes; a body whose header lies
    // beyond them gets {0, 0} and is expected as UnreadableHeader.
    const auto [width, height] = headerSize(input.substr(0, TileHeadBytes));
    const TileDefect expected = !startsWithSoi       ? TileDefect::NoStartMarker
                                : !endsWithEoi       ? TileDefect::NoEndMarker
                                : width < 1 || height < 1 ? TileDefect::UnreadableHeader
                                                     : TileDefect::None;
    require(check.defect == expected,
            "the body is judged '" + defectName(check.defect) + "', expected '" + defectName(expected) + "'");
    require(check.complete() == check.reason.empty(),
            check.complete() ? "an accepted body comes with a reason: " + check.reason
                             : "a refused body ('" + defectName(check.defect) + "') gives no reason");

    // The download may hold a large body's first and last bytes apart; given more than it
    // looks at, the check must pick the same bytes.
    const std::string_view head = input.substr(0, std::min(input.size(), TileHeadBytes + 7));
    const std::string_view tail = input.substr(input.size() - std::min(input.size(), TileTailBytes + 3));
    // Head and tail run a few bytes past TileHeadBytes and TileTailBytes and may overlap or cover
    // the whole body; the split call must still agree exactly, reason included.
    const TileCheck split = CheckTile(head, tail);
    require(split.defect == check.defect && split.reason == check.reason,
            "head and tail are judged '" + defectName(split.defect) + "', the whole body '"
                + defectName(check.defect) + "'");

    if (check.complete()) {
        // Without the last byte of its end marker an accepted body is cut short.
        const std::string_view cut = input.substr(0, end - 1);
        // end - 1 drops the final D9 of the marker along with any padding after it, so the
        // shortened body ends in FF.
        const TileCheck shortened = CheckTile(cut);
        require(shortened.defect == TileDefect::NoEndMarker,
                "an accepted body without its last marker byte is judged '" + defectName(shortened.defect) + "'");
    }
}

} // namespace velmora::fuzz
