#pragma once

#include <string>

namespace velmora {

// A file that is written under a temporary name in its target's folder and becomes the
// target only on commit(), so the target is whole or absent. The temporary file is
// created (empty) by the constructor and removed by the destructor unless committed.
// For writers that take a file name (libzip, qpdf) rather than bytes in memory.
class PendingFile
{
public:
    // Creates "<target>.part-XXXXXX". Throws DiskError naming the target on failure.
    explicit PendingFile(std::string target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Where to write meanwhile.
    const std::string &path() const noexcept { return m_temp; }
    const std::string &target() const noexcept { return m_target; }

    // Gives the written file the usual permissions of a new file and renames it over the
    // target. Throws DiskError naming the target; the temporary file is removed then too.
    void commit();

private:
    std::string m_target;
    std::string m_temp;
    bool m_committed = false;
};

} // namespace velmora
