/*
 * Tests PageStitcher::AssemblePage, which joins a page's tile files, named from the page's base
 * name plus a tile suffix, into one image at the base name plus ".jpg" and removes the tiles it
 * used. Each test writes tiles with the fixture helpers and runs the fixture's single stitcher,
 * reusing it across every row of a table. It then checks the page by decoding it and probing
 * pixels, and also checks the error text on failure and which tiles remain on disk. Tiles lie in
 * three columns in index order. The later tests build a reference page with placeTiles and
 * referencePage, and use lastPath to see whether the page was joined from the tiles' DCT blocks or
 * decoded and encoded again.
 */
#include "core/stitcher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/atomicfile.h"
#include "core/error.h"
#include "core/naming.h"
#include "support/jpegfixture.h"
#include "support/tempdir.h"

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Per-channel distance allowed between a decoded pixel and its expected colour, which leaves room
// for JPEG loss on solid tiles.
constexpr int Tolerance = 10;
// Expected colour of every pixel that no tile covers; referencePage fills its canvas from r alone,
// which gives this grey only because all three channels are equal.
constexpr Rgb Background{240, 240, 240};

// A colour of its own for each tile index, far from the others and from the background.
Rgb tileColour(int index)
{
    // Channels come from the base-3 digits of the index: red from index % 3, green from index / 3
    // % 3 and blue from index / 9. Indices 0 to 17, enough for six rows, all differ; for example
    // index 7 gives (120, 200, 40) and index 10 gives (120, 40, 160).
    return {static_cast<std::uint8_t>(40 + index % 3 * 80),
            static_cast<std::uint8_t>(40 + index / 3 % 3 * 80),
            static_cast<std::uint8_t>(40 + index / 9 * 120)};
}

bool exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

class StitcherTest : public ::testing::Test
{
protected:
    std::string base(const std::string &page) const { return dir.file(page); }
    std::string tile(const std::string &page, int index) const
    {
        // TileSuffixes is indexed in layout order; the expected error texts below show that index
        // 7 is "_3_2.jpg", that is row 3, column 2, counting from one.
        return base(page) + std::string(TileSuffixes[index]);
    }

    // Tiles 0 .. count-1 of `page`, all of one size, each in its own colour.
    void writeTiles(const std::string &page, int count, int width, int height)
    {
        for (int i = 0; i < count; ++i)
            writeSolidJpeg(tile(page, i), width, height, tileColour(i));
    }

    // Checks only indices below count, so tiles past the layout can be checked separately.
    void expectTilesGone(const std::string &page, int count)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(exists(tile(page, i))) << tile(page, i);
    }

    // Holds every file a test writes; the unwritable-page test counts its entries.
    TempDir dir;
    // Both pauses are zero, and this one stitcher serves every row of a test, so whatever it keeps
    // between pages carries from row to row.
    PageStitcher stitcher{PageStitcher::Pauses{0ms, 0ms}};
};

