// Books of finished pages: the CBZ and the PDF hold every page image byte for byte, in
// page order, and are written whole or not at all.

#include "core/book.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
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
#include "core/epubwriter.h"
#include "core/issueseries.h"
#include "core/naming.h"
#include "core/pdfwriter.h"
#include "support/command.h"
#include "support/jpegfixture.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// A JPEG of one colour in the given pixel format (TJPF_GRAY, TJPF_RGB or TJPF_CMYK).
std::string jpegOf(int width, int height, int format)
{
    // tjPixelSize gives the bytes per pixel of each format: 1 for grey, 3 for RGB, 4 for CMYK.
    // Every byte is 90, so the image is one flat colour.
    const int channels = tjPixelSize[format];
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels, 90);
    tjhandle handle = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // Grey images take TJSAMP_GRAY because they have no chroma to subsample; RGB and CMYK use
    // 4:2:0.
    const int sampling = format == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420;
    // A pitch of 0 lets TurboJPEG take width times channels as the row length. The quality is 90.
    if (tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size, sampling, 90, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(handle));
    // The encoded bytes are copied into the string before tjFree, because the output buffer
    // belongs to TurboJPEG.
    std::string data(reinterpret_cast<char *>(out), size);
    tjFree(out);
    tjDestroy(handle);
    return data;
}

using ZipReader = std::unique_ptr<zip_t, void (*)(zip_t *)>;

// Opened read-only. The deleter discards the archive, so nothing is ever written back. A failed
// open gives an empty pointer, and the libzip error code is dropped.
ZipReader openZip(const std::string &path)
{
    int error = 0;
    return ZipReader(zip_open(path.c_str(), ZIP_RDONLY, &error), [](zip_t *z) {
        if (z)
            zip_discard(z);
    });
}

// The entries of a ZIP in their order, with their stored bytes.
struct ZipEntry
{
    std::string name;
    std::uint16_t method = 0;
    time_t mtime = 0;
    std::string data;
};

// Returns an empty vector when the file does not open as a ZIP. The entries come in index order,
// that is, in the order they are stored.
std::vector<ZipEntry> zipEntries(const std::string &path)
{
    std::vector<ZipEntry> entries;
    ZipReader archive = openZip(path);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
        // stat.size is the uncompressed size, so the buffer fits what zip_fread returns for the
        // entry.
        ZipEntry entry{stat.name, stat.comp_method, stat.mtime, std::string(stat.size, '\0')};
        zip_file_t *file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, entry.data.data(), entry.data.size());
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Pages 3 to 5 of an issue folder: colour, grey and CMYK, of different sizes.
class BookFixture : public ::testing::Test
{
protected:
    // The folder name holds Chinese text and a space, so every writer is tested with such a path.
    // bytes[i] is the image of page 3 + i and serves the byte-for-byte comparisons.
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
    // The title holds <, >, & and ", so the tests can check escaping in ComicInfo.xml and check
    // that pdfinfo reads the title back unchanged.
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

// Lists one level only, with names in directory order. The tests use only the count.
std::vector<std::string> folderEntries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(BookFixture, CollectBookReadsEveryPageHeaderAndRefusesAGap)
{
    // The page range 3 to 5 includes both ends, giving three pages.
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
    // Truncating page 4 to zero bytes must make it count as missing.
    std::ofstream(PageImage(saveDir, 4), std::ios::trunc).close();
    EXPECT_THROW(CollectBook(title, saveDir, 3, 5), Error);
    // A range whose first page comes after its last is refused as well.
    EXPECT_THROW(CollectBook(title, saveDir, 5, 4), Error);
}

TEST(BookPath, BesideTheIssueFolderOrInsideANamelessOne)
{
    // Without a trailing slash, the book is a sibling of the folder, named after it. With one, the
    // last name is empty, and "issue" plus the extension goes inside the folder.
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
    // Four entries: the three pages, then ComicInfo.xml last.
    ASSERT_EQ(zip_get_num_entries(archive.get(), 0), 4);
    const char *names[] = {"0003.jpg", "0004.jpg", "0005.jpg", "ComicInfo.xml"};
    std::string comicInfo;
    for (zip_int64_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat), 0);
        EXPECT_STREQ(stat.name, names[i]);
        // The pages are stored without compression, so each entry's bytes are the page files
        // themselves.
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
    // xmllint reads a file, so the extracted XML is written out first.
    WriteFileAtomically(xmlFile, comicInfo);
    const CommandResult lint = runCommand({"xmllint", "--noout", xmlFile});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_NE(comicInfo.find("<Title>样刊 2011 &lt;春&gt; &amp; &quot;夏&quot;</Title>"), std::string::npos)
        << comicInfo;
    EXPECT_NE(comicInfo.find("<PageCount>3</PageCount>"), std::string::npos);
    // Only the first page is typed FrontCover. Image counts from 0, while the entry names keep the
    // issue's page numbers 3 to 5.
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
    // A page's size in points equals its image's size in pixels: 120 by 160 pixels gives 120 x 160
    // pts.
    EXPECT_NE(info.find("Page 1 size: 120 x 160 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 2 size: 64 x 48 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 3 size: 40 x 56 pts"), std::string::npos) << info;

