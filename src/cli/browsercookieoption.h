#pragma once

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace velmora {

// --cookies-from-browser BROWSER[:PROFILE]: the site's cookies, read from the browser's
// own store before any request and kept in memory.
class BrowserCookieOption
{
    Q_DECLARE_TR_FUNCTIONS(velmora::BrowserCookieOption)

public:
    // Reads the cookies of `hosts` (host or host:port) from the store `choice` names, as
    // Netscape cookie lines into `lines`. False with `error` when there is no such browser
    // or profile (naming the folders looked in) or the store cannot be read; cookies left
    // out for want of the keyring's password or because they cannot be decrypted are
    // counted in one line each of `warnings`.
    static bool read(const QString &choice, const QStringList &hosts, std::vector<std::string> &lines,
                     QString &error, QStringList &warnings);
};

} // namespace velmora