// One stitcher goes through all rows, so the canvas and buffers kept between pages
// are exercised with pages of different sizes.
TEST_F(StitcherTest, LaysOutTilesAndComposesThePage)
{
    struct Size
    {
        int index;
        int width;
        int height;
    };
    struct Probe
    {
        int x;
        int y;
        int tile; // -1: background
    };
    struct Row
    {
        const char *name;
        const char *page;
        int tilesPerPage;
        // Number of tiles written for the row; files at or past the layout must survive stitching.
        int filesOnDisk;
        std::vector<Size> sizes; // tiles not listed are 300x400
        // Expected left edge of each column and top of each layout row on the page.
        std::vector<int> columnX;
        std::vector<int> rowY;
        // Expected page size: the first row's widths summed, and the last rowY plus that row's
        // first-column height. In the second row this is 300 + 300 + 250 = 850 by 1200 + 380 =
        // 1580.
        int width;
        int height;
        std::vector<Probe> probes; // besides the centre of every tile
    };
    const std::vector<int> columns{0, 300, 600};
    // Only whole rows of three are laid out: thirteen and fourteen tiles per page both give four
    // rows (twelve tiles), and the extra files stay on disk.
    const Row rows[] = {
        {"twelve tiles of 300x400", "0001", 12, 12, {}, columns, {0, 400, 800, 1200}, 900, 1600, {}},
        {"third column 250 wide, row 4 380 high",
         "0002",
         12,
         12,
         {{2, 250, 400}, {5, 250, 400}, {8, 250, 400}, {9, 300, 380}, {10, 300, 380}, {11, 250, 380}},
         columns,
         {0, 400, 800, 1200},
         850,
         1580,
         {}},
        {"fifteen tiles use five rows", "0003", 15, 15, {}, columns, {0, 400, 800, 1200, 1600}, 900, 2000, {}},
        {"thirteen tiles use twelve", "0004", 13, 13, {}, columns, {0, 400, 800, 1200}, 900, 1600, {}},
        {"fourteen tiles use twelve", "0005", 14, 14, {}, columns, {0, 400, 800, 1200}, 900, 1600, {}},
        // Rows 390, 380, ... 340 high; tile (3,2) is 420 high and reaches into row 4,
        // which starts after the first column's tile and covers the overhang.
        {"eighteen tiles use six rows placed by the first column",
         "0006",
         18,
         18,
         {{0, 300, 390}, {1, 300, 390}, {2, 300, 390},
          {3, 300, 380}, {4, 300, 380}, {5, 300, 380},
          {6, 300, 370}, {7, 300, 420}, {8, 300, 370},
          {9, 300, 360}, {10, 300, 360}, {11, 300, 360},
          {12, 300, 350}, {13, 300, 350}, {14, 300, 350},
          {15, 300, 340}, {16, 300, 340}, {17, 300, 340}},
         columns,
         {0, 390, 770, 1140, 1500, 1850},
         900,
         2190,
         {{450, 1165, 10}, {150, 1155, 9}}},
        // (2,1) is 400 wide and runs under (2,2); (3,3) is 200 wide and leaves a grey strip.
        {"later tile covers a wider one, narrow tile leaves background",
         "0007",
         12,
         12,
         {{3, 400, 400}, {8, 200, 400}},
         columns,
         {0, 400, 800, 1200},
         900,
         1600,
         {{350, 600, 4}, {390, 790, 4}, {850, 1000, -1}, {810, 820, -1}, {790, 1000, 8}}},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto sizeOf = [&](int index) {
            for (const Size &size : row.sizes)
                if (size.index == index)
                    return size;
            return Size{index, 300, 400};
        };
        for (int i = 0; i < row.filesOnDisk; ++i) {
            const Size size = sizeOf(i);
            writeSolidJpeg(tile(row.page, i), size.width, size.height, tileColour(i));
        }

        // ASSERT leaves the whole test, so the rows after a failed page are not run.
        ASSERT_TRUE(stitcher.AssemblePage(base(row.page), row.tilesPerPage));

        const DecodedJpeg page = decodeJpeg(base(row.page) + ".jpg");
        ASSERT_EQ(page.width, row.width);
        ASSERT_EQ(page.height, row.height);

        // The sixth row's extra probes sit in an overhang: tile 7 covers y 770 to 1190 and row 4
        // starts at 1140, so (450, 1165) must show tile 10, drawn later, and (150, 1155) must show
        // tile 9. In the seventh row tile 3 spans x 0 to 400, so (350, 600) shows tile 4, and x
        // 800 to 900 beside the 200-wide tile 8 is background.
        std::vector<Probe> probes = row.probes;
        // Probes cover the tiles of the layout (rows times three), not tilesPerPage, so tile 12 of
        // the thirteen-tile row gets none.
        const int layoutTiles = static_cast<int>(row.rowY.size()) * 3;
        for (int i = 0; i < layoutTiles; ++i) {
            const Size size = sizeOf(i);
            // Centre of tile i; for example, tile 5 of the second row is at x = 600 + 250 / 2 =
            // 725, y = 400 + 400 / 2 = 600.
            probes.push_back({row.columnX[i % 3] + size.width / 2, row.rowY[i / 3] + size.height / 2, i});
        }
        for (const Probe &probe : probes) {
            const Rgb expected = probe.tile < 0 ? Background : tileColour(probe.tile);
            const Rgb actual = page.pixel(probe.x, probe.y);
            EXPECT_TRUE(nearColour(actual, expected, Tolerance))
                << "at (" << probe.x << "," << probe.y << ") expected "
                << (probe.tile < 0 ? std::string("background") : "tile " + std::to_string(probe.tile))
                << " " << describe(expected) << ", got " << describe(actual);
        }

        // After success every tile the layout used is gone, while files past the layout, such as
        // tile 12 of page 0004, are left in place.
        expectTilesGone(row.page, layoutTiles);
        for (int i = layoutTiles; i < row.filesOnDisk; ++i)
            EXPECT_TRUE(exists(tile(row.page, i))) << "tile beyond the layout was removed: " << i;
    }
}