    // pdfimages -all writes DCT streams out as they are stored.
    const std::string images = dir.path() + "/images";
    fs::create_directory(images);
    // pdfimages names its files im-000, im-001 and so on. "im-00" + i below therefore holds only
    // for fewer than ten images.
    const CommandResult extract = runCommand({"pdfimages", "-all", path, images + "/im"});
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string file = images + "/im-00" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(ReadWholeFile(file), bytes[static_cast<std::size_t>(i)]) << "not byte-identical";
    }
    // Exactly three files: no image beyond the pages was embedded.
    EXPECT_EQ(folderEntries(images).size(), 3u);
}

TEST_F(BookFixture, ABookIsWrittenWholeOrNotAtAll)
{
    const Book book = CollectBook(title, saveDir, 3, 5);
    struct Writer
    {
        const char *extension;
        // The signature WriteCbz and WritePdf share; the third argument is the stop flag, and
        // nullptr means no stop flag.
        void (*write)(const std::string &, const Book &, const std::atomic_bool *);
    };
    const Writer writers[] = {{".cbz", &WriteCbz}, {".pdf", &WritePdf}};
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.extension);
        const std::string path = BookPath(saveDir, writer.extension);
        // An earlier book already stands at the target path, so a failed write that replaced or
        // removed it would show.
        WriteFileAtomically(path, "an earlier book");

        // Stopped: the earlier book stays, no temporary file is left.
        std::atomic_bool stop{true};
        EXPECT_THROW(writer.write(path, book, &stop), PackingStopped);
        EXPECT_EQ(ReadWholeFile(path), "an earlier book");

        // A page image gone meanwhile: an error, and again nothing changes.
        Book broken = book;
        // The second page's file does not exist, so reading it must fail during the write.
        broken.pages[1].file = saveDir + "/gone.jpg";
        EXPECT_THROW(writer.write(path, broken, nullptr), Error);
        EXPECT_EQ(ReadWholeFile(path), "an earlier book");

        // `dir` must hold only the issue folder and the earlier book; a leftover temporary file
        // next to the book would make a third entry.
        EXPECT_EQ(folderEntries(dir.path()).size(), 2u)
            << ::testing::PrintToString(folderEntries(dir.path()));
        // Removed so the next writer starts from the same state.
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
    // The explicit length 12 keeps the NUL byte in the first title. ESC, BEL and NUL are dropped,
    // while the printable "[2J" stays. In the second row, each invalid byte becomes one
    // replacement character: \xff gives one, and the cut-short \xe2\x80 gives two.
    const Row rows[] = {
        {"controls left out, tab and line ends kept", std::string("a\x1b[2J\x07\tb\r\n\x00z", 12),
         "<Title>a[2J\tb\r\nz</Title>"},
        {"bytes that are not UTF-8", "a\xff" "b\xe2\x80", "<Title>a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd</Title>"},
        {"the two non-characters", "a\xef\xbf\xbe\xef\xbf\xbf" "b", "<Title>ab</Title>"},
        {"the highest allowed ones stay", "\xef\xbf\xbd\xf4\x8f\xbf\xbf", "<Title>\xef\xbf\xbd\xf4\x8f\xbf\xbf</Title>"},
    };
    // One folder serves every row; each row overwrites the same ComicInfo.xml.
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

