#include "core/book.h"

#include <turbojpeg.h>

#include "core/atomicfile.h"
#include "core/jpeghandles.h"
#include "core/naming.h"

namespace velmora {

namespace {

// The APP14 "Adobe" marker, which Adobe's CMYK JPEGs carry and whose inks are inverted.
bool hasAdobeMarker(const std::string &data)
{
    for (std::size_t i = 2; i + 9 < data.size();) {
        if (static_cast<unsigned char>(data[i]) != 0xFF)
            return false;
        const unsigned char marker = static_cast<unsigned char>(data[i + 1]);
        if (marker == 0xDA) // start of scan: no more headers
            return false;
        const std::size_t length = (static_cast<unsigned char>(data[i + 2]) << 8)
                                   | static_cast<unsigned char>(data[i + 3]);
        if (marker == 0xEE && data.compare(i + 4, 5, "Adobe") == 0)
            return true;
        i += 2 + length;
    }
    return false;
}

} // namespace

BookPage ReadJpegHeader(const std::string &file)
{
    const std::string data = ReadWholeFile(file);
    TjHandle handle(tjInitDecompress());
    if (!handle)
        throw Error(ErrorKind::PageImageUnreadableBecause, {file, tjGetErrorStr2(nullptr)});
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle.get(),
                            reinterpret_cast<const unsigned char *>(data.data()),
                            static_cast<unsigned long>(data.size()), &width, &height,
                            &subsampling, &colourspace) != 0)
        throw Error(ErrorKind::PageImageUnreadableBecause, {file, tjGetErrorStr2(handle.get())});

    BookPage page;
    page.file = file;
    page.width = width;
    page.height = height;
    page.bytes = data.size();
    switch (colourspace) {
    case TJCS_GRAY:
        page.colour = JpegColour::Grey;
        break;
    case TJCS_CMYK:
    case TJCS_YCCK:
        page.colour = JpegColour::Cmyk;
        page.invertedCmyk = hasAdobeMarker(data);
        break;
    default:
        page.colour = JpegColour::Rgb;
        break;
    }
    return page;
}

Book CollectBook(const std::string &title, const std::string &saveDir, int first, int last)
{
    if (last < first)
        throw Error(ErrorKind::BookRangeEmpty, {std::to_string(first), std::to_string(last)});
    Book book;
    book.title = title;
    for (int page = first; page <= last; ++page) {
        const std::string image = PageImage(saveDir, page);
        if (GetFileSize(image) <= 0)
            throw Error(ErrorKind::BookPageMissing,
                        {std::to_string(first), std::to_string(last), std::to_string(page), image});
        BookPage entry = ReadJpegHeader(image);
        entry.entryName = PageName(page) + ".jpg";
        entry.number = page;
        book.pages.push_back(std::move(entry));
    }
    return book;
}

std::string BookPath(const std::string &saveDir, const std::string &extension)
{
    std::string dir = saveDir;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const bool ownName = dir.size() == saveDir.size() && !dir.empty() && dir != "/";
    if (!ownName)
        return dir + (dir == "/" ? "" : "/") + "issue" + extension;
    return dir + extension;
}

} // namespace velmora