TEST_F(StitcherTest, IncompleteLayoutTouchesNothing)
{
    struct Row
    {
        const char *name;
        const char *page;
        int tilesPerPage;
        int filesOnDisk;
        int missing; // index removed from the files on disk, -1 for none
    };
    // Each case leaves the layout short of a tile: index 7 or 17 is deleted, or there are fewer
    // files than the layout needs.
    const Row rows[] = {
        {"tile _3_2 missing", "0001", 12, 12, 7},
        {"eleven tiles per page never fill the layout", "0002", 11, 11, -1},
        {"fifteen tiles per page, twelve on disk", "0003", 15, 12, -1},
        {"last tile of six rows missing", "0004", 18, 18, 17},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> before;
        for (int i = 0; i < row.filesOnDisk; ++i) {
            if (i == row.missing) {
                // An empty entry keeps before[i] aligned with tile index i for the byte comparison
                // below.
                before.emplace_back();
                continue;
            }
            before.push_back(solidJpeg(30, 40, tileColour(i)));
            WriteFileAtomically(tile(row.page, i), before.back());
        }

        // Missing tiles give false, not an exception; no page is made and every tile keeps its
        // exact bytes.
        EXPECT_FALSE(stitcher.AssemblePage(base(row.page), row.tilesPerPage));

        EXPECT_FALSE(exists(base(row.page) + ".jpg"));
        for (int i = 0; i < row.filesOnDisk; ++i) {
            // The missing tile must not be created along the way.
            if (i == row.missing)
                EXPECT_FALSE(exists(tile(row.page, i)));
            else
                EXPECT_EQ(ReadWholeFile(tile(row.page, i)), before[i]) << tile(row.page, i);
        }
    }
}

// A broken tile never becomes part of a page: the error passes out, no page image is
// left and the page's tiles are removed so that they are fetched again.
TEST_F(StitcherTest, UnreadableTileFailsThePageAndRemovesItsTiles)
{
    const std::string good = solidJpeg(48, 32, tileColour(4));
    // Offset of the start-of-scan marker, where the entropy-coded data begins; the damaged
    // variants below are cut relative to it.
    const std::size_t scan = good.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);

    struct Row
    {
        const char *name;
        const char *page;
        std::string bytes;
        // Defaults to tile 4, the middle tile of row 2; the fourth case uses tile 7 instead.
        int index = 4; // the damaged tile
    };
    // Keeps the headers plus half of the bytes from the scan marker to the end, so decoding fails
    // partway through the image data.
    const std::string cut = good.substr(0, scan + (good.size() - scan) / 2);
    const Row rows[] = {
        {"not a JPEG", "0037", "GIF89a, or anything else"},
        {"empty file", "0038", ""},
        {"cut in the middle of the image data", "0039", cut},
        // Side by side tiles are decoded on two threads; tile 7 is the second thread's.
        {"cut, in a tile of the second decoding thread", "0041", cut, 7},
        {"headers only", "0040", good.substr(0, scan)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeTiles(row.page, 12, 48, 32);
        // Overwrites one freshly written tile, so exactly one of the twelve is damaged.
        WriteFileAtomically(tile(row.page, row.index), row.bytes);

        try {
            // The return value does not matter: reaching the next line at all is the failure.
            stitcher.AssemblePage(base(row.page), 12);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            // Only the prefix up to the opening parenthesis is compared, so the decoder's own
            // message after it may vary.
            const std::string expected = std::string("while stitching page ") + row.page + ": tile "
                                         + row.page + std::string(TileSuffixes[row.index])
                                         + " is not a readable JPEG (";
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
        EXPECT_FALSE(exists(base(row.page) + ".jpg"));
        // All twelve tiles are removed, the good ones as well as the damaged one.
        expectTilesGone(row.page, 12);
    }
}

TEST_F(StitcherTest, RefusesAHugePageBeforeAllocatingIt)
{
    // A real JPEG whose frame header claims 60000x60000 pixels.
    std::string huge = solidJpeg(48, 32, tileColour(0));
    // Offset of the baseline frame header marker. After it come a two-byte length and a one-byte
    // precision, then the big-endian height at +5 and the width at +7.
    const std::size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // High bytes 0xEA and low bytes 0x60 make 0xEA60 = 60000 for both height and width.
    huge[frame + 5] = huge[frame + 7] = static_cast<char>(0xEA);
    huge[frame + 6] = huge[frame + 8] = static_cast<char>(0x60);

    writeTiles("0037", 12, 48, 32);
    WriteFileAtomically(tile("0037", 0), huge);

    try {
        stitcher.AssemblePage(base("0037"), 12);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        // 60096 is 60000 + 48 + 48 across the first row, and 60000 + 3 * 32 down the first column.
        EXPECT_EQ(std::string(e.what()),
                  "while stitching page 0037: the page would be 60096x60096 pixels, "
                  "more than 100 megapixels");
    }
    EXPECT_FALSE(exists(base("0037") + ".jpg"));
    // A refused page is handled like an unreadable tile: no image is left and the tiles are
    // removed.
    expectTilesGone("0037", 12);
}

TEST_F(StitcherTest, KeepsAnExistingPageImage)
{
    writeTiles("0037", 12, 30, 40);
    // A non-empty file at the page's name counts as a page already made.
    WriteFileAtomically(base("0037") + ".jpg", "made earlier");

    // Returns true although nothing is written, and the tiles are still removed.
    EXPECT_TRUE(stitcher.AssemblePage(base("0037"), 12));

    EXPECT_EQ(ReadWholeFile(base("0037") + ".jpg"), "made earlier");
    expectTilesGone("0037", 12);
}

TEST_F(StitcherTest, ReplacesAnEmptyPageImage)
{
    writeTiles("0037", 12, 30, 40);
    // An empty file at the page's name does not count as a page and is replaced.
    WriteFileAtomically(base("0037") + ".jpg", "");

    EXPECT_TRUE(stitcher.AssemblePage(base("0037"), 12));

    const DecodedJpeg page = decodeJpeg(base("0037") + ".jpg");
    // 30 * 3 columns by 40 * 4 rows.
    EXPECT_EQ(page.width, 90);
    EXPECT_EQ(page.height, 160);
    // (75, 140) lies in column 3 (x 60 to 90) and row 4 (y 120 to 160), so it shows tile 11.
    EXPECT_TRUE(nearColour(page.pixel(75, 140), tileColour(11), Tolerance));
    expectTilesGone("0037", 12);
}

// The page image cannot be written (a folder holds its name): composing gives up after
// its retries, the error keeps the system's code and the tiles are still removed.
TEST_F(StitcherTest, UnwritablePageImageEndsAfterRetriesAndRemovesTiles)
{
    writeTiles("0037", 12, 16, 16);
    // A directory at the page's name makes writing the page fail; the file inside keeps the
    // directory non-empty.
    std::filesystem::create_directory(base("0037") + ".jpg");
    WriteFileAtomically(base("0037") + ".jpg/inside", "x");

    try {
        stitcher.AssemblePage(base("0037"), 12);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        // The Error carries the system error code of the failed write, EISDIR here.
        EXPECT_EQ(e.code(), EISDIR) << e.what();
        EXPECT_NE(std::string(e.what()).find("while stitching page 0037: cannot write file"),
                  std::string::npos)
            << e.what();
    }
    // The directory is left as it was.
    EXPECT_TRUE(std::filesystem::is_directory(base("0037") + ".jpg"));
    expectTilesGone("0037", 12);
    // No temporary files left beside the page.
    int entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Only the directory may remain: the tiles are removed and no temporary file from the failed
    // attempts is left behind.
    EXPECT_EQ(entries, 1);
}

// The tiles of a page at the places the page geometry gives them, with their sizes.
struct Placed
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Mirrors the page geometry. Column x comes from the widths of tiles 0 and 1, and each row's top
// is the previous top plus the height of placed[i - 3], the previous row's first-column tile. With
// 96x80 tiles, tile 7 lands at (96, 160).
std::vector<Placed> placeTiles(const std::vector<std::string> &tiles)
{
    std::vector<Placed> placed;
    int rowY = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Decoded only to learn its size.
        const DecodedJpeg tile = decodeJpegBytes(tiles[i], "tile " + std::to_string(i));
        if (i % 3 == 0 && i > 0)
            rowY += placed[i - 3].height;
        const int x = i % 3 == 0 ? 0 : i % 3 == 1 ? placed[0].width : placed[0].width + placed[1].width;
        placed.push_back({x, rowY, tile.width, tile.height});
    }
    return placed;
}

