/*
 * Packs a book as a comic book archive. ComicInfoXml builds the metadata text from the book's
 * title, optional series, web address and page sizes. WriteCbz streams each page image into a
 * StoredZip in page order, then adds that text as the last entry, and finishes with commit.
 */
#include "core/cbzwriter.h"

#include "core/storedzip.h"
#include "core/xmltext.h"

namespace velmora {

std::string ComicInfoXml(const Book &book)
{
    // The elements in the order the ComicInfo schema's sequence fixes.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<ComicInfo xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    xml += "  <Title>" + EscapeXml(book.title) + "</Title>\n";
    // Null when the book has no series, so each series-dependent element below only needs to test
    // this pointer.
    const IssueSeries *series = book.series ? &*book.series : nullptr;
    if (series) {
        xml += "  <Series>" + EscapeXml(series->series) + "</Series>\n";
        xml += "  <Number>" + std::to_string(series->number) + "</Number>\n";
        // Volume carries the same year value as Year, and both are left out when the year is zero
        // or negative.
        if (series->year > 0)
            xml += "  <Volume>" + std::to_string(series->year) + "</Volume>\n";
        if (series->year > 0)
            xml += "  <Year>" + std::to_string(series->year) + "</Year>\n";
        if (series->month > 0)
            xml += "  <Month>" + std::to_string(series->month) + "</Month>\n";
    }
    if (!book.web.empty())
        xml += "  <Web>" + EscapeXml(book.web) + "</Web>\n";
    // Counts every entry in book.pages, so it always equals the number of <Page> elements written
    // below.
    xml += "  <PageCount>" + std::to_string(book.pages.size()) + "</PageCount>\n";
    xml += "  <LanguageISO>zh</LanguageISO>\n";
    if (series)
        xml += "  <Manga>No</Manga>\n";
    xml += "  <Pages>\n";
    // Image is the zero-based position in book.pages, not the page's own number: a three-page book
    // gives Image 0, 1 and 2, and only Image 0 is marked FrontCover.
    for (std::size_t i = 0; i < book.pages.size(); ++i) {
        const BookPage &page = book.pages[i];
        xml += "    <Page Image=\"" + std::to_string(i) + "\"";
        if (i == 0)
            xml += " Type=\"FrontCover\"";
        xml += " ImageSize=\"" + std::to_string(page.bytes) + "\" ImageWidth=\""
               + std::to_string(page.width) + "\" ImageHeight=\"" + std::to_string(page.height)
               + "\" />\n";
    }
    xml += "  </Pages>\n</ComicInfo>\n";
    return xml;
}

void WriteCbz(const std::string &path, const Book &book, const std::atomic_bool *stop)
{
    // Each entry gets the book's time as its timestamp, and `stop` goes to the archive, which
    // checks it while writing.
    StoredZip archive(path, book.time, stop);
    // The images are read while the archive is written, one at a time, so memory does
    // not grow with the issue.
    for (const BookPage &page : book.pages)
        archive.addFile(page.entryName, page.file);
    // Built in memory only after every image is added, so it ends up as the archive's final entry.
    archive.addText("ComicInfo.xml", ComicInfoXml(book));
    archive.commit();
}

} // namespace velmora
