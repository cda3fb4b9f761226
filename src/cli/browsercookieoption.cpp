#include "cli/browsercookieoption.h"

#include <ctime>

#include "core/browsercookies.h"
#include "core/keyringpassword.h"

namespace velmora {

namespace {

// "host:port" or "[v6]:port" without its port.
std::string withoutPort(const QString &host)
{
    QString name = host.trimmed();
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype end = name.indexOf(QLatin1Char(']'));
        return (end > 0 ? name.mid(1, end - 1) : name).toStdString();
    }
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        name.truncate(colon);
    return name.toStdString();
}

QString keyringReason(const BrowserCookieRead &read, const QString &browser)
{
    switch (read.keyringProblem) {
    case KeyringProblem::Locked:
        return BrowserCookieOption::tr("the desktop keyring that holds %1's password is locked; unlock it "
                                       "and run again")
            .arg(browser);
    case KeyringProblem::NoPassword:
        return BrowserCookieOption::tr("the desktop keyring holds no password of %1").arg(browser);
    case KeyringProblem::Absent:
    case KeyringProblem::None:
        break;
    }
    return BrowserCookieOption::tr("no desktop keyring answered (%1)")
        .arg(QString::fromStdString(read.keyringDetail));
}

} // namespace

bool BrowserCookieOption::read(const QString &choice, const QStringList &hosts, std::vector<std::string> &lines,
                               QString &error, QStringList &warnings)
{
    const BrowserProfile profile = FindBrowserProfile(choice.toStdString(), BrowserFolders::fromEnvironment());
    const QString browser = QString::fromStdString(profile.browser);
    QStringList lookedIn;
    for (const std::string &folder : profile.lookedIn)
        lookedIn << QString::fromStdString(folder);
    switch (profile.problem) {
    case BrowserProfile::Problem::UnknownBrowser: {
        QStringList names;
        for (const std::string &name : BrowserNames())
            names << QString::fromStdString(name);
        error = tr("--cookies-from-browser: '%1' is no browser whose cookies can be read (%2)")
                    .arg(browser, names.join(QStringLiteral(", ")));
        return false;
    }
    case BrowserProfile::Problem::NoProfile:
        error = profile.profile.empty()
                    ? tr("--cookies-from-browser: no %1 profile with a cookie store; looked in %2")
                          .arg(browser, lookedIn.join(QStringLiteral(", ")))
                    : tr("--cookies-from-browser: no %1 profile \"%2\" with a cookie store; looked in %3")
                          .arg(browser, QString::fromStdString(profile.profile), lookedIn.join(QStringLiteral(", ")));
        return false;
    case BrowserProfile::Problem::None:
        break;
    }

    std::vector<std::string> names;
    for (const QString &host : hosts) {
        const std::string name = withoutPort(host);
        if (!name.empty())
            names.push_back(name);
    }
    const BrowserCookieRead read =
        ReadBrowserCookies(profile, names, static_cast<std::int64_t>(std::time(nullptr)), KeyringSafeStoragePassword);
    const QString store = QString::fromStdString(profile.cookieDatabase);
    if (!read.failure.empty()) {
        error = tr("--cookies-from-browser: cannot read %1's cookie store \"%2\": %3")
                    .arg(browser, store, QString::fromStdString(read.failure));
        return false;
    }
    if (read.withoutKeyring > 0)
        warnings << tr("warning: %1 of %2's cookies skipped: %3")
                        .arg(read.withoutKeyring)
                        .arg(browser, keyringReason(read, browser));
    if (read.undecryptable > 0)
        warnings << tr("warning: %1 of %2's cookies skipped: their values cannot be decrypted")
                        .arg(read.undecryptable)
                        .arg(browser);
    lines.clear();
    for (const BrowserCookie &cookie : read.cookies)
        lines.push_back(cookie.netscapeLine());
    return true;
}

} // namespace velmora
