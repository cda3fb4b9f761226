#include "core/pendingfile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"

namespace velmora {

namespace {

[[noreturn]] void throwDiskError(const std::string &target, int err)
{
    throw DiskError("cannot write file \"" + target + "\": " + std::strerror(err), err);
}

// umask can only be read by setting it; do that once, before any thread starts.
const mode_t processUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

} // namespace

PendingFile::PendingFile(std::string target)
    : m_target(std::move(target))
    , m_temp(m_target + ".part-XXXXXX")
{
    const int fd = ::mkstemp(m_temp.data());
    if (fd < 0)
        throwDiskError(m_target, errno);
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
        throwDiskError(m_target, err);
    }
    m_committed = true;
}

} // namespace velmora