// The page as the tiles show it: background grey, then each decoded tile drawn over it
// in layout order.
DecodedJpeg referencePage(const std::vector<std::string> &tiles, const std::vector<Placed> &placed,
                          int width, int height)
{
    DecodedJpeg page;
    page.width = width;
    page.height = height;
    // Filling every byte with Background.r gives grey (240, 240, 240) only because its channels
    // are equal.
    page.rgb.assign(static_cast<std::size_t>(width) * height * 3, Background.r);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const DecodedJpeg tile = decodeJpegBytes(tiles[i], "tile " + std::to_string(i));
        // Whole rows are copied in layout order, so where tiles overlap the last one drawn shows,
        // as in the first test's probes; each tile must lie inside width x height.
        for (int y = 0; y < tile.height; ++y)
            std::copy_n(tile.rgb.begin() + static_cast<std::ptrdiff_t>(y) * tile.width * 3,
                        tile.width * 3,
                        page.rgb.begin()
                            + (static_cast<std::ptrdiff_t>(placed[i].y + y) * width + placed[i].x) * 3);
    }
    return page;
}

// Every pixel but those within `margin` of a tile's edge, where decoders blend the chroma
// of neighbouring tiles.
std::vector<bool> awayFromTileEdges(const std::vector<Placed> &placed, int width, int height,
                                    int margin)
{
    // true marks a pixel that is compared.
    std::vector<bool> mask(static_cast<std::size_t>(width) * height, true);
    auto clear = [&](int left, int top, int right, int bottom) {
        // Bands are clipped to the page, so no index falls outside the mask.
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(width, right); ++x)
                mask[static_cast<std::size_t>(y) * width + x] = false;
    };
    for (const Placed &p : placed) {
        const int right = p.x + p.width;
        const int bottom = p.y + p.height;
        // Clears four bands 2 * margin wide, centred on the left, right, top and bottom edges;
        // with margin 2, a tile at x 96 clears columns 94 to 97.
        clear(p.x - margin, p.y - margin, p.x + margin, bottom + margin);
        clear(right - margin, p.y - margin, right + margin, bottom + margin);
        clear(p.x - margin, p.y - margin, right + margin, p.y + margin);
        clear(p.x - margin, bottom - margin, right + margin, bottom + margin);
    }
    return mask;
}

