#include "cli/queuefiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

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
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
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
    return failure;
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
