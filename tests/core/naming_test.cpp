/*
 * Tests the names built for pages, tiles and page images, and the row-major table of tile
 * suffixes. They also cover folder names trimmed so every book and temporary name still fits on
 * disk, GetFileSize on each kind of entry, and the strict parsing of StrToInt. Each table test
 * runs its rows under SCOPED_TRACE, so a failure names the row that broke.
 */
#include "core/naming.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/atomicfile.h"
#include "core/error.h"
#include "support/tempdir.h"

using namespace velmora;

// Page names are padded to four digits, wider numbers are kept as they stand, and negatives become
// "-0005". The expected URL folders are the page name's third and fourth characters: "0037" gives
// 3/7, "12345" gives 3/4. Tile 17 maps to row 6, column 3, since 17/3 = 5 and 17%3 = 2.
TEST(Naming, PageTileAndImageNames)
{
    struct Row
    {
        int page;
        int tile;
        const char *pageName;
        const char *urlTail;
        const char *fileTail;
    };
    const Row rows[] = {
        {1, 0, "0001", "900/0/1/0001_1_1.jpg", "/0001_1_1.jpg"},
        {0, 0, "0000", "900/0/0/0000_1_1.jpg", "/0000_1_1.jpg"},
        {9999, 17, "9999", "900/9/9/9999_6_3.jpg", "/9999_6_3.jpg"},
        {10000, 0, "10000", "900/0/0/10000_1_1.jpg", "/10000_1_1.jpg"},
        {-5, 0, "-0005", "900/0/0/-0005_1_1.jpg", "/-0005_1_1.jpg"},
        {37, 4, "0037", "900/3/7/0037_2_2.jpg", "/0037_2_2.jpg"},
        {12345, 0, "12345", "900/3/4/12345_1_1.jpg", "/12345_1_1.jpg"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("page " + std::to_string(row.page) + " tile " + std::to_string(row.tile));
        EXPECT_EQ(PageName(row.page), row.pageName);
        EXPECT_EQ(TileUrl("http://pic/b/", row.page, row.tile), std::string("http://pic/b/") + row.urlTail);
        EXPECT_EQ(TileFile("/save", row.page, row.tile), std::string("/save") + row.fileTail);
        EXPECT_EQ(PageBase("/save", row.page), std::string("/save/") + row.pageName);
        EXPECT_EQ(PageImage("/save", row.page), std::string("/save/") + row.pageName + ".jpg");
    }
}

// The table holds 18 entries, six rows of three columns, at index (r-1)*3+(c-1). Tile 18 is one
// past its end and -1 is before its start, so both must throw out_of_range.
TEST(Naming, SuffixTableIsRowMajor)
{
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(TileSuffixes[(r - 1) * 3 + (c - 1)],
                      "_" + std::to_string(r) + "_" + std::to_string(c) + ".jpg");
    EXPECT_THROW(TileFile("/s", 1, 18), std::out_of_range);
    EXPECT_THROW(TileUrl("b/", 1, -1), std::out_of_range);
}

namespace {

std::string repeat(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

// Folder names leave room for every name the program makes from them: each book, its
// temporary names and the ZIP library's temporary name after them, all made here on disk.
// Names that fit do not change.
TEST(Naming, IssueFolderNamesLeaveRoomForEveryBookAndTemporaryName)
{
    const std::string han = "東"; // three bytes
    const std::string emoji = "\xF0\x9F\x93\x96"; // four bytes
    struct Row
    {
        std::string title, folder;
    };
    // The rows bear out a 227-byte limit. Cutting 228 'a's gives 227. "a" plus 76 three-byte
    // characters is 229 bytes, and the character cut in half goes whole, leaving 226. Blanks left
    // at the end of the cut are dropped. Names of only "." or ".." become empty. A leading dot
    // that would give the temporary files' ".velmora-XXXXXX." shape becomes "_".
    const Row rows[] = {
        {"样刊周报2011_05_-春季-夏季 -", "样刊周报2011_05_-春季-夏季 -"},
        {std::string(227, 'a'), std::string(227, 'a')},
        {std::string(228, 'a'), std::string(227, 'a')},
        {std::string(255, 'a'), std::string(227, 'a')},
        {repeat(han, 75), repeat(han, 75)},                   // 225 bytes
        {repeat(han, 80) + " -", repeat(han, 75)},            // 242 bytes
        {repeat(han, 85), repeat(han, 75)},
        {"a" + repeat(han, 76), "a" + repeat(han, 75)},      // the cut falls inside a character
        {"ab" + repeat(han, 75), "ab" + repeat(han, 75)},    // 227 bytes
        {std::string(223, 'a') + emoji, std::string(223, 'a') + emoji},
        {std::string(224, 'a') + emoji, std::string(224, 'a')},
        {std::string(226, 'a') + " b", std::string(226, 'a')}, // no blank at the end
        {".", ""},
        {"..", ""},
        {"...", "..."},
        {".velmora", ".velmora"},
        {".velmora-AbC123.x", "_velmora-AbC123.x"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        const std::string folder = IssueFolderName(row.title);
        EXPECT_EQ(folder, row.folder);
        EXPECT_LE(folder.size(), MaxIssueFolderNameBytes);
        // An empty name would be the directory itself, and an all-dot name is only checked as
        // text.
        if (folder.empty() || folder.find_first_not_of('.') == std::string::npos)
            continue;

        TempDir dir;
        ASSERT_TRUE(std::filesystem::create_directory(dir.file(folder)));
        AtomicFile page(dir.file(folder) + "/0001.jpg");
        page.commit();
        for (const std::string suffix : {".cbz", ".pdf", ".epub"}) {
            SCOPED_TRACE(suffix);
            ASSERT_LE(suffix.size(), LongestBookSuffix);
            PendingFile book(dir.file(folder + suffix));
            // What the ZIP library makes beside the file it is given.
            std::string zipTemporary = book.path() + ".XXXXXX";
            // mkstemp fills in the six X's and creates the file, which proves the longest name the
            // ZIP library makes fits on this file system. Renaming it over the pending path and
            // committing then mirrors how a real book is finished.
            const int fd = ::mkstemp(zipTemporary.data());
            ASSERT_GE(fd, 0) << std::strerror(errno);
            ::close(fd);
            ASSERT_EQ(::rename(zipTemporary.c_str(), book.path().c_str()), 0);
            book.commit();
            EXPECT_TRUE(std::filesystem::exists(dir.file(folder + suffix)));
        }
    }
}

// Missing entries give -1, as do a 300-byte name, a path of 5000 bytes and an empty path. A folder
// counts as 0, like an empty file.
TEST(GetFileSize, EntriesOfEveryKind)
{
    TempDir dir;
    const std::string empty = dir.file("empty.jpg");
    std::ofstream(empty).close();
    const std::string hidden = dir.file(".hidden");
    std::ofstream(hidden) << "12345";
    std::filesystem::create_directory(dir.file("folder"));

    EXPECT_EQ(GetFileSize(dir.file("missing.jpg")), -1);
    EXPECT_EQ(GetFileSize(empty), 0);
    EXPECT_EQ(GetFileSize(hidden), 5);
    EXPECT_EQ(GetFileSize(dir.file("folder")), 0);
    EXPECT_EQ(GetFileSize(dir.file(std::string(300, 'x'))), -1);
    EXPECT_EQ(GetFileSize(dir.path() + "/" + std::string(5000, 'y') + "/a"), -1);
    EXPECT_EQ(GetFileSize(""), -1);
}

// A leading blank and a single sign are accepted, but a trailing blank, any text after the digits,
// or a value outside int's range is refused. The error message quotes the input exactly.
TEST(StrToInt, StrictWholeNumbers)
{
    struct Row
    {
        const char *text;
        bool ok;
        int value;
    };
    const Row rows[] = {
        {"1", true, 1},       {"5", true, 5},          {" 3", true, 3},
        {"+4", true, 4},      {"-7", true, -7},        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"3 ", false, 0},     {"", false, 0},          {"+", false, 0},
        {"abc", false, 0},    {"2147483648", false, 0}, {"-2147483649", false, 0},
        {"99999999999999999999", false, 0}, {"1x", false, 0}, {"+-1", false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("'") + row.text + "'");
        if (row.ok) {
            EXPECT_EQ(StrToInt(row.text), row.value);
        } else {
            try {
                StrToInt(row.text);
                ADD_FAILURE() << "accepted";
            } catch (const ConversionError &e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string("'") + row.text + "' is not a valid integer value");
            }
        }
    }
}
