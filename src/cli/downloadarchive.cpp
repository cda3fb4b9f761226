#include "cli/downloadarchive.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

#include <QFile>

#include "cli/queuefiles.h"

namespace velmora {

namespace {

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool DownloadArchive::Identity::operator==(const Identity &other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
           && sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

DownloadArchive::DownloadArchive(QString file)
    : m_file(std::move(file))
{
}

DownloadArchive::Identity DownloadArchive::identityNow() const
{
    Identity identity;
    struct stat info {};
    if (::stat(QFile::encodeName(m_file).constData(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    identity.changed = info.st_ctim;
    return identity;
}

void DownloadArchive::read()
{
    m_ids.clear();
    QFile in(m_file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    // Line by line, so that only the ids are kept, packed and sorted.
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // A last line without its newline is still being written, or was cut short.
        if (!line.endsWith('\n'))
            break;
        line = line.trimmed();
        const qsizetype blank = line.indexOf(' ');
        m_ids.push_back((blank < 0 ? line : line.left(blank)).toStdString());
    }
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    m_ids.shrink_to_fit();
}

bool DownloadArchive::holds(const QString &itemId)
{
    if (m_file.isEmpty() || itemId.isEmpty())
        return false;
    const Identity now = identityNow();
    if (!m_fresh || !(now == m_read)) {
        // Read first, then note what was read: a change meanwhile reads it again next time.
        read();
        m_read = now;
        m_fresh = true;
    }
    // As ArchiveEntry wrote it.
    return std::binary_search(m_ids.begin(), m_ids.end(), RecordText(itemId).toStdString());
}

bool ArchiveHolds(const QString &file, const QString &itemId)
{
    return DownloadArchive(file).holds(itemId);
}

} // namespace velmora
