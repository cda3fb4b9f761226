#include "core/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"

namespace velmora {

namespace {

std::string systemReason(int err)
{
    return std::strerror(err);
}

// umask can only be read by setting it; do that once, before any thread starts.
const mode_t processUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// Attempts at a locked temporary file, against a clean-up that takes a new file's lock
// before its writer does.
constexpr int LockAttempts = 100;

// The folder part of `path` with its slash ("" for a bare name) and the name.
std::pair<std::string, std::string> splitPath(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Whether a file system refuses advisory locks altogether (some network file systems):
// then no clean-up can take the lock either, and the file is simply never removed.
bool locksUnsupported(int err)
{
    return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP;
}

// Creates the locked temporary file for `target` (TemporaryPath); its descriptor and
// name go to `fd` and `temp`. A clean-up may take the new file's lock and remove it
// before this takes it: then the name no longer leads to the locked file, and another is
// made. Returns 0 or an errno.
int createLocked(const std::string &target, int &fd, std::string &temp)
{
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        temp = TemporaryPath(target, TemporaryKind::Locked);
        fd = ::mkostemps(temp.data(), static_cast<int>(TemporarySuffixLength(target)), O_CLOEXEC);
        if (fd < 0)
            return errno;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (locksUnsupported(err))
                return 0;
            ::close(fd);
            if (err != EWOULDBLOCK)
                return err;
            continue; // a clean-up holds it and is removing it
        }
        if (StillNamed(fd, temp))
            return 0;
        ::close(fd);
    }
    return EAGAIN;
}

// Syncs `folder`; 0 or the errno. Some file systems cannot sync a folder at all
// (EINVAL); they have nothing to lose.
int syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    return result != 0 && err != EINVAL ? err : 0;
}

// Syncs the folder that holds `path`, so that a rename into it is on the disk.
void syncFolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (const int err = syncFolder(folder))
        AtomicFile::fail(path, err);
}

} // namespace

void SyncFolder(const std::string &folder)
{
    if (const int err = syncFolder(folder))
        AtomicFile::fail(folder, err);
}

void AtomicFile::fail(const std::string &path, int err)
{
    throw DiskError(ErrorKind::CannotWriteFile, {path, systemReason(err)}, err);
}

AtomicFile::AtomicFile(std::string path)
    : m_path(std::move(path))
{
    if (const int err = createLocked(m_path, m_fd, m_temp))
        fail(m_path, err);
}

AtomicFile::~AtomicFile()
{
    discard();
}

AtomicFile::AtomicFile(AtomicFile &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_temp(std::move(other.m_temp))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_size(std::exchange(other.m_size, 0))
{
}

AtomicFile &AtomicFile::operator=(AtomicFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_temp = std::move(other.m_temp);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void AtomicFile::discard() noexcept
{
    if (m_fd < 0)
        return;
    // Removed while still locked: a clean-up never sees it without its lock.
    ::unlink(m_temp.c_str());
    ::close(m_fd);
    m_fd = -1;
}

void AtomicFile::write(std::string_view data)
{
    if (m_fd < 0)
        fail(m_path, EBADF);
    const char *p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(m_path, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        m_size += static_cast<std::size_t>(n);
    }
}

std::string AtomicFile::read(std::size_t offset, std::size_t count) const
{
    if (m_fd < 0)
        fail(m_path, EBADF);
    if (offset >= m_size)
        return {};
    std::string bytes(std::min(count, m_size - offset), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(m_fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(m_path, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

void AtomicFile::commit(Durability durability)
{
    if (m_fd < 0)
        fail(m_path, EBADF);
    // mkstemp creates 0600; give the file the usual permissions of a new file.
    ::fchmod(m_fd, 0666 & ~processUmask);
    const int fd = std::exchange(m_fd, -1);
    // The lock belongs to the open file, not to one descriptor: `held` keeps it while `fd`
    // is closed (where a network file system reports a failed write), so the file is
    // never without it until it has its final name.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int holdError = errno;
    const bool synced = durability == Durability::Ordinary || ::fsync(fd) == 0;
    const int syncError = errno;
    const int closed = ::close(fd);
    const int closeError = errno;
    const auto failed = [&](int err) {
        ::unlink(m_temp.c_str());
        if (held >= 0)
            ::close(held);
        fail(m_path, err);
    };
    if (held < 0)
        failed(holdError);
    if (!synced)
        failed(syncError);
    if (closed != 0)
        failed(closeError);
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0)
        failed(errno);
    ::close(held);
    if (durability == Durability::Flushed)
        syncFolderOf(m_path);
}

void WriteFileAtomically(const std::string &path, std::string_view data, Durability durability)
{
    AtomicFile file(path);
    file.write(data);
    file.commit(durability);
}

PendingFile::PendingFile(std::string target)
    : m_target(std::move(target))
{
    if (const int err = createLocked(m_target, m_lockFd, m_lockPath))
        AtomicFile::fail(m_target, err);
    // The same random letters with '+': a name no other writer has while the locked one exists.
    const std::string lockName = splitPath(m_lockPath).second;
    const std::optional<TemporaryName> locked = ParseTemporaryName(lockName);
    m_temp = TemporaryPath(m_target, TemporaryKind::StandIn, locked ? locked->letters : std::string_view());
    int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left by a writer that was killed after its locked file was cleaned up.
        ::unlink(m_temp.c_str());
        fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        const int err = errno;
        ::unlink(m_lockPath.c_str());
        ::close(m_lockFd);
        AtomicFile::fail(m_target, err);
    }
    ::close(fd);
}

PendingFile::~PendingFile()
{
    if (!m_committed)
        ::unlink(m_temp.c_str());
    // The locked file goes last: while it is there, the other is known to be at work.
    ::unlink(m_lockPath.c_str());
    ::close(m_lockFd);
}

void PendingFile::commit()
{
    // The file was made 0600, and a writer may have replaced it with one of its own.
    const auto failed = [this](int err) {
        ::unlink(m_temp.c_str());
        m_committed = true;
        AtomicFile::fail(m_target, err);
    };
    if (::chmod(m_temp.c_str(), 0666 & ~processUmask) != 0)
        failed(errno);
    const int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failed(errno);
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        failed(syncError);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        failed(errno);
    m_committed = true;
    syncFolderOf(m_target);
}

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int err = errno;
        throw Error(ErrorKind::CannotOpenFile, {path, systemReason(err)}, err);
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace velmora
