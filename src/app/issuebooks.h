#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/appstate.h"

namespace velmora {

// Which books to make of a finished issue.
struct BookChoice
{
    bool cbz = false;
    bool pdf = false;

    bool any() const { return cbz || pdf; }
};

// Makes the chosen books of pages first..last of the issue in `state` (its folder
// SaveDir and its title), beside the issue folder: "<issue folder>.cbz" and ".pdf".
// Returns the files written. Throws Error when a page of the range is missing or a book
// cannot be written, PackingStopped when `stop` becomes true; a book is never left
// half-written.
std::vector<std::string> PackIssue(const AppState &state, int first, int last, BookChoice choice,
                                   const std::atomic_bool *stop = nullptr);

} // namespace velmora
