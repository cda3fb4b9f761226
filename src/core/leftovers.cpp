#include "core/leftovers.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomicfile.h"
#include "core/naming.h"

namespace velmora {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether `name` is a tile file name, "0037_2_3.jpg"; its page name goes to `page`.
bool isTileName(std::string_view name, std::string_view &page)
{
    constexpr std::size_t PageDigits = 4;
    if (name.size() != PageDigits + TileSuffixes[0].size())
        return false;
    for (std::size_t i = 0; i < PageDigits; ++i) {
        if (!isDigit(name[i]))
            return false;
    }
    const std::string_view suffix = name.substr(PageDigits);
    for (const std::string_view known : TileSuffixes) {
        if (suffix == known) {
            page = name.substr(0, PageDigits);
            return true;
        }
    }
    return false;
}

constexpr std::size_t RandomLetters = 6;

bool isRandomLetter(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The separator of a temporary file's name, '.' (the locked file) or '+' (the file it
// stands for); 0 for a name of any other shape.
char temporaryKind(std::string_view name)
{
    const std::size_t separator = TemporaryNamePrefix.size() + RandomLetters;
    if (name.size() <= separator + 1 || !name.starts_with(TemporaryNamePrefix))
        return 0;
    for (std::size_t i = TemporaryNamePrefix.size(); i < separator; ++i) {
        if (!isRandomLetter(name[i]))
            return 0;
    }
    const char kind = name[separator];
    return kind == '.' || kind == '+' ? kind : 0;
}

// An open descriptor; closed when it goes.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens `path` when it is a regular file of this user (not a link); -1 otherwise.
int openOwnFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the file open as `fd` still has the name `path`.
bool stillNamed(int fd, const std::string &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

// Takes the lock of the locked temporary file `path` when no writer holds it; false when
// one does, when the file is no regular file of this user, or when the file system has
// no locks (then nothing proves its writer gone).
bool takeLock(const std::string &path, Descriptor &lock)
{
    lock.fd = openOwnFile(path);
    return lock.fd >= 0 && ::flock(lock.fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(lock.fd, path);
}

} // namespace

int RemoveOrphanedTemporaryFiles(const std::string &folder) noexcept
{
    int removed = 0;
    try {
        const std::filesystem::path dir(folder.empty() ? std::string(".") : folder);
        std::vector<std::string> locked, standIns;
        std::error_code error;
        for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            const char kind = temporaryKind(name);
            if (kind == '.')
                locked.push_back(name);
            else if (kind == '+')
                standIns.push_back(name);
        }
        const auto pathOf = [&](const std::string &name) { return (dir / name).string(); };

        // A "+" file (and the ZIP library's file named after it) first: the locked file of
        // the same letters stands for it while its writer is at work. It is looked up by
        // name, not in the listing, which may miss a file made while it is read.
        for (const std::string &name : standIns) {
            std::string token = name;
            token[TemporaryNamePrefix.size() + RandomLetters] = '.';
            std::vector<std::string> tokens{token};
            constexpr std::size_t ZipLetters = 7; // ".XXXXXX"
            if (token.size() > TemporaryNamePrefix.size() + RandomLetters + 1 + ZipLetters
                && token[token.size() - ZipLetters] == '.')
                tokens.push_back(token.substr(0, token.size() - ZipLetters));
            bool writerGone = true;
            for (const std::string &candidate : tokens) {
                struct stat info {};
                Descriptor lock;
                if (::lstat(pathOf(candidate).c_str(), &info) == 0 && !takeLock(pathOf(candidate), lock))
                    writerGone = false; // locked by its writer, or not ours to judge
            }
            Descriptor file;
            file.fd = openOwnFile(pathOf(name));
            if (writerGone && file.fd >= 0 && stillNamed(file.fd, pathOf(name))
                && ::unlink(pathOf(name).c_str()) == 0)
                ++removed;
        }
        for (const std::string &name : locked) {
            Descriptor lock;
            // Removed while this holds the lock: a writer that made it meanwhile finds
            // its name gone and makes another.
            if (takeLock(pathOf(name), lock) && ::unlink(pathOf(name).c_str()) == 0)
                ++removed;
        }
    } catch (...) {
        // Leftovers are only untidy: never let them stop a run.
    }
    return removed;
}

int RemoveLeftovers(const std::string &issueFolder) noexcept
{
    int removed = 0;
    try {
        const std::string folder = issueFolder.empty() ? std::string(".") : issueFolder;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::string_view page;
            if (!isTileName(name, page))
                continue;
            const std::string image = (it->path().parent_path() / (std::string(page) + ".jpg")).string();
            if (GetFileSize(image) <= 0)
                continue;
            if (::unlink(it->path().c_str()) == 0)
                ++removed;
        }
        removed += RemoveOrphanedTemporaryFiles(folder);
    } catch (...) {
        // Leftovers are only untidy: never let them stop a run.
    }
    return removed;
}

} // namespace velmora
