#pragma once

#include <atomic>
#include <string>

#include "core/book.h"

namespace velmora {

// Writes `book` as a fixed-layout EPUB 3 at `path`, whole or not at all: "mimetype"
// first, stored and without extra fields; META-INF/container.xml; the package document
// (identifier, title, language zh, the book's time as dcterms:modified, pre-paginated,
// spreads auto, left to right, the series as a collection when the title names it); a
// navigation document with a table of contents, landmarks and a page list; and per page
// image an XHTML page holding only the <img>, its viewport the image's pixel size. The
// images are stored byte for byte, the first one as the cover image. Every entry is
// stored with the book's time, so the same book always gives the same bytes.
// Throws Error (DiskError when the file cannot be written) naming `path`, or
// PackingStopped when `stop` becomes true meanwhile; nothing is left at `path` then.
void WriteEpub(const std::string &path, const Book &book, const std::atomic_bool *stop = nullptr);

// The package document (OEBPS/package.opf) of `book`.
std::string EpubPackage(const Book &book);

} // namespace velmora
