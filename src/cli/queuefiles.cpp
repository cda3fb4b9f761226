#include "cli/queuefiles.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "core/atomicfile.h"
#include "core/terminaltext.h"

namespace velmora {

bool ArchiveHolds(const QString &file, const QString &itemId)
{
    QFile in(file);
    if (itemId.isEmpty() || !in.open(QIODevice::ReadOnly))
        return false;
    // As ArchiveEntry wrote it.
    const QByteArray id = RecordText(itemId).toUtf8();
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

namespace {

// `address` with every character that must not reach a terminal percent-encoded, byte by byte.
QByteArray harmlessAddress(const QString &address)
{
    const std::string utf8 = address.trimmed().toStdString();
    std::string_view rest = utf8;
    QByteArray out;
    while (!rest.empty()) {
        const Utf8Char next = DecodeUtf8(rest);
        const std::size_t length = next.length > 0 ? next.length : 1;
        if (next.length == 0 || IsHiddenOnTerminal(next.code)) {
            for (std::size_t i = 0; i < length; ++i)
                out += '%' + QByteArray::number(static_cast<unsigned char>(rest[i]), 16).rightJustified(2, '0').toUpper();
        } else {
            out.append(rest.data(), static_cast<qsizetype>(length));
        }
        rest.remove_prefix(length);
    }
    return out;
}

} // namespace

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
    return QStringLiteral("# exit %1: %2\n").arg(QString::number(status), RecordText(reason)).toUtf8()
           + harmlessAddress(address) + '\n';
}

QByteArray ArchiveEntry(const QString &itemId, const QString &title)
{
    return (RecordText(itemId) + QLatin1Char(' ') + RecordText(title) + QLatin1Char('\n')).toUtf8();
}

QString RecordText(const QString &text)
{
    return OneLine(QString::fromStdString(EscapeForTerminal(text.toStdString())));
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