namespace {

// The folder comes from the VELMORA_CORE_TEST_DATA macro, which is joined to the literal at
// compile time.
const std::string ComicInfoSchema = VELMORA_CORE_TEST_DATA "/ComicInfo-2.0.xsd";

// The text between the first `before` in `text` and the next `after`.
std::string between(const std::string &text, const std::string &before, const std::string &after)
{
    const std::size_t start = text.find(before);
    if (start == std::string::npos)
        return "(no " + before + ")";
    const std::size_t end = text.find(after, start + before.size());
    return text.substr(start + before.size(), end - start - before.size());
}

} // namespace

TEST(ComicInfo, ValidatesAgainstTheSchemaWithAndWithoutASeries)
{
    struct Row
    {
        const char *title;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Each `present` text must appear whole, with its line breaks and two-space indents, so it
    // also fixes the order of the elements. The first title yields Series, Number 5 and Volume
    // 2011 but no Month. The monthly title yields Year then Month 5. The third has only a number,
    // 368. The last has no series, so Title leads straight to Web, with no <Manga> either.
    const Row rows[] = {
        {"样刊周报2011(05):春季-夏季",
         {"<Series>样刊周报</Series>\n  <Number>5</Number>\n  <Volume>2011</Volume>\n  <Year>2011</Year>\n"
          "  <Web>",
          "<Manga>No</Manga>"},
         {"<Month>"}},
        {"汽车之友 2011年5月", {"<Number>5</Number>", "<Year>2011</Year>\n  <Month>5</Month>"}, {}},
        {"故事会第368期", {"<Series>故事会</Series>\n  <Number>368</Number>\n  <Web>"},
         {"<Volume>", "<Year>", "<Month>"}},
        {"样刊周报 春季特刊", {"<Title>样刊周报 春季特刊</Title>\n  <Web>"},
         {"<Series>", "<Number>", "<Volume>", "<Year>", "<Month>", "<Manga>"}},
    };
    TempDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        Book book;
        book.title = row.title;
        // The series is taken from the title, as for a real issue.
        book.series = ParseIssueSeries(book.title);
        book.web = "http://127.0.0.1/magazine/reader_547882.html";
        BookPage page;
        page.width = 1200;
        page.height = 2112;
        page.bytes = 4096;
        // Two pages with made-up header values: ComicInfoXml works from these fields alone, since
        // the pages point at no file.
        book.pages = {page, page};
        const std::string xml = ComicInfoXml(book);
        for (const std::string &part : row.present)
            EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
        for (const std::string &part : row.absent)
            EXPECT_EQ(xml.find(part), std::string::npos) << part << "\n" << xml;
        const std::string file = dir.file("ComicInfo.xml");
        WriteFileAtomically(file, xml);
        // Unlike the well-formedness check above, this validates against the ComicInfo 2.0 schema.
        const CommandResult lint = runCommand({"xmllint", "--noout", "--schema", ComicInfoSchema, file});
        EXPECT_EQ(lint.exitCode, 0) << lint.output << xml;
    }
}