// Pages of textured tiles: where the grid allows, the page is joined from the tiles' DCT
// blocks and decodes to the tiles' own pixels; everywhere else it is decoded and encoded
// again, close to the tiles but not equal.
TEST_F(StitcherTest, JoinsAlignedTilesLosslesslyAndOthersThroughPixels)
{
    using Path = PageStitcher::PagePath;
    using Model = JpegSettings::Model;
    // Changes tile `index` (0-based, layout order) from the row's size and settings.
    using Vary = std::function<void(int index, int &width, int &height, JpegSettings &settings)>;
    struct Row
    {
        const char *name;
        const char *page;
        int tilesPerPage;
        int width;
        int height;
        JpegSettings settings;
        Vary vary;
        // The value lastPath must report after the page is made.
        Path path;
    };
    const JpegSettings standard;
    // Default settings with one change applied.
    auto with = [](std::function<void(JpegSettings &)> change) {
        JpegSettings settings;
        change(settings);
        return settings;
    };
    const Vary none = [](int, int &, int &, JpegSettings &) {};
    // Narrows the third column from row 2 on; row 1's tile 2 keeps the full width, so the page
    // stays 3 * width wide. With width 96, narrow 64 ends the column at 192 + 64 = 256, on a
    // 16-pixel MCU edge, while 72 ends it at 264, inside an MCU.
    auto narrowThirdColumn = [](int narrow) {
        return Vary([narrow](int index, int &width, int &, JpegSettings &) {
            if (index % 3 == 2 && index > 2)
                width = narrow;
        });
    };
    // Rows expecting Lossless keep every inner tile edge on an MCU edge for their sampling (96x80
    // for 16x16 MCUs, 88x72 for 8x8, 96x72 for 4:2:2's 16x8) and share settings. Each row
    // expecting Pixels has an unaligned edge, a different quality, sampling or colour model, or a
    // strip that flat blocks cannot reproduce.
    const Row rows[] = {
        {"aligned 4:2:0", "0001", 12, 96, 80, standard, none, Path::Lossless},
        {"aligned 4:4:4 (8-pixel MCUs)", "0002", 12, 88, 72,
         with([](JpegSettings &s) { s.hSampling = s.vSampling = 1; }), none, Path::Lossless},
        {"aligned 4:2:2", "0003", 12, 96, 72, with([](JpegSettings &s) { s.vSampling = 1; }), none,
         Path::Lossless},
        {"aligned greyscale", "0004", 12, 96, 80, with([](JpegSettings &s) { s.model = Model::Grey; }),
         none, Path::Lossless},
        {"aligned CMYK", "0021", 12, 96, 80, with([](JpegSettings &s) { s.model = Model::Cmyk; }),
         none, Path::Lossless},
        {"aligned YCCK", "0022", 12, 96, 80, with([](JpegSettings &s) { s.model = Model::Ycck; }),
         none, Path::Lossless},
        {"CMYK with a strip no tile covers", "0023", 12, 96, 80,
         with([](JpegSettings &s) { s.model = Model::Cmyk; }), narrowThirdColumn(64), Path::Pixels},
        {"fifteen tiles", "0005", 15, 96, 80, standard, none, Path::Lossless},
        {"eighteen tiles", "0006", 18, 96, 80, standard, none, Path::Lossless},
        {"progressive tiles", "0007", 12, 96, 80,
         with([](JpegSettings &s) { s.progressive = true; }), none, Path::Lossless},
        {"restart markers", "0008", 12, 96, 80, with([](JpegSettings &s) { s.restartRows = 1; }),
         none, Path::Lossless},
        {"last row shorter: the page ends inside an MCU", "0009", 12, 96, 80, standard,
         [](int index, int &, int &height, JpegSettings &) {
             // Only the last row is shorter, so the unaligned edge is the page's bottom.
             if (index >= 9)
                 height = 70;
         },
         Path::Lossless},
        {"a later tile covers the part MCU an earlier one ends in", "0010", 12, 96, 80, standard,
         [](int index, int &width, int &, JpegSettings &) {
             // Tile 4 ends at 96 + 104 = 200, inside the MCU starting at 192, but tile 5 at x 192
             // is drawn over that part.
             if (index == 4)
                 width = 104;
         },
         Path::Lossless},
        {"narrower third column ending on an MCU: the grey strip is flat blocks", "0011", 12, 96,
         80, standard, narrowThirdColumn(64), Path::Lossless},
        {"narrower third column ending inside an MCU", "0012", 12, 96, 80, standard,
         narrowThirdColumn(72), Path::Pixels},
        {"narrower third column at a quality whose flat blocks cannot make the grey", "0013", 12,
         96, 80, with([](JpegSettings &s) { s.quality = 40; }), narrowThirdColumn(64),
         Path::Pixels},
        {"unaligned widths", "0014", 12, 100, 80, standard, none, Path::Pixels},
        {"unaligned heights", "0015", 12, 96, 84, standard, none, Path::Pixels},
        {"one tile at another quality", "0016", 12, 96, 80, standard,
         [](int index, int &, int &, JpegSettings &settings) {
             // Quality 86 gives tile 5 quantisation tables that differ from the other tiles'.
             if (index == 5)
                 settings.quality = 86;
         },
         Path::Pixels},
        {"greyscale and colour tiles mixed", "0017", 12, 96, 80, standard,
         [](int index, int &, int &, JpegSettings &settings) {
             if (index == 4)
                 settings.model = Model::Grey;
         },
         Path::Pixels},
        {"4:2:0 and 4:4:4 tiles mixed", "0018", 12, 96, 80, standard,
         [](int index, int &, int &, JpegSettings &settings) {
             if (index == 4)
                 settings.hSampling = settings.vSampling = 1;
         },
         Path::Pixels},
        {"a CMYK tile among colour tiles", "0019", 12, 96, 80, standard,
         [](int index, int &, int &, JpegSettings &settings) {
             if (index == 7)
                 settings.model = Model::Cmyk;
         },
         Path::Pixels},
        {"a YCCK tile among colour tiles", "0020", 12, 96, 80, standard,
         [](int index, int &, int &, JpegSettings &settings) {
             if (index == 2)
                 settings.model = Model::Ycck;
         },
         Path::Pixels},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Only the tiles the layout uses are written and checked.
        const int count = PageStitcher::rowsFor(row.tilesPerPage) * 3;
        std::vector<std::string> tiles;
        // Total size of the tiles; a joined sequential page must not exceed it.
        std::size_t tileBytes = 0;
        for (int i = 0; i < count; ++i) {
            int width = row.width;
            int height = row.height;
            JpegSettings settings = row.settings;
            row.vary(i, width, height, settings);
            tiles.push_back(texturedJpeg(width, height, i, settings));
            tileBytes += tiles.back().size();
            WriteFileAtomically(tile(row.page, i), tiles.back());
        }

        ASSERT_TRUE(stitcher.AssemblePage(base(row.page), row.tilesPerPage));
        EXPECT_EQ(stitcher.lastPath(), row.path);

        const std::string pageBytes = ReadWholeFile(base(row.page) + ".jpg");
        const DecodedJpeg page = decodeJpegBytes(pageBytes, "page " + std::string(row.page));
        const std::vector<Placed> placed = placeTiles(tiles);
        const DecodedJpeg expected = referencePage(tiles, placed, page.width, page.height);
        const std::vector<bool> mask = awayFromTileEdges(placed, page.width, page.height, 2);
        // PSNR over the masked pixels: 60 or more counts as the tiles' own pixels, 30 up to 60 as
        // a page encoded again.
        const double quality = psnr(page, expected, mask);
        if (row.path == Path::Lossless) {
            EXPECT_GE(quality, 60.0);
            if (!row.settings.progressive) {
                // Progressive tiles are exempt from the size bound.
                EXPECT_LE(pageBytes.size(), tileBytes) << "tiles " << tileBytes;
            }
        } else {
            // Encoded once more: close to the tiles, and visibly not the same.
            EXPECT_GE(quality, 30.0);
            EXPECT_LT(quality, 60.0);
        }
        expectTilesGone(row.page, count);
        if (row.path != Path::Lossless)
            continue;

        // CMYK means inverted values only with Adobe's marker, which the tiles have.
        if (row.settings.model == Model::Cmyk || row.settings.model == Model::Ycck) {
            // The APP14 marker must be present on the joined page.
            EXPECT_NE(pageBytes.find("\xFF\xEE"), std::string::npos) << "no Adobe marker";
        }

        // Block for block the tiles' own coefficients, with their quantisation tables,
        // wherever no later tile covers a tile.
        const JpegCoefficients joined = readCoefficients(pageBytes, "the page");
        for (int i = 0; i < count; ++i) {
            const Placed &p = placed[i];
            // A tile counts as covered when any later tile's rectangle overlaps it on both axes;
            // its blocks may be overwritten on the page, so it is skipped.
            bool covered = false;
            for (int j = i + 1; j < count; ++j) {
                const Placed &q = placed[j];
                covered = covered
                          || (p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height
                              && q.y < p.y + p.height);
            }
            if (covered)
                continue;
            const JpegCoefficients own = readCoefficients(tiles[i], "tile " + std::to_string(i));
            ASSERT_EQ(own.components.size(), joined.components.size());
            int differing = 0;
            for (std::size_t c = 0; c < own.components.size(); ++c) {
                const auto &from = own.components[c];
                const auto &to = joined.components[c];
                EXPECT_EQ(from.quant, to.quant) << "tile " << i << " component " << c;
                // The tile's block offset on the page is the number of MCUs to its left times the
                // component's blocks per MCU; for example, a 4:2:0 tile at x 96 is 6 MCUs in, so
                // its luma blocks start at 12 and its chroma blocks at 6.
                const int offsetX = p.x / own.mcuWidth * from.hSampling;
                const int offsetY = p.y / own.mcuHeight * from.vSampling;
                for (int by = 0; by < from.heightInBlocks; ++by)
                    for (int bx = 0; bx < from.widthInBlocks; ++bx)
                        differing += from.block(bx, by) != to.block(bx + offsetX, by + offsetY);
            }
            EXPECT_EQ(differing, 0) << "blocks of tile " << i << " that differ on the page";
        }
    }
}

