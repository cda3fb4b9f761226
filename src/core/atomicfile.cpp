#include "core/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include <fcntl.h>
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

} // namespace

void AtomicFile::fail(const std::string &path, int err)
{
    throw DiskError(ErrorKind::CannotWriteFile, {path, systemReason(err)}, err);
}

AtomicFile::AtomicFile(std::string path)
    : m_path(std::move(path))
    , m_temp(m_path + ".part-XXXXXX")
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

void AtomicFile::commit()
{
    if (m_fd < 0)
        fail(m_path, EBADF);
    // mkstemp creates 0600; give the file the usual permissions of a new file.
    ::fchmod(m_fd, 0666 & ~processUmask);
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        fail(m_path, err);
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        fail(m_path, err);
    }
}

void WriteFileAtomically(const std::string &path, std::string_view data)
{
    AtomicFile file(path);
    file.write(data);
    file.commit();
}

PendingFile::PendingFile(std::string target)
    : m_target(std::move(target))
    , m_temp(m_target + ".part-XXXXXX")
{
    const int fd = ::mkstemp(m_temp.data());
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
    if (::chmod(m_temp.c_str(), 0666 & ~processUmask) != 0
        || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        m_committed = true;
        AtomicFile::fail(m_target, err);
    }
    m_committed = true;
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
