/*
 * Checks a Netscape-format cookie file and its permissions, and spots the HTTP refusals that
 * suggest cookies are needed. check reads at most 16 MiB and walks the lines, stopping at the
 * first that the NUL test or lineProblem rejects. exposureWarning looks only at the read bits.
 * refuses, refusedAny and signInHint go together when pages fail with 401 or 403.
 */
#include "cli/cookiefile.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QList>

namespace velmora {

namespace {

// Far above any browser's export; a larger file is no cookie file.
constexpr qint64 MaxCookieFileBytes = 16 * 1024 * 1024;
constexpr int CookieFields = 7;

bool isFlag(const QByteArray &field)
{
    const QByteArray upper = field.toUpper();
    return upper == "TRUE" || upper == "FALSE";
}

bool isExpiry(const QByteArray &field)
{
    // At most 18 digits keeps the number below 2^63, so it fits a signed 64-bit time. A sign or
    // any other character fails.
    if (field.isEmpty() || field.size() > 18)
        return false;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// What is wrong with the cookie line `line` (its #HttpOnly_ prefix taken off); empty
// when nothing is.
QString lineProblem(const QByteArray &line)
{
    // A trailing tab yields an empty last field, so a cookie with an empty value still counts
    // seven fields. The value itself is never checked.
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != CookieFields)
        return CookieFile::tr("expected 7 fields separated by tabs (domain, subdomains, path, "
                              "secure, expiry, name, value), found %1")
            .arg(fields.size());
    if (fields[0].trimmed().isEmpty())
        return CookieFile::tr("the domain is empty");
    if (!isFlag(fields[1]))
        return CookieFile::tr("the second field (subdomains) is \"%1\", not TRUE or FALSE")
            .arg(QString::fromUtf8(fields[1]));
    if (!fields[2].startsWith('/'))
        return CookieFile::tr("the path \"%1\" does not start with /").arg(QString::fromUtf8(fields[2]));
    if (!isFlag(fields[3]))
        return CookieFile::tr("the fourth field (secure) is \"%1\", not TRUE or FALSE")
            .arg(QString::fromUtf8(fields[3]));
    if (!isExpiry(fields[4]))
        return CookieFile::tr("the expiry \"%1\" is not a time in seconds (0 for a session cookie)")
            .arg(QString::fromUtf8(fields[4]));
    if (fields[5].isEmpty())
        return CookieFile::tr("the cookie has no name");
    return {};
}

} // namespace

QString CookieFile::check(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tr("cannot read the cookie file \"%1\": %2").arg(path, file.errorString());
    // The limit is shown in MiB: 16 MiB shifted right by 20 gives 16.
    if (file.size() > MaxCookieFileBytes)
        return tr("the cookie file \"%1\" is larger than %2 MiB: not a cookie file")
            .arg(path, QString::number(MaxCookieFileBytes >> 20));
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return tr("cannot read the cookie file \"%1\": %2").arg(path, file.errorString());

    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // The 10-character prefix is removed so that an HttpOnly cookie is checked like any other
        // line. Any other # line is a comment.
        if (line.startsWith("#HttpOnly_"))
            line.remove(0, int(sizeof "#HttpOnly_") - 1);
        else if (line.startsWith('#'))
            continue;
        // A NUL byte is tested before the fields. Only the first bad line is reported, numbered
        // from 1.
        QString problem = line.contains('\0') ? tr("the line holds a NUL byte") : lineProblem(line);
        if (!problem.isEmpty())
            return tr("cookie file \"%1\", line %2: not a cookie line: %3").arg(path, QString::number(i + 1), problem);
    }
    return {};
}

QString CookieFile::exposureWarning(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Any group or other read bit warns: mode 0644 does, 0600 does not. A path that cannot be
    // stat'ed gives no warning.
    if ((info.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return {};
    return tr("warning: other users may read the cookie file \"%1\", which holds a session "
              "(chmod 600 keeps it yours)")
        .arg(path);
}

bool CookieFile::refuses(long status)
{
    return status == 401 || status == 403;
}

bool CookieFile::refusedAny(const std::map<int, PageFailure> &failures)
{
    for (const auto &[page, failure] : failures) {
        // Only failures of the HTTP status kind count; any other kind is skipped whatever its
        // status.
        if (failure.kind == PageFailure::Kind::HttpStatus && refuses(failure.status))
            return true;
    }
    return false;
}

QString CookieFile::signInHint()
{
    return tr("the site refused access: a sign-in may be needed; give the cookies of a "
              "signed-in browser with --cookies FILE or --cookies-from-browser BROWSER");
}

} // namespace velmora
