#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "core/book.h"

namespace velmora {

// Which books to make of a finished issue.
struct BookChoice
{
    bool cbz = false;
    bool pdf = false;
    bool epub = false;

    bool any() const { return cbz || pdf || epub; }
};

// The book of pages first..last of the issue in `state` (its folder SaveDir, its title
// and address), as every writer takes it: the shown title (the folder's name when the
// page showed none), the series the title names, an identifier made from the reader
// address (the same issue always gets the same one) and the books' time (BookTime, with
// SOURCE_DATE_EPOCH from the environment). Throws Error when a page of the range is
// missing.
Book IssueBook(const AppState &state, int first, int last);

// Makes the chosen books of pages first..last of the issue in `state` beside the issue
// folder: "<issue folder>.cbz", ".pdf" and ".epub". Returns the files written. Throws
// Error when a page of the range is missing or a book cannot be written, PackingStopped
// when `stop` becomes true; a book is never left half-written.
std::vector<std::string> PackIssue(const AppState &state, int first, int last, BookChoice choice,
                                   const std::atomic_bool *stop = nullptr);

} // namespace velmora
