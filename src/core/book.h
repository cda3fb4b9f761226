#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/issueseries.h"

namespace velmora {

// How a JPEG stores its colours, as far as a reader of the file has to know.
enum class JpegColour { Grey, Rgb, Cmyk };

// One page of a book: its page image and what its JPEG header says.
struct BookPage
{
    std::string file;       // the page image on disk
    std::string entryName;  // its name inside a book: "0001.jpg"
    int number = 0;         // its page number in the issue
    int width = 0;
    int height = 0;
    JpegColour colour = JpegColour::Rgb;
    // An Adobe CMYK JPEG stores its inks inverted; the PDF has to say so.
    bool invertedCmyk = false;
    std::uintmax_t bytes = 0;
};

// The finished pages of one issue, in page order, with the issue title (UTF-8).
struct Book
{
    std::string title;
    std::string web;  // the issue's reader address; empty when not known
    // The issue's lasting name, the same on every run ("urn:uuid:..."); the EPUB's
    // identifier.
    std::string identifier;
    std::optional<IssueSeries> series;  // when the title names it
    // The one time written into the books, in seconds since 1970 UTC (see BookTime);
    // never the time of packing, so the same pages give the same bytes.
    std::int64_t time = 315532800;
    std::vector<BookPage> pages;
};

// Packing was stopped from outside (Ctrl+C) before the book was complete.
class PackingStopped : public Error
{
public:
    PackingStopped() : Error(ErrorKind::PackingStopped) {}
};

// Pixel size and colour model of the JPEG file `file`, from its header.
// Throws Error naming the file when it cannot be read or is no JPEG.
BookPage ReadJpegHeader(const std::string &file);

// The pages first..last of the issue folder `saveDir`, each read by ReadJpegHeader.
// Throws Error naming the first page whose image is missing or empty: a book is made
// only of a complete range. An empty range is refused too.
Book CollectBook(const std::string &title, const std::string &saveDir, int first, int last);

// Where the book of the issue folder `saveDir` goes: beside the folder, named after it,
// with `extension` (".cbz", ".pdf"). A folder without a name of its own (an issue with an
// empty title) gives "issue" + extension inside it.
std::string BookPath(const std::string &saveDir, const std::string &extension);

// Whether `stop` is set; for writers that look at it between pages.
inline bool stopRequested(const std::atomic_bool *stop) noexcept
{
    return stop && stop->load();
}

} // namespace velmora
