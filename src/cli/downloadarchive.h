#pragma once

#include <ctime>
#include <string>
#include <vector>

#include <sys/types.h>

#include <QString>

namespace velmora {

// The --download-archive file as a set of item ids, one for the whole run: the file is
// read once, and again only when it has changed since (another file in its place, or
// another size or time), so the lines another program or run appends are still seen.
// A line is "<item id> <title>" (ArchiveEntry); only lines with their newline count.
class DownloadArchive
{
public:
    explicit DownloadArchive(QString file = {});

    // Whether the file lists `itemId` as the first word of a line. A missing or
    // unreadable file lists nothing; an empty file name neither.
    bool holds(const QString &itemId);

    const QString &file() const { return m_file; }

private:
    // What tells one state of the file from another.
    struct Identity
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Identity &other) const;
    };

    Identity identityNow() const;
    void read();

    QString m_file;
    std::vector<std::string> m_ids; // sorted
    Identity m_read;   // the file as it was when the set was made
    bool m_fresh = false; // whether the set was made at all
};

// Whether the archive FILE lists `itemId` as the first word of a whole line: one reading.
bool ArchiveHolds(const QString &file, const QString &itemId);

} // namespace velmora
