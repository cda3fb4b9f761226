#pragma once

#include <map>

#include <QCoreApplication>
#include <QString>

#include "app/pagefailure.h"

namespace velmora {

// The --cookies file, looked at before libcurl's cookie engine reads it.
class CookieFile
{
    Q_DECLARE_TR_FUNCTIONS(velmora::CookieFile)

public:
    // Checks that every line of the Netscape cookie file `path` is blank, a # comment or a
    // cookie line (an optional #HttpOnly_ prefix, then seven tab-separated fields: domain,
    // TRUE/FALSE, a path starting with /, TRUE/FALSE, an expiry in seconds, 0 for a
    // session cookie, a name and a value); CR LF line ends are taken. Returns an empty
    // string, or the message naming the file, the line and what is wrong with it.
    static QString check(const QString &path);

    // A one-line warning when others than the owner may read `path` (it holds a
    // session); empty otherwise.
    static QString exposureWarning(const QString &path);

    // Whether an HTTP status refuses what a signed-in reader would get: 401 or 403.
    static bool refuses(long status);
    // Whether a page of `failures` ended on such a refusal.
    static bool refusedAny(const std::map<int, PageFailure> &failures);
    // What to add to the reason of a refused address: a sign-in may be needed, --cookies.
    static QString signInHint();
};

} // namespace velmora
