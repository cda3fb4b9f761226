#include "cli/queuefiles.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "core/atomicfile.h"

namespace velmora {

bool ArchiveHolds(const QString &file, const QString &itemId)
{
    QFile in(file);
    if (itemId.isEmpty() || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray id = itemId.toUtf8();
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        const qsizetype end = line.indexOf(' ');
        if ((end < 0 ? line : line.left(end)) == id)
            return true;
    }
    return false;
}

QString AppendLines(const QString &file, const QByteArray &text)
{
    const QByteArray path = QFile::encodeName(file);
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) // made by another run meanwhile
            fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    QString failure;
    ssize_t written = 0;
    do {
        written = ::write(fd, text.constData(), static_cast<std::size_t>(text.size()));
    } while (written < 0 && errno == EINTR);
    if (written != text.size())
        failure = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC));
    else if (::fsync(fd) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (::close(fd) != 0 && failure.isEmpty())
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (created && failure.isEmpty()) {
        // A new file is only there once its folder says so.
        try {
            SyncFolder(QFile::encodeName(QFileInfo(file).absolutePath()).toStdString());
        } catch (const std::exception &e) {
            failure = QString::fromStdString(e.what());
        }
    }
    return failure;
}

QString RecordFinishedIssue(const QString &file, const QByteArray &entry, const std::string &issueFolder)
{
    // The pages, books and info.json are synced with their folder when written; the
    // issue folder's own entry is made in its parent.
    try {
        SyncFolder(issueFolder);
        SyncFolder(QFile::encodeName(QFileInfo(QString::fromStdString(issueFolder)).absolutePath()).toStdString());
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return AppendLines(file, entry);
}

QByteArray ErrorFileEntry(int status, const QString &reason, const QString &address)
{
    return QStringLiteral("# exit %1: %2\n%3\n").arg(status).arg(OneLine(reason), OneLine(address)).toUtf8();
}

QByteArray ArchiveEntry(const QString &itemId, const QString &title)
{
    return (OneLine(itemId) + QLatin1Char(' ') + OneLine(title) + QLatin1Char('\n')).toUtf8();
}

QString OneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line.trimmed();
}

} // namespace velmora
