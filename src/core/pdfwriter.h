#pragma once

#include <atomic>
#include <string>

#include "core/book.h"

namespace velmora {

// Writes `book` as a PDF at `path`, whole or not at all: one page per page image, the
// page as large as the image at 72 dots per inch (one pixel per point), the image
// embedded byte for byte as a DCTDecode stream (never decoded or encoded again), and
// the book's title as the document title; no dates, and an /ID made from the contents,
// so the same book always gives the same bytes. Images are read while the file is written,
// one at a time. Throws Error (DiskError when the file cannot be written) naming `path`,
// or PackingStopped when `stop` becomes true meanwhile; nothing is left at `path` then.
void WritePdf(const std::string &path, const Book &book, const std::atomic_bool *stop = nullptr);

} // namespace velmora
