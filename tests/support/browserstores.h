#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

// Cookie stores made as the browsers make them, for the tests that read them.

// One cookie to put into a store.
struct StoredCookie
{
    std::string host;         // ".example.com" for a whole domain, else the host itself
    std::string name;
    std::string value;
    std::string path = "/";
    std::int64_t expires = 0; // seconds since 1970; 0: a session cookie
    bool secure = false;
    bool httpOnly = false;
};

// A Firefox profile folder: profiles.ini in `root` with an [Install...] section whose
// default is the profile "<id>.default-release", an older profile with Default=1 beside
// it, and in the installation's default profile a cookies.sqlite of moz_cookies in WAL
// mode. The store's writer stays open like a running browser's, with checkpoints off, so
// cookies added after the first ones stay in cookies.sqlite-wal.
class FirefoxProfile
{
public:
    // `root`: ~/.mozilla/firefox or another folder Firefox looks in.
    FirefoxProfile(const std::string &root, const std::vector<StoredCookie> &cookies);
    ~FirefoxProfile();
    FirefoxProfile(const FirefoxProfile &) = delete;
    FirefoxProfile &operator=(const FirefoxProfile &) = delete;

    // Adds cookies the browser just received: they are only in the -wal log.
    void addToLog(const std::vector<StoredCookie> &cookies);

    const std::string &cookieStore() const { return m_store; }
    // Every file under the root with its content.
    std::map<std::string, std::string> files() const;

private:
    std::string m_root;
    std::string m_store;
    sqlite3 *m_db = nullptr;
};

// The password of Chromium's "v10" values.
inline const std::string ChromiumBuiltInPassword = "peanuts";

// A Chromium "Cookies" database at `path` (its folders made) with the `cookies` and `meta`
// tables of meta version `version`: the values encrypted with `prefix` ("v10" or "v11")
// and `password`, from version 24 on after the SHA-256 of their host. An empty prefix
// keeps the values in the plain `value` column.
void writeChromiumCookies(const std::string &path, int version, const std::vector<StoredCookie> &cookies,
                          const std::string &prefix, const std::string &password);

// `plain` encrypted as Chromium does it: prefix, then AES-128-CBC under the PBKDF2 key.
std::string encryptChromiumValue(const std::string &plain, const std::string &prefix, const std::string &password);
