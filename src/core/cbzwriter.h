#pragma once

#include <atomic>
#include <string>

#include "core/book.h"

namespace velmora {

// The ComicInfo.xml of `book`: Title, the series, number, year as volume and year, the
// month and Manga No when the title names them, Web, PageCount, LanguageISO and one
// <Page> per page with its index, byte size, width and height.
std::string ComicInfoXml(const Book &book);

// Writes `book` as a comic book archive at `path`, whole or not at all: a ZIP holding the
// page images under their entry names in page order, stored without compression (JPEG
// does not shrink), then ComicInfo.xml, every entry with the book's time. The images are
// copied byte for byte, and the same book always gives the same bytes.
// Throws Error (DiskError when the file cannot be written) naming `path`, or
// PackingStopped when `stop` becomes true meanwhile; nothing is left at `path` then.
void WriteCbz(const std::string &path, const Book &book, const std::atomic_bool *stop = nullptr);

} // namespace velmora
