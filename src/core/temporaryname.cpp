/*
 * Builds and reads the temporary names: TemporaryPath and ParseTemporaryName agree on the layout
 * folder, prefix, letters, kind character, target name. LockedNamesFor turns a library-written
 * name into the locked names that may stand for it, and StillNamed compares device and inode to
 * tell whether an open file still has its name.
 */
#include "core/temporaryname.h"

#include <sys/stat.h>

namespace velmora {

namespace {

bool isRandomLetter(char c)
{
    // ASCII letters and digits only, as mkstemp draws them.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view fileNameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // A path without '/' is all name.
    return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

} // namespace

std::string TemporaryPath(const std::string &target, TemporaryKind kind, std::string_view letters)
{
    const std::string_view name = fileNameOf(target);
    // The folder with its trailing slash: "/books/a.cbz" becomes "/books/.velmora-XXXXXX.a.cbz".
    std::string path = target.substr(0, target.size() - name.size());
    path += TemporaryNamePrefix;
    path += letters;
    path += static_cast<char>(kind);
    path += name;
    return path;
}

std::size_t TemporarySuffixLength(const std::string &target)
{
    // For "a.cbz": 1 + 5 = 6 bytes after the letters.
    return 1 + fileNameOf(target).size();
}

std::optional<TemporaryName> ParseTemporaryName(std::string_view fileName)
{
    const std::size_t separator = TemporaryNamePrefix.size() + TemporaryNameLetters;
    // The name needs at least one byte of target after the kind character.
    if (fileName.size() <= separator + 1 || !fileName.starts_with(TemporaryNamePrefix))
        return std::nullopt;
    const std::string_view letters = fileName.substr(TemporaryNamePrefix.size(), TemporaryNameLetters);
    for (const char c : letters) {
        if (!isRandomLetter(c))
            return std::nullopt;
    }
    const char kind = fileName[separator];
    if (kind != static_cast<char>(TemporaryKind::Locked) && kind != static_cast<char>(TemporaryKind::StandIn))
        return std::nullopt;
    // The views point into `fileName`, which must outlive the result.
    return TemporaryName{static_cast<TemporaryKind>(kind), letters, fileName.substr(separator + 1)};
}

std::vector<std::string> LockedNamesFor(const TemporaryName &standIn)
{
    const std::string locked =
        std::string(TemporaryNamePrefix) + std::string(standIn.letters) + static_cast<char>(TemporaryKind::Locked);
    std::vector<std::string> names{locked + std::string(standIn.target)};
    const std::string_view target = standIn.target;
    // For "a.cbz.Ab12Cd" the byte seven from the end is '.', so the locked name for "a.cbz" is
    // listed too.
    if (target.size() > ZipTemporarySuffix && target[target.size() - ZipTemporarySuffix] == '.')
        names.push_back(locked + std::string(target.substr(0, target.size() - ZipTemporarySuffix)));
    return names;
}

bool StillNamed(int fd, const std::string &path)
{
    struct stat held {}, named {};
    // lstat, so a symlink at `path` is not followed; a removed or replaced file gives false.
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

} // namespace velmora
