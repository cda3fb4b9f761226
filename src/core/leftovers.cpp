#include "core/leftovers.h"

#include <algorithm>
#include <optional>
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
#include "core/temporaryname.h"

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

// Takes the lock of the locked temporary file `path` when no writer holds it; false when
// one does, when the file is no regular file of this user, or when the file system has
// no locks (then nothing proves its writer gone).
bool takeLock(const std::string &path, Descriptor &lock)
{
    lock.fd = openOwnFile(path);
    return lock.fd >= 0 && ::flock(lock.fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(lock.fd, path);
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
            const std::optional<TemporaryName> temporary = ParseTemporaryName(name);
            if (temporary && temporary->kind == TemporaryKind::Locked)
                locked.push_back(name);
            else if (temporary)
                standIns.push_back(name);
        }
        const auto pathOf = [&](const std::string &name) { return (dir / name).string(); };

        // A "+" file (and the ZIP library's file named after it) first: the locked file of
        // the same letters stands for it while its writer is at work. It is looked up by
        // name, not in the listing, which may miss a file made while it is read.
        for (const std::string &name : standIns) {
            const std::vector<std::string> tokens = LockedNamesFor(*ParseTemporaryName(name));
            bool writerGone = true;
            for (const std::string &candidate : tokens) {
                struct stat info {};
                Descriptor lock;
                if (::lstat(pathOf(candidate).c_str(), &info) == 0 && !takeLock(pathOf(candidate), lock))
                    writerGone = false; // locked by its writer, or not ours to judge
            }
            Descriptor file;
            file.fd = openOwnFile(pathOf(name));
            if (writerGone && file.fd >= 0 && StillNamed(file.fd, pathOf(name))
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
