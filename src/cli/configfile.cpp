/*
 * Turns the user's configuration file into command-line arguments for the caller to parse ahead of
 * the real command line. defaultPath chooses the file. read refuses a folder, a file of another
 * user, one that group or others may write, and one over 1 MiB. It then splits each option line
 * into one or two tokens and checks that line alone against the allowed options. Only a file whose
 * lines all pass yields true, with its tokens in file order.
 */
#include "cli/configfile.h"

#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmora {

namespace {

// A configuration file holds a few dozen short lines; anything far larger is a mistake.
constexpr qint64 MaxConfigBytes = 1024 * 1024;

// Quotes are checked first and return at once, so a quoted "~/x" stays literal. Only a bare ~ or a
// ~/ prefix becomes the home folder: ~/books gives the home path followed by /books.
QString unquoted(QString value)
{
    if (value.size() >= 2
        && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        return value.mid(1, value.size() - 2);
    if (value == QStringLiteral("~"))
        return QDir::homePath();
    if (value.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + value.mid(1);
    return value;
}

// The name of user `uid`, or the number when it has none.
QString ownerName(uid_t uid)
{
    // getpwuid_r fills these 16384 bytes with the entry's strings. A failed lookup, or no entry
    // for the uid, falls back to the number.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

} // namespace

QString ConfigFile::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, like an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velmora-downloader/config");
}

bool ConfigFile::read(const QString &path, const QList<QCommandLineOption> &allowed, bool required,
                      QStringList &arguments, QString &error)
{
    QFile file(path);
    if (!required && !QFileInfo::exists(path))
        return true;
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(path).isDir()) {
        error = tr("cannot read the configuration file \"%1\": %2")
                    .arg(path, QFileInfo(path).isDir() ? tr("it is a folder") : file.errorString());
        return false;
    }
    // The file can run commands (--exec): only the user's own, which no one else may
    // change, is read, as ssh does with its own.
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0) {
        error = tr("cannot read the configuration file \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    // The permission bits as four octal digits for the messages: a regular file with st_mode
    // 0100644 gives "0644".
    const QString mode = QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    // fstat on the open handle checks the very file that is read. Ownership is compared with the
    // effective user id.
    if (info.st_uid != ::geteuid()) {
        error = tr("the configuration file \"%1\" (mode %2) belongs to another user (%3); it can run "
                   "commands, so only a file of your own is read")
                    .arg(path, mode, ownerName(info.st_uid));
        return false;
    }
    // Group or other write permission alone refuses the file; read bits are allowed.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = tr("the configuration file \"%1\" may be changed by others (mode %2); it can run "
                   "commands, so it is read only when no one else may write to it (chmod go-w)")
                    .arg(path, mode);
        return false;
    }
    if (file.size() > MaxConfigBytes) {
        error = tr("the configuration file \"%1\" is larger than 1 MiB").arg(path);
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto lineError = [&](const QString &why) {
            error = tr("configuration file \"%1\", line %2: %3").arg(path, QString::number(i + 1), why);
            return false;
        };
        if (!line.startsWith(QLatin1Char('-')))
            return lineError(tr("'%1' is not an option; write one option a line, as on the "
                                "command line (addresses belong on the command line or in an "
                                "--input list)")
                                 .arg(line));
        // "--name=VALUE" (the value may hold blanks), "--name VALUE", "-o VALUE", "--name".
        QStringList tokens;
        // For example, "--output=My Books" gives the one token "--output=My Books", "-o 'a b'"
        // gives "-o" and "a b", and "--verbose" stays one token.
        const qsizetype blank = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString first = blank < 0 ? line : line.left(blank);
        const qsizetype equals = first.indexOf(QLatin1Char('='));
        if (first.startsWith(QStringLiteral("--")) && equals > 0)
            tokens << line.left(equals + 1) + unquoted(line.mid(equals + 1).trimmed());
        else if (blank < 0)
            tokens << line;
        else
            tokens << first << unquoted(line.mid(blank).trimmed());

        // Each line gets a fresh parser, with a program name in front as argv[0], so the line is
        // judged alone. An unknown option fails parse, and a value given to an option that takes
        // none is left over as a positional argument.
        QCommandLineParser parser;
        parser.addOptions(allowed);
        if (!parser.parse(QStringList{QStringLiteral("velmora-downloader")} + tokens))
            return lineError(parser.errorText());
        if (!parser.positionalArguments().isEmpty())
            return lineError(tr("%1 takes no value").arg(tokens.constFirst()));
        arguments << tokens;
    }
    return true;
}

} // namespace velmora