TEST_F(BookFixture, EpubIsFixedLayoutWithThePagesUnchangedAndPassesEpubcheck)
{
    Book book = CollectBook("样刊周报2011(05):春季 & 夏季", saveDir, 3, 5);
    book.series = ParseIssueSeries(book.title);
    book.identifier = "urn:uuid:0f5b6a4e-3c1d-5e8f-9a2b-1c3d4e5f6a7b";
    book.web = "http://127.0.0.1/magazine/reader_547882.html";
    // With a series whose title gives only year and number, the expected dcterms:modified below is
    // the start of 2011.
    book.time = BookTime(book.series, nullptr);
    const std::string path = BookPath(saveDir, ".epub");
    WriteEpub(path, book);

    // "mimetype" first, stored, without an extra field: its bytes stand at fixed places
    // at the start of the file, where readers look for them.
    const std::string raw = ReadWholeFile(path);
    // 58 bytes = the 30-byte local header + the 8-byte name + the 20 bytes of
    // "application/epub+zip".
    ASSERT_GT(raw.size(), 58u);
    EXPECT_EQ(raw.substr(0, 4), std::string("PK\x03\x04", 4));
    // Offset 8 holds the compression method, and 0 means stored.
    EXPECT_EQ(raw.substr(8, 2), std::string("\0\0", 2)) << "compressed";
    // Offset 26 holds the name length (8, little endian), and offset 28 the extra-field length,
    // which must be 0.
    EXPECT_EQ(raw.substr(26, 4), std::string("\x08\0\0\0", 4)) << "name length 8, no extra field";
    EXPECT_EQ(raw.substr(30, 28), "mimetypeapplication/epub+zip");

    const std::vector<ZipEntry> entries = zipEntries(path);
    std::map<std::string, std::string> files;
    for (const ZipEntry &entry : entries) {
        EXPECT_EQ(entry.method, ZIP_CM_STORE) << entry.name;
        files[entry.name] = entry.data;
    }
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "mimetype");
    // Four fixed entries (mimetype, container.xml, package.opf and nav.xhtml), plus one XHTML page
    // and one image for each of the three pages.
    EXPECT_EQ(entries.size(), 4u + 2u * 3u);
    EXPECT_NE(files["META-INF/container.xml"].find("full-path=\"OEBPS/package.opf\""), std::string::npos);

    const std::string opf = files["OEBPS/package.opf"];
    // Checked in the package: the & escaped in the title, the fixed layout, the series with its
    // Number 5 as the group position, page 3's image as the cover, and a left-to-right spine of
    // the page documents only.
    for (const std::string &part : {
             std::string("<dc:identifier id=\"book-id\">urn:uuid:0f5b6a4e-3c1d-5e8f-9a2b-1c3d4e5f6a7b</dc:identifier>"),
             std::string("<dc:title>样刊周报2011(05):春季 &amp; 夏季</dc:title>"),
             std::string("<dc:language>zh</dc:language>"),
             std::string("<meta property=\"dcterms:modified\">2011-01-01T00:00:00Z</meta>"),
             std::string("<meta property=\"rendition:layout\">pre-paginated</meta>"),
             std::string("<meta property=\"rendition:spread\">auto</meta>"),
             std::string("<meta property=\"belongs-to-collection\" id=\"series\">样刊周报</meta>"),
             std::string("<meta refines=\"#series\" property=\"collection-type\">series</meta>"),
             std::string("<meta refines=\"#series\" property=\"group-position\">5</meta>"),
             std::string("<meta name=\"cover\" content=\"image-0003\"/>"),
             std::string("href=\"images/0003.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\""),
             std::string("<spine page-progression-direction=\"ltr\">\n    <itemref idref=\"page-0003\"/>\n"
                         "    <itemref idref=\"page-0004\"/>\n    <itemref idref=\"page-0005\"/>\n  </spine>"),
         })
        EXPECT_NE(opf.find(part), std::string::npos) << part << "\n" << opf;
    // Counts every occurrence, so a second modified stamp would fail even if the first one
    // matched.
    std::size_t modified = 0;
    for (std::size_t at = opf.find("dcterms:modified"); at != std::string::npos;
         at = opf.find("dcterms:modified", at + 1))
        ++modified;
    EXPECT_EQ(modified, 1u);
    EXPECT_EQ(opf.find("<itemref idref=\"image-"), std::string::npos) << "an image in the spine";

    // One page per image holding only the image, its viewport the image's pixel size;
    // the images byte for byte.
    const int sizes[][2] = {{120, 160}, {64, 48}, {40, 56}};
    for (int i = 0; i < 3; ++i) {
        // "000" + the page number gives 0003 to 0005, which works only for single-digit pages.
        const std::string name = "000" + std::to_string(3 + i);
        SCOPED_TRACE(name);
        const std::string page = files["OEBPS/pages/" + name + ".xhtml"];
        EXPECT_EQ(between(page, "<meta name=\"viewport\" content=\"", "\""),
                  "width=" + std::to_string(sizes[i][0]) + ", height=" + std::to_string(sizes[i][1]));
        EXPECT_EQ(between(page, "<body>", "</body>"),
                  "<img src=\"../images/" + name + ".jpg\" alt=\"" + std::to_string(3 + i) + "\" width=\""
                      + std::to_string(sizes[i][0]) + "\" height=\"" + std::to_string(sizes[i][1]) + "\"/>");
        EXPECT_EQ(files["OEBPS/images/" + name + ".jpg"], bytes[static_cast<std::size_t>(i)]) << "not byte-identical";
    }

    // The navigation: a table of contents, the cover and a page list of the issue's page
    // numbers.
    const std::string nav = files["OEBPS/nav.xhtml"];
    EXPECT_NE(nav.find("<nav epub:type=\"toc\""), std::string::npos) << nav;
    EXPECT_NE(nav.find("<a epub:type=\"cover\" href=\"pages/0003.xhtml\">"), std::string::npos) << nav;
    // The page list is hidden, and its labels are the issue's page numbers 3 to 5, not positions 1
    // to 3.
    EXPECT_EQ(between(nav, "<nav epub:type=\"page-list\" id=\"page-list\" hidden=\"hidden\">\n<ol>\n", "</ol>"),
              "<li><a href=\"pages/0003.xhtml\">3</a></li>\n<li><a href=\"pages/0004.xhtml\">4</a></li>\n"
              "<li><a href=\"pages/0005.xhtml\">5</a></li>\n")
        << nav;

    // The reference checker: no error and no warning.