// Pixels no tile covers are the background grey on both paths; on the joined page they
// are flat blocks that decode to exactly that grey.
TEST_F(StitcherTest, BackgroundStripIsTheGreyOnBothPaths)
{
    struct Row
    {
        const char *name;
        const char *page;
        int narrow;
        PageStitcher::PagePath path;
        int tolerance;
    };
    const Row rows[] = {
        {"joined", "0001", 64, PageStitcher::PagePath::Lossless, 0},
        {"decoded and encoded again", "0002", 72, PageStitcher::PagePath::Pixels, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The third column is narrowed from row 2 on; row 1 stays 96 wide, so the page is 288
        // wide.
        for (int i = 0; i < 12; ++i)
            WriteFileAtomically(tile(row.page, i),
                                texturedJpeg(i % 3 == 2 && i > 2 ? row.narrow : 96, 80, i));
        ASSERT_TRUE(stitcher.AssemblePage(base(row.page), 12));
        EXPECT_EQ(stitcher.lastPath(), row.path);
        const DecodedJpeg page = decodeJpeg(base(row.page) + ".jpg");
        ASSERT_EQ(page.width, 288);
        // Re-encoding rings up to the end of the 16-pixel chroma block the tile ends in.
        const int tileEnd = 192 + row.narrow;
        // Joined (narrow 64): the strip starts at 256 and is checked from 258 with tolerance 0.
        // Pixels (narrow 72): 264 rounds up to 272, so the check starts at 274 with tolerance 3.
        const int from = (row.path == PageStitcher::PagePath::Lossless ? tileEnd : (tileEnd + 15) / 16 * 16) + 2;
        int wrong = 0;
        // Starts at y 82, past the first row (80 high) plus the 2-pixel blend, because the first
        // row's third column is full width.
        for (int y = 82; y < page.height; ++y)
            for (int x = from; x < page.width; ++x)
                wrong += !nearColour(page.pixel(x, y), Background, row.tolerance);
        EXPECT_EQ(wrong, 0) << "pixels of the strip that are not the background grey";
    }
}

// CMYK and YCCK tiles show in the colours browsers give them: the stored values are
// inverted, so R, G, B are C, M, Y times K / 255.
TEST_F(StitcherTest, StitchesCmykTilesAsBrowsersShowThem)
{
    struct Row
    {
        const char *name;
        std::array<std::uint8_t, 4> stored;
        bool ycck;
        Rgb shown;
    };
    // Worked values: 200 * 128 / 255 ≈ 100, 100 * 128 / 255 ≈ 50 and 50 * 128 / 255 ≈ 25; the YCCK
    // row gives 240 * 192 / 255 ≈ 181, 160 * 192 / 255 ≈ 120 and 80 * 192 / 255 ≈ 60.
    const Row rows[] = {
        {"CMYK without black", {200, 100, 50, 255}, false, {200, 100, 50}},
        {"CMYK with black", {200, 100, 50, 128}, false, {100, 50, 25}},
        {"YCCK with black", {240, 160, 80, 192}, true, {181, 120, 60}},
    };
    int page = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh page name for each row, counting up from 1.
        const std::string name = PageName(page++);
        // Tile (2,2) in CMYK, the others ordinary colour tiles.
        writeTiles(name, 12, 48, 32);
        WriteFileAtomically(tile(name, 4), solidCmykJpeg(48, 32, row.stored, row.ycck));

        ASSERT_TRUE(stitcher.AssemblePage(base(name), 12));
        // One CMYK or YCCK tile among colour tiles sends the page through pixels.
        EXPECT_EQ(stitcher.lastPath(), PageStitcher::PagePath::Pixels);
        const DecodedJpeg decoded = decodeJpeg(base(name) + ".jpg");
        // Centre of tile 4, in column 2 and row 2 of 48x32 tiles.
        const Rgb actual = decoded.pixel(48 + 24, 32 + 16);
        EXPECT_TRUE(nearColour(actual, row.shown, 4))
            << "expected " << describe(row.shown) << ", got " << describe(actual);
        // Centre of tile 0, to check that the ordinary tiles keep their colour.
        EXPECT_TRUE(nearColour(decoded.pixel(24, 16), tileColour(0), Tolerance));
        expectTilesGone(name, 12);
    }
}

