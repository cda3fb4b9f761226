#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/temporaryname.h"

namespace velmora {

// Whether a file put in place must be on the disk before that counts as done: Flushed
// syncs the file before the rename and its folder after it, so that a power cut leaves
// the old state or the whole new file, never an empty or torn one. Ordinary is for files
// that are fetched again when they are lost (tiles, the reader page).
enum class Durability { Ordinary, Flushed };

// Writes `data` to `path` whole or not at all: the bytes go to a temporary file in the
// same folder, which is then renamed over `path`. On failure nothing is left behind
// and DiskError is thrown, naming the file and the system's reason.
void WriteFileAtomically(const std::string &path, std::string_view data,
                         Durability durability = Durability::Ordinary);

// Syncs `folder` itself to the disk, so that the entries made or renamed in it are there.
// A file system that cannot sync a folder at all has nothing to lose. Throws DiskError
// naming the folder and the system's reason.
void SyncFolder(const std::string &folder);

// Reads the whole file; throws Error naming the file when it cannot be read.
std::string ReadWholeFile(const std::string &path);

// A file written piece by piece under a temporary name in the folder of `path` and
// put in place by commit(); until then `path` is untouched, and a file that is never
// committed is removed when the object goes. The temporary file is locked while it
// exists (see TemporaryNamePrefix in temporaryname.h). Every failure throws DiskError naming
// `path` and the system's reason (its code() is the errno). Move-only.
class AtomicFile
{
public:
    // Creates the temporary file; throws DiskError when the folder refuses it.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(AtomicFile &&other) noexcept;
    AtomicFile &operator=(AtomicFile &&other) noexcept;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Appends `data` to the temporary file.
    void write(std::string_view data);
    // Bytes written so far.
    std::size_t size() const { return m_size; }
    // Up to `count` bytes of what was written, from `offset`; fewer at the end.
    std::string read(std::size_t offset, std::size_t count) const;
    // Closes the temporary file and renames it to `path`. Once only.
    void commit(Durability durability = Durability::Ordinary);
    // Removes the temporary file now rather than when the object goes; `path` stays
    // as it was. Nothing more can be written.
    void discard() noexcept;

    const std::string &path() const { return m_path; }

    // The DiskError for `err` (an errno) while writing `path`.
    [[noreturn]] static void fail(const std::string &path, int err);

private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    std::size_t m_size = 0;
};

// A file that is written under a temporary name in its target's folder and becomes the
// target only on commit(), so the target is whole or absent. The temporary file is
// created (empty) by the constructor and removed by the destructor unless committed.
// For writers that take a file name (libzip, qpdf) rather than bytes in memory.
class PendingFile
{
public:
    // Creates the temporary files beside the target (see TemporaryNamePrefix in temporaryname.h). Throws
    // DiskError naming the target on failure.
    explicit PendingFile(std::string target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Where to write meanwhile.
    const std::string &path() const noexcept { return m_temp; }
    const std::string &target() const noexcept { return m_target; }

    // Gives the written file the usual permissions of a new file, syncs it to the disk and
    // renames it over the target, then syncs the folder (books are finished work). Throws
    // DiskError naming the target; the temporary file is removed then too.
    void commit();

private:
    std::string m_target;
    std::string m_lockPath; // the locked file that stands for m_temp
    std::string m_temp;
    int m_lockFd = -1;
    bool m_committed = false;
};

} // namespace velmora