#ifdef VELMORA_EPUBCHECK_JAR
    // Java's run files (hsperfdata_<user>, which it keeps in /tmp whatever its temporary
    // folder) are switched off, and its temporary files go to the test's folder.
    const CommandResult check = runCommand({"java", "-XX:-UsePerfData", "-Djava.io.tmpdir=" + dir.path(), "-jar",
                                            VELMORA_EPUBCHECK_JAR, path});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("No errors or warnings detected."), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("ERROR"), std::string::npos) << check.output;
#else
    ADD_FAILURE() << "epubcheck is missing: install the Debian packages epubcheck and default-jre-headless "
                     "(scripts/setup test) and configure again";
#endif
}

TEST_F(BookFixture, TheSamePagesGiveTheSameBooksInAnyFolderAndTimeZone)
{
    // The same pages in a second issue folder, files of another day, packed in another
    // time zone.
    const std::string otherDir = dir.path() + "/elsewhere/样刊 2011";
    fs::create_directories(otherDir);
    for (int page = 3; page <= 5; ++page) {
        fs::copy_file(PageImage(saveDir, page), PageImage(otherDir, page));
        // The copies get file times 30 hours earlier, so a book that took any date from its page
        // files would differ.
        fs::last_write_time(PageImage(otherDir, page), fs::file_time_type::clock::now() - std::chrono::hours(30));
    }
    struct Writer
    {
        const char *extension;
        void (*write)(const std::string &, const Book &, const std::atomic_bool *);
    };
    const Writer writers[] = {{".cbz", &WriteCbz}, {".pdf", &WritePdf}, {".epub", &WriteEpub}};
    // Everything but the folder is the same, including the identifier and the time from the
    // title's series.
    auto bookOf = [&](const std::string &folder) {
        Book book = CollectBook("汽车之友 2011年5月", folder, 3, 5);
        book.series = ParseIssueSeries(book.title);
        book.identifier = "urn:uuid:0f5b6a4e-3c1d-5e8f-9a2b-1c3d4e5f6a7b";
        book.time = BookTime(book.series, nullptr);
        return book;
    };
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.extension);
        std::string first;
        {
            ScopedEnv zone("TZ", std::string("Asia/Shanghai"));
            // tzset makes the C library read TZ again; the call at the end does the same after
            // ScopedEnv has restored the variable.
            tzset();
            writer.write(BookPath(saveDir, writer.extension), bookOf(saveDir), nullptr);
            first = ReadWholeFile(BookPath(saveDir, writer.extension));
        }
        {
            ScopedEnv zone("TZ", std::string("America/Los_Angeles"));
            tzset();
            writer.write(BookPath(otherDir, writer.extension), bookOf(otherDir), nullptr);
        }
        tzset();
        // The two books, from different folders and time zones, must be equal byte for byte.
        EXPECT_TRUE(ReadWholeFile(BookPath(otherDir, writer.extension)) == first) << "the bytes differ";
    }

    // The ZIP entries carry the issue's month, whatever the time zone.
    for (const ZipEntry &entry : zipEntries(BookPath(saveDir, ".epub"))) {
        std::tm fields{};
        // Read back in the current time zone, every entry's time is 1 May 2011: the year and month
        // come from the title "汽车之友 2011年5月", and the day is the first.
        localtime_r(&entry.mtime, &fields);
        EXPECT_EQ(fields.tm_year + 1900, 2011) << entry.name;
        EXPECT_EQ(fields.tm_mon + 1, 5) << entry.name;
        EXPECT_EQ(fields.tm_mday, 1) << entry.name;
    }
    // And nothing in the PDF names a date.
    const std::string pdf = ReadWholeFile(BookPath(saveDir, ".pdf"));
    // No "Date" at all rules out creation and modification dates in the PDF.
    EXPECT_EQ(pdf.find("Date"), std::string::npos);
}
