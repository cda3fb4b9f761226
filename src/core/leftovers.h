#pragma once

#include <string>

namespace velmora {

// Tidies an issue folder after a run that was killed: removes the tiles of every page that
// has its (non-empty) page image, which that run had stitched but not yet cleaned up, and
// the temporary files whose writer is gone (RemoveOrphanedTemporaryFiles). Tiles of pages
// without an image, page images and files of other names stay. Returns how many files it
// removed; never throws.
int RemoveLeftovers(const std::string &issueFolder) noexcept;

} // namespace velmora
