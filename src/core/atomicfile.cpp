#include "core/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <signal.h>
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

const std::string TempMarker = ".part-";
constexpr std::size_t RandomLetters = 6; // the XXXXXX of mkstemp

// The start time of process `pid` in clock ticks after boot (field 22 of its stat file);
// 0 when it cannot be read. Together with the pid it names one process: a pid that is
// used again belongs to a process that started later.
unsigned long long startTimeOf(pid_t pid)
{
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE *file = std::fopen(path, "re");
    if (!file)
        return 0;
    char buffer[1024];
    const std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[size] = '\0';
    // The command name in parentheses may hold blanks and parentheses: read after the last.
    const char *p = std::strrchr(buffer, ')');
    if (!p)
        return 0;
    ++p;
    // Fields 3 (state) to 21 come before the start time.
    for (int field = 3; field <= 22; ++field) {
        while (*p == ' ')
            ++p;
        if (field == 22)
            return std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    return 0;
}

// Whether the process named by `pid` and `startTime` may still be running: false only
// when it surely is not (no such pid, or the pid now belongs to a later process).
bool mayBeRunning(pid_t pid, unsigned long long startTime)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    const unsigned long long now = startTimeOf(pid);
    // Without /proc nothing tells the two apart: keep the file.
    return now == 0 || startTime == 0 || now == startTime;
}

// The writer named in a temporary file's name, as TemporaryFileTag wrote it; false when
// the name carries none. Whatever follows the random letters is allowed: a library that
// writes the file through a temporary file of its own (libzip) names it after ours.
bool writerOf(const std::string &name, pid_t &pid, unsigned long long &startTime)
{
    const std::size_t marker = name.rfind(TempMarker);
    if (marker == std::string::npos || marker == 0)
        return false;
    // "<pid>.<start>-XXXXXX..."
    const std::string tag = name.substr(marker + TempMarker.size());
    const std::size_t dash = tag.find('-');
    if (dash == std::string::npos || tag.size() - dash - 1 < RandomLetters)
        return false;
    const std::string writer = tag.substr(0, dash);
    const std::size_t dot = writer.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == writer.size())
        return false;
    for (std::size_t i = 0; i < writer.size(); ++i) {
        if (i != dot && (writer[i] < '0' || writer[i] > '9'))
            return false;
    }
    if (dot > 10)
        return false;
    const unsigned long long id = std::strtoull(writer.c_str(), nullptr, 10);
    if (id == 0 || id > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()))
        return false;
    pid = static_cast<pid_t>(id);
    startTime = std::strtoull(writer.c_str() + dot + 1, nullptr, 10);
    return true;
}

std::string temporaryNameFor(const std::string &target)
{
    return target + TempMarker + TemporaryFileTag() + "-XXXXXX";
}

// Syncs the folder that holds `path`, so that a rename into it is on the disk.
void syncFolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        AtomicFile::fail(path, errno);
    // Some file systems cannot sync a folder at all (EINVAL); they have nothing to lose.
    const int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (result != 0 && err != EINVAL)
        AtomicFile::fail(path, err);
}

} // namespace

std::string TemporaryFileTag()
{
    // Made again after a fork: the child is another writer.
    static std::mutex mutex;
    static pid_t taggedPid = 0;
    static std::string tag;
    std::lock_guard lock(mutex);
    const pid_t pid = ::getpid();
    if (pid != taggedPid) {
        tag = std::to_string(pid) + "." + std::to_string(startTimeOf(pid));
        taggedPid = pid;
    }
    return tag;
}

int RemoveOrphanedTemporaryFiles(const std::string &folder) noexcept
{
    int removed = 0;
    try {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            pid_t pid = 0;
            unsigned long long startTime = 0;
            if (!writerOf(name, pid, startTime) || mayBeRunning(pid, startTime))
                continue;
            std::error_code status;
            if (!it->is_regular_file(status))
                continue;
            if (::unlink(it->path().c_str()) == 0)
                ++removed;
        }
    } catch (...) {
        // Leftovers are only untidy: never let them stop a run.
    }
    return removed;
}

void AtomicFile::fail(const std::string &path, int err)
{
    throw DiskError(ErrorKind::CannotWriteFile, {path, systemReason(err)}, err);
}

AtomicFile::AtomicFile(std::string path)
    : m_path(std::move(path))
    , m_temp(temporaryNameFor(m_path))
{
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0)
        fail(m_path, errno);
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
    ::close(m_fd);
    ::unlink(m_temp.c_str());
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
    const bool synced = durability == Durability::Ordinary || ::fsync(fd) == 0;
    const int syncError = errno;
    if (::close(fd) != 0 || !synced) {
        const int err = synced ? errno : syncError;
        ::unlink(m_temp.c_str());
        fail(m_path, err);
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        fail(m_path, err);
    }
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
    , m_temp(temporaryNameFor(m_target))
{
    const int fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (fd < 0)
        AtomicFile::fail(m_target, errno);
    ::close(fd);
}

PendingFile::~PendingFile()
{
    if (!m_committed)
        ::unlink(m_temp.c_str());
}

void PendingFile::commit()
{
    // mkstemp made the file 0600, and a writer may have replaced it with one of its own.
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
