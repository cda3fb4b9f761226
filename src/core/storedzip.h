#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/atomicfile.h"

struct zip;
struct zip_source;

namespace velmora {

// A ZIP archive written whole or not at all, for books: every entry stored without
// compression (JPEG does not shrink, and stored bytes are the same on every machine),
// with the one fixed time `time` (seconds since 1970 UTC) and rw-r--r--, in the order
// added, so that the same entries always give the same file. Every failure throws Error
// (DiskError when the file cannot be written) naming `path`; PackingStopped when `stop`
// becomes true before commit() is done.
class StoredZip
{
public:
    StoredZip(const std::string &path, std::int64_t time, const std::atomic_bool *stop);
    ~StoredZip();
    StoredZip(const StoredZip &) = delete;
    StoredZip &operator=(const StoredZip &) = delete;

    // The file `file`, read when the archive is written.
    void addFile(const std::string &name, const std::string &file);
    // `data`, copied now.
    void addText(const std::string &name, std::string data);
    // Writes the archive and puts it at `path`.
    void commit();

private:
    void add(const std::string &name, struct zip_source *source);

    std::string m_path;
    PendingFile m_pending;
    std::uint16_t m_dosTime = 0;
    std::uint16_t m_dosDate = 0;
    const std::atomic_bool *m_stop;
    struct zip *m_archive = nullptr;
    std::vector<std::unique_ptr<std::string>> m_texts;
};

} // namespace velmora
