// Books of finished pages: the CBZ and the PDF hold every page image byte for byte, in
// page order, and are written whole or not at all.

#include "core/book.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <turbojpeg.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "core/atomicfile.h"
#include "core/cbzwriter.h"
#include "core/naming.h"
#include "core/pdfwriter.h"
#include "support/command.h"
#include "support/jpegfixture.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// A JPEG of one colour in the given pixel format (TJPF_GRAY, TJPF_RGB or TJPF_CMYK).
std::string jpegOf(int width, int height, int format)
{
    const int channels = tjPixelSize[format];
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels, 90);
    tjhandle handle = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int sampling = format == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420;
    if (tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size, sampling, 90, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(handle));
    std::string data(reinterpret_cast<char *>(out), size);
    tjFree(out);
    tjDestroy(handle);
    return data;
}

// Pages 3 to 5 of an issue folder: colour, grey and CMYK, of different sizes.
class BookFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saveDir = dir.path() + "/样刊 2011";
        fs::create_directory(saveDir);
        const std::string images[] = {jpegOf(120, 160, TJPF_RGB), jpegOf(64, 48, TJPF_GRAY),
                                      jpegOf(40, 56, TJPF_CMYK)};
        for (int i = 0; i < 3; ++i) {
            WriteFileAtomically(PageImage(saveDir, 3 + i), images[i]);
            bytes.push_back(images[i]);
        }
    }

    TempDir dir;
    std::string saveDir;
    std::vector<std::string> bytes;
    const std::string title = "样刊 2011 <春> & \"夏\"";
};

// Runs of blanks as one: pdfinfo aligns its columns.
std::string collapseBlanks(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out += c;
    }
    return out;
}

std::vector<std::string> folderEntries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(BookFixture, CollectBookReadsEveryPageHeaderAndRefusesAGap)
{
    const Book book = CollectBook(title, saveDir, 3, 5);
    ASSERT_EQ(book.pages.size(), 3u);
    EXPECT_EQ(book.pages[0].entryName, "0003.jpg");
    EXPECT_EQ(book.pages[0].width, 120);
    EXPECT_EQ(book.pages[0].height, 160);
    EXPECT_EQ(book.pages[0].colour, JpegColour::Rgb);
    EXPECT_EQ(book.pages[1].colour, JpegColour::Grey);
    EXPECT_EQ(book.pages[2].colour, JpegColour::Cmyk);
    EXPECT_EQ(book.pages[2].bytes, bytes[2].size());

    // Page 6 is missing, and an empty page 4 counts as missing too.
    try {
        CollectBook(title, saveDir, 3, 6);
        ADD_FAILURE() << "no error for a missing page";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("page 6"), std::string::npos) << e.what();
    }
    std::ofstream(PageImage(saveDir, 4), std::ios::trunc).close();
    EXPECT_THROW(CollectBook(title, saveDir, 3, 5), Error);
    EXPECT_THROW(CollectBook(title, saveDir, 5, 4), Error);
}

TEST(BookPath, BesideTheIssueFolderOrInsideANamelessOne)
{
    EXPECT_EQ(BookPath("/out/样刊", ".cbz"), "/out/样刊.cbz");
    EXPECT_EQ(BookPath("/out/", ".pdf"), "/out/issue.pdf");
}

TEST_F(BookFixture, CbzHoldsThePagesStoredInOrderAndAMatchingComicInfo)
{
    const Book book = CollectBook(title, saveDir, 3, 5);
    const std::string path = BookPath(saveDir, ".cbz");
    WriteCbz(path, book);

    int error = 0;
    std::unique_ptr<zip_t, void (*)(zip_t *)> archive(zip_open(path.c_str(), ZIP_RDONLY, &error),
                                                      [](zip_t *z) { zip_discard(z); });
    ASSERT_TRUE(archive) << "libzip error " << error;
    ASSERT_EQ(zip_get_num_entries(archive.get(), 0), 4);
    const char *names[] = {"0003.jpg", "0004.jpg", "0005.jpg", "ComicInfo.xml"};
    std::string comicInfo;
    for (zip_int64_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat), 0);
        EXPECT_STREQ(stat.name, names[i]);
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
        std::string data(stat.size, '\0');
        zip_file_t *file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(zip_fread(file, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
        zip_fclose(file);
        if (i < 3)
            EXPECT_EQ(data, bytes[static_cast<std::size_t>(i)]) << "not byte-identical";
        else
            comicInfo = data;
    }

    // Well-formed, and what it says matches the pages.
    const std::string xmlFile = dir.file("ComicInfo.xml");
    WriteFileAtomically(xmlFile, comicInfo);
    const CommandResult lint = runCommand({"xmllint", "--noout", xmlFile});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_NE(comicInfo.find("<Title>样刊 2011 &lt;春&gt; &amp; &quot;夏&quot;</Title>"), std::string::npos)
        << comicInfo;
    EXPECT_NE(comicInfo.find("<PageCount>3</PageCount>"), std::string::npos);
    EXPECT_NE(comicInfo.find("<Page Image=\"0\" Type=\"FrontCover\" ImageSize=\""
                             + std::to_string(bytes[0].size())
                             + "\" ImageWidth=\"120\" ImageHeight=\"160\" />"),
              std::string::npos)
        << comicInfo;
    EXPECT_NE(comicInfo.find("<Page Image=\"1\" ImageSize=\"" + std::to_string(bytes[1].size())
                             + "\" ImageWidth=\"64\" ImageHeight=\"48\" />"),
              std::string::npos);
    EXPECT_NE(comicInfo.find("<Page Image=\"2\" ImageSize=\"" + std::to_string(bytes[2].size())
                             + "\" ImageWidth=\"40\" ImageHeight=\"56\" />"),
              std::string::npos);
}

