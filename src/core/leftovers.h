#pragma once

#include <string>

namespace velmora {

// Removes the temporary files in `folder` (see TemporaryNamePrefix) whose writer is gone,
// proved by the file itself: a file of exactly that shape, a regular file of this user,
// whose lock this can take (for a "+" file, the lock of the file that stands for it, or
// that file is gone). Never a folder, a link, another user's file or a name of another
// shape; never the file of a writer at work, in this process or any other on the machine.
// Returns how many it removed; never throws.
int RemoveOrphanedTemporaryFiles(const std::string &folder) noexcept;

// Tidies an issue folder after a run that was killed: removes the tiles of every page that
// has its (non-empty) page image, which that run had stitched but not yet cleaned up, and
// the temporary files whose writer is gone (RemoveOrphanedTemporaryFiles). Tiles of pages
// without an image, page images and files of other names stay. Returns how many files it
// removed; never throws.
int RemoveLeftovers(const std::string &issueFolder) noexcept;

} // namespace velmora
