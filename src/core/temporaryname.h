#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Temporary files are named ".velmora-XXXXXX.<target name>" (XXXXXX: six random letters
// or digits), a hidden name no title and no ordinary file of the user has by accident. The
// writer holds an advisory lock (flock) on its temporary file for the file's whole life,
// so the file itself says whether its writer is still at work, in whatever process, pid
// namespace or container on this machine it runs; see RemoveOrphanedTemporaryFiles.
// A file given to a library that writes through a temporary file of its own (PendingFile)
// is named ".velmora-XXXXXX+<target name>", beside the locked ".velmora-XXXXXX.<target name>"
// that stands for it; the library's own name adds ".XXXXXX" to it.
// This is the one place that knows the shape: TemporaryPath builds it, ParseTemporaryName
// reads it.
inline constexpr std::string_view TemporaryNamePrefix = ".velmora-";

// The random letters of a temporary name (mkstemp's XXXXXX).
inline constexpr std::size_t TemporaryNameLetters = 6;

// What the ZIP library adds to the name it is given: ".XXXXXX".
inline constexpr std::size_t ZipTemporarySuffix = 7;

// The most bytes any temporary name adds to its target's name: the prefix, the random
// letters and their separator, and the ZIP library's ".XXXXXX".
inline constexpr std::size_t TemporaryNameExtra =
    TemporaryNamePrefix.size() + TemporaryNameLetters + 1 + ZipTemporarySuffix;

// Which of the two temporary files a name is, by its separator.
enum class TemporaryKind : char {
    Locked = '.',  // the file its writer holds locked
    StandIn = '+', // written by a library; the locked file of the same letters stands for it
};

// A file name read as a temporary name; the views point into the name read.
struct TemporaryName
{
    TemporaryKind kind;
    std::string_view letters;
    std::string_view target; // the target's name (for a stand-in, as the library extends it)
};

// The temporary path of `kind` for `target`, in the target's folder, with `letters`;
// by default mkstemps's "XXXXXX", the rest (TemporarySuffixLength) being its suffix.
std::string TemporaryPath(const std::string &target, TemporaryKind kind,
                          std::string_view letters = "XXXXXX");

// The bytes of a TemporaryPath after its letters: the separator and the target's name.
std::size_t TemporarySuffixLength(const std::string &target);

// `fileName` (no folder) read as a temporary name; nullopt for a name of any other shape.
std::optional<TemporaryName> ParseTemporaryName(std::string_view fileName);

// The names of the locked files that may stand for the stand-in `standIn`: the same
// letters and name with '.', and, when the name ends like the ZIP library's own, the one
// without that ending.
std::vector<std::string> LockedNamesFor(const TemporaryName &standIn);

// Whether the file open as `fd` is still the one named `path` (a link is not followed):
// after its lock is taken, whether the lock is on the file of that name.
bool StillNamed(int fd, const std::string &path);

} // namespace velmora