// A damaged tile fails the joined page as it fails the decoded one: no page image, the
// tiles removed so that they are fetched again.
TEST_F(StitcherTest, DamagedTileFailsAJoinablePage)
{
    struct Row
    {
        const char *name;
        const char *page;
        JpegSettings settings;
    };
    JpegSettings progressive;
    progressive.progressive = true;
    const Row rows[] = {
        {"sequential tile cut short", "0001", {}},
        {"progressive tile cut short", "0002", progressive},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (int i = 0; i < 12; ++i) {
            std::string bytes = texturedJpeg(96, 80, i, row.settings);
            // Tile 7, named _3_2.jpg in the expected message, loses its last third.
            if (i == 7)
                bytes.resize(bytes.size() * 2 / 3);
            WriteFileAtomically(tile(row.page, i), bytes);
        }
        try {
            stitcher.AssemblePage(base(row.page), 12);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            const std::string expected = std::string("while stitching page ") + row.page + ": tile "
                                         + row.page + "_3_2.jpg is not a readable JPEG (";
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
        // After a failure lastPath reports None rather than the path of an earlier page.
        EXPECT_EQ(stitcher.lastPath(), PageStitcher::PagePath::None);
        EXPECT_FALSE(exists(base(row.page) + ".jpg"));
        expectTilesGone(row.page, 12);
    }
}

// The stitcher keeps its codec handles from page to page: a tile whose header the codec
// gave up on must not spoil the pages after it.
TEST_F(StitcherTest, ADamagedTileDoesNotSpoilLaterPages)
{
    const std::string good = texturedJpeg(96, 80, 1);
    const std::size_t scan = good.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    std::string twoStarts = good;
    // Inserts a second start-of-image marker right after the first.
    twoStarts.insert(2, "\xFF\xD8");
    struct Row
    {
        const char *name;
        std::string damaged;
        int goodWidth; // of the next page's tiles: 96 joins them, 100 decodes them
    };
    const Row rows[] = {
        {"not a JPEG, then an aligned page", "GIF89a, or anything else", 96},
        {"not a JPEG, then an unaligned page", "GIF89a, or anything else", 100},
        {"two start markers, then an aligned page", twoStarts, 96},
        {"two start markers, then an unaligned page", twoStarts, 100},
        {"cut in the headers, then an unaligned page", good.substr(0, scan / 2), 100},
    };
    int page = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string damagedPage = PageName(page++);
        const std::string goodPage = PageName(page++);
        for (int i = 0; i < 12; ++i)
            WriteFileAtomically(tile(damagedPage, i), i == 5 ? row.damaged : texturedJpeg(96, 80, i));
        // Any Error will do; this page only leaves the stitcher in the state that the next page
        // must survive.
        EXPECT_THROW(stitcher.AssemblePage(base(damagedPage), 12), Error);

        // The good page follows at once with the same stitcher: width 96 takes the joined path,
        // and width 100 the pixel path.
        for (int i = 0; i < 12; ++i)
            WriteFileAtomically(tile(goodPage, i), texturedJpeg(row.goodWidth, 80, i));
        try {
            EXPECT_TRUE(stitcher.AssemblePage(base(goodPage), 12));
        } catch (const Error &e) {
            ADD_FAILURE() << e.what();
        }
        // The good page must exist and must not be empty.
        EXPECT_GT(GetFileSize(base(goodPage) + ".jpg"), 0);
    }
}

} // namespace
