#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/appstate.h"

namespace velmora {

// Writes <issue folder>/info.json for pages first..last of the complete issue in
// `state`: title, address, item and magazine ids, the shown page count, the range, tiles
// per page, the series, number, year and month when the title names them, per page its
// file, width, height, bytes, SHA-256 and whether it was joined losslessly (`joins`; null
// for a page stitched by an earlier run), and per book of `books` (paths) its file name,
// bytes and SHA-256. Returns the file written; throws Error when a page or book cannot be
// read, DiskError when the file cannot be written.
std::string WriteIssueInfo(const AppState &state, int pageCount, int first, int last,
                           const std::map<int, bool> &joins, const std::vector<std::string> &books);

} // namespace velmora
