#include "cli/queuefiles.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "core/atomicfile.h"
#include "core/terminaltext.h"

namespace velmora {

namespace {

// An open descriptor; closed when it goes.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens `path` for appending, created when missing (`created` says so). Read access too
// when it can, to see how the file ends. -1 with errno set when it cannot.
int openForAppend(const QByteArray &path, bool &created)
{
    created = false;
    for (const int access : {O_RDWR, O_WRONLY}) {
        int fd = ::open(path.constData(), access | O_APPEND | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.constData(), access | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST) // made by another run meanwhile
                fd = ::open(path.constData(), access | O_APPEND | O_CLOEXEC);
        }
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    return -1;
}

// Whether the file open as `fd`, of `size` bytes, ends inside a line; false when that
// cannot be read (a file open for writing only).
bool endsInsideLine(int fd, off_t size)
{
    char last = '\n';
    return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

// Writes all of `data` to `fd`; 0 or the errno of the write that failed.
int writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written =
            ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        done += written;
    }
    return 0;
}

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString AppendLines(const QString &file, const QByteArray &text)
{
    const QByteArray path = QFile::encodeName(file);
    bool created = false;
    Descriptor out;
    out.fd = openForAppend(path, created);
    if (out.fd < 0)
        return systemReason(errno);
    // Runs of this program that append to the same file take turns, so that the size
    // noted below is where this append starts. A file system without locks still gets
    // the append, with no one to take turns with there.
    while (::flock(out.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat before {};
    if (::fstat(out.fd, &before) != 0)
        return systemReason(errno);
    // A line left unfinished (by another program, or a crash) ends before this one, so
    // the two never read as one record.
    const QByteArray record = endsInsideLine(out.fd, before.st_size) ? '\n' + text : text;
    int err = writeAll(out.fd, record);
    if (err == 0 && ::fsync(out.fd) != 0)
        err = errno;
    if (err != 0) {
        // Whole or absent: what was written of it goes again.
        while (::ftruncate(out.fd, before.st_size) != 0 && errno == EINTR) {
        }
        ::fsync(out.fd);
        return systemReason(err);
    }
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        return systemReason(errno);
    if (created) {
        // A new file is only there once its folder says so.
        try {
            SyncFolder(QFile::encodeName(QFileInfo(file).absolutePath()).toStdString());
        } catch (const std::exception &e) {
            return QString::fromStdString(e.what());
        }
    }
    return {};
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
