/*
 * Builds a fixed-layout EPUB 3 and writes it. The container document points at OEBPS/package.opf,
 * and EpubPackage writes that file's metadata, manifest and spine. navigation lists one entry per
 * page, and xhtmlPage wraps each image in a page sized to it. stem ties everything together: it
 * yields the manifest ids, the spine references, the nav links and the XHTML file names. WriteEpub
 * writes the fixed entries first, then each page's XHTML followed by its image, and finishes with
 * commit.
 */
#include "core/epubwriter.h"

#include "core/issueseries.h"
#include "core/storedzip.h"
#include "core/xmltext.h"

namespace velmora {

namespace {

// The full-path here must match the entry name WriteEpub gives the package document.
const char *const Container =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// "0001": the page image's name without ".jpg"; also names its XHTML page.
std::string stem(const BookPage &page)
{
    const std::string &name = page.entryName;
    // Cuts at the last dot, so "a.b.jpg" gives "a.b"; a name with no dot is used whole.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The title the reader shows; a book needs one.
std::string shownTitle(const Book &book)
{
    // The same fallback is used for dc:title and for the navigation headings, so the two always
    // agree.
    return book.title.empty() ? std::string("issue") : book.title;
}

std::string pageLabel(const BookPage &page)
{
    // Labels follow the page's own number, while file names follow entryName, so the two can
    // differ.
    return std::to_string(page.number);
}

std::string xhtmlPage(const BookPage &page)
{
    // The viewport and the image both use the page's pixel size, so the fixed-layout page shows
    // the image at 1:1 with no margin.
    const std::string width = std::to_string(page.width);
    const std::string height = std::to_string(page.height);
    // The image path climbs out of OEBPS/pages/, where this file is stored, into OEBPS/images/.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"zh\" lang=\"zh\">\n"
           "<head>\n"
           "<meta charset=\"UTF-8\"/>\n"
           "<meta name=\"viewport\" content=\"width=" + width + ", height=" + height + "\"/>\n"
           "<title>" + pageLabel(page) + "</title>\n"
           "<style>html,body{margin:0;padding:0}img{display:block;width:" + width + "px;height:"
           + height + "px}</style>\n"
           "</head>\n"
           "<body><img src=\"../images/" + page.entryName + "\" alt=\"" + pageLabel(page)
           + "\" width=\"" + width + "\" height=\"" + height + "\"/></body>\n"
           "</html>\n";
}

std::string navigation(const Book &book)
{
    const std::string title = EscapeXml(shownTitle(book));
    // Left empty for a book with no pages, which gives the toc and cover links an empty href.
    std::string first = book.pages.empty() ? std::string() : "pages/" + stem(book.pages.front()) + ".xhtml";
    std::string nav = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE html>\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                      "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"zh\" lang=\"zh\">\n"
                      "<head>\n<meta charset=\"UTF-8\"/>\n<title>" + title + "</title>\n</head>\n"
                      "<body>\n"
                      "<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + title + "</h1>\n<ol>\n"
                      "<li><a href=\"" + first + "\">" + title + "</a></li>\n"
                      "</ol>\n</nav>\n"
                      "<nav epub:type=\"landmarks\" id=\"landmarks\" hidden=\"hidden\">\n<ol>\n"
                      "<li><a epub:type=\"cover\" href=\"" + first + "\">" + title + "</a></li>\n"
                      "</ol>\n</nav>\n"
                      "<nav epub:type=\"page-list\" id=\"page-list\" hidden=\"hidden\">\n<ol>\n";
    // One page-list entry per page, in book order, pointing at the XHTML file WriteEpub writes for
    // it.
    for (const BookPage &page : book.pages)
        nav += "<li><a href=\"pages/" + stem(page) + ".xhtml\">" + pageLabel(page) + "</a></li>\n";
    nav += "</ol>\n</nav>\n</body>\n</html>\n";
    return nav;
}

} // namespace

std::string EpubPackage(const Book &book)
{
    std::string opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
        "unique-identifier=\"book-id\" xml:lang=\"zh\">\n"
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "    <dc:identifier id=\"book-id\">" + EscapeXml(book.identifier) + "</dc:identifier>\n"
        "    <dc:title>" + EscapeXml(shownTitle(book)) + "</dc:title>\n"
        "    <dc:language>zh</dc:language>\n";
    if (!book.web.empty())
        opf += "    <dc:source>" + EscapeXml(book.web) + "</dc:source>\n";
    // Both this timestamp and the archive entries use book.time, so the same book gives the same
    // package.
    opf += "    <meta property=\"dcterms:modified\">" + IsoUtcTime(book.time) + "</meta>\n"
           "    <meta property=\"rendition:layout\">pre-paginated</meta>\n"
           "    <meta property=\"rendition:spread\">auto</meta>\n";
    // Series metadata uses belongs-to-collection, refined by the series id with its type and its
    // issue number as the position.
    if (book.series) {
        opf += "    <meta property=\"belongs-to-collection\" id=\"series\">"
               + EscapeXml(book.series->series) + "</meta>\n"
               "    <meta refines=\"#series\" property=\"collection-type\">series</meta>\n"
               "    <meta refines=\"#series\" property=\"group-position\">"
               + std::to_string(book.series->number) + "</meta>\n";
    }
    // This content must equal the manifest id "image-" plus the first page's stem built below,
    // which is the item also marked cover-image.
    if (!book.pages.empty())
        opf += "    <meta name=\"cover\" content=\"image-" + stem(book.pages.front()) + "\"/>\n";
    opf += "  </metadata>\n"
           "  <manifest>\n"
           "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
    for (std::size_t i = 0; i < book.pages.size(); ++i) {
        const std::string name = stem(book.pages[i]);
        // Each page adds two items. The "image-" and "page-" prefixes keep their ids distinct even
        // though both come from the same stem.
        opf += "    <item id=\"image-" + name + "\" href=\"images/" + book.pages[i].entryName
               + "\" media-type=\"image/jpeg\"" + (i == 0 ? " properties=\"cover-image\"" : "") + "/>\n"
               "    <item id=\"page-" + name + "\" href=\"pages/" + name
               + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    }
    opf += "  </manifest>\n"
           "  <spine page-progression-direction=\"ltr\">\n";
    // Reading order is the order of book.pages; each idref names the "page-" item from the
    // manifest.
    for (const BookPage &page : book.pages)
        opf += "    <itemref idref=\"page-" + stem(page) + "\"/>\n";
    opf += "  </spine>\n"
           "</package>\n";
    return opf;
}

void WriteEpub(const std::string &path, const Book &book, const std::atomic_bool *stop)
{
    StoredZip archive(path, book.time, stop);
    // The OCF container rules require the mimetype to be the first entry, stored uncompressed.
    archive.addText("mimetype", "application/epub+zip");
    archive.addText("META-INF/container.xml", Container);
    archive.addText("OEBPS/package.opf", EpubPackage(book));
    archive.addText("OEBPS/nav.xhtml", navigation(book));
    // Each page's XHTML is written just before its image, so the images are read one at a time
    // while the archive grows.
    for (const BookPage &page : book.pages) {
        archive.addText("OEBPS/pages/" + stem(page) + ".xhtml", xhtmlPage(page));
        // Read while the archive is written, one at a time.
        archive.addFile("OEBPS/images/" + page.entryName, page.file);
    }
    // Called only after every entry is added.
    archive.commit();
}

} // namespace velmora