TEST_F(BookFixture, PdfPassesQpdfCheckAndEmbedsEveryImageUnchanged)
{
    const Book book = CollectBook(title, saveDir, 3, 5);
    const std::string path = BookPath(saveDir, ".pdf");
    WritePdf(path, book);

    const CommandResult check = runCommand({"qpdf", "--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
    const CommandResult pages = runCommand({"qpdf", "--show-npages", path});
    EXPECT_EQ(pages.output, "3\n");

    // One page per image, as large as the image, and the title.
    const std::string info = collapseBlanks(runCommand({"pdfinfo", "-f", "1", "-l", "3", path}).output);
    EXPECT_NE(info.find("Title: " + title + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 1 size: 120 x 160 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 2 size: 64 x 48 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 3 size: 40 x 56 pts"), std::string::npos) << info;

    // pdfimages -all writes DCT streams out as they are stored.
    const std::string images = dir.path() + "/images";
    fs::create_directory(images);
    const CommandResult extract = runCommand({"pdfimages", "-all", path, images + "/im"});
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string file = images + "/im-00" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(ReadWholeFile(file), bytes[static_cast<std::size_t>(i)]) << "not byte-identical";
    }
    EXPECT_EQ(folderEntries(images).size(), 3u);
}

TEST_F(BookFixture, ABookIsWrittenWholeOrNotAtAll)
{
    const Book book = CollectBook(title, saveDir, 3, 5);
    struct Writer
    {
        const char *extension;
        void (*write)(const std::string &, const Book &, const std::atomic_bool *);
    };
    const Writer writers[] = {{".cbz", &WriteCbz}, {".pdf", &WritePdf}};
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.extension);
        const std::string path = BookPath(saveDir, writer.extension);
        WriteFileAtomically(path, "an earlier book");

        // Stopped: the earlier book stays, no temporary file is left.
        std::atomic_bool stop{true};
        EXPECT_THROW(writer.write(path, book, &stop), PackingStopped);
        EXPECT_EQ(ReadWholeFile(path), "an earlier book");

        // A page image gone meanwhile: an error, and again nothing changes.
        Book broken = book;
        broken.pages[1].file = saveDir + "/gone.jpg";
        EXPECT_THROW(writer.write(path, broken, nullptr), Error);
        EXPECT_EQ(ReadWholeFile(path), "an earlier book");

        EXPECT_EQ(folderEntries(dir.path()).size(), 2u)
            << ::testing::PrintToString(folderEntries(dir.path()));
        fs::remove(path);
    }
}

} // namespace

TEST(ComicInfo, TitleHoldsOnlyWhatXml10Allows)
{
    struct Row
    {
        const char *name;
        std::string title;
        std::string element;
    };
    const Row rows[] = {
        {"controls left out, tab and line ends kept", std::string("a\x1b[2J\x07\tb\r\n\x00z", 12),
         "<Title>a[2J\tb\r\nz</Title>"},
        {"bytes that are not UTF-8", "a\xff" "b\xe2\x80", "<Title>a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd</Title>"},
        {"the two non-characters", "a\xef\xbf\xbe\xef\xbf\xbf" "b", "<Title>ab</Title>"},
        {"the highest allowed ones stay", "\xef\xbf\xbd\xf4\x8f\xbf\xbf", "<Title>\xef\xbf\xbd\xf4\x8f\xbf\xbf</Title>"},
    };
    TempDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Book book;
        book.title = row.title;
        const std::string xml = ComicInfoXml(book);
        EXPECT_NE(xml.find(row.element), std::string::npos) << xml;
        const std::string file = dir.file("ComicInfo.xml");
        WriteFileAtomically(file, xml);
        const CommandResult lint = runCommand({"xmllint", "--noout", file});
        EXPECT_EQ(lint.exitCode, 0) << lint.output;
    }
}
