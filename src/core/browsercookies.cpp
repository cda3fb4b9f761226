#include "core/browsercookies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {

struct BrowserInfo
{
    const char *name;
    Browser kind;
    const char *configFolder;   // under $XDG_CONFIG_HOME; empty for Firefox
    const char *keyringApplication;
};

const std::array<BrowserInfo, 6> Browsers = {{
    {"firefox", Browser::Firefox, "", ""},
    {"chromium", Browser::Chromium, "chromium", "chromium"},
    {"chrome", Browser::Chrome, "google-chrome", "chrome"},
    {"brave", Browser::Brave, "BraveSoftware/Brave-Browser", "brave"},
    {"edge", Browser::Edge, "microsoft-edge", "microsoft-edge"},
    {"vivaldi", Browser::Vivaldi, "vivaldi", "vivaldi"},
}};

const BrowserInfo *browserInfo(const std::string &name)
{
    for (const BrowserInfo &info : Browsers) {
        if (name == info.name)
            return &info;
    }
    return nullptr;
}

const BrowserInfo &browserInfo(Browser kind)
{
    for (const BrowserInfo &info : Browsers) {
        if (info.kind == kind)
            return info;
    }
    return Browsers.front();
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isFile(const fs::path &path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// One [section] of profiles.ini with its keys.
using IniSection = std::map<std::string, std::string>;

std::vector<std::pair<std::string, IniSection>> readIni(const fs::path &path)
{
    std::vector<std::pair<std::string, IniSection>> sections;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const std::size_t end = line.find(']');
            sections.emplace_back(line.substr(1, end == std::string::npos ? std::string::npos : end - 1),
                                  IniSection{});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || sections.empty())
            continue;
        sections.back().second[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return sections;
}

fs::path firefoxProfileFolder(const fs::path &root, const IniSection &profile)
{
    const auto path = profile.find("Path");
    if (path == profile.end())
        return {};
    const auto relative = profile.find("IsRelative");
    if (relative != profile.end() && relative->second == "0")
        return fs::path(path->second);
    return root / path->second;
}

// The cookie store of the profile profiles.ini in `root` names for `wanted` (empty: the
// default one); empty when there is none.
fs::path firefoxCookieStore(const fs::path &root, const std::string &wanted)
{
    const auto sections = readIni(root / "profiles.ini");
    std::vector<IniSection> profiles;
    for (const auto &[name, keys] : sections) {
        if (name.rfind("Profile", 0) == 0)
            profiles.push_back(keys);
    }
    auto storeOf = [&](const fs::path &folder) -> fs::path {
        return !folder.empty() && isFile(folder / "cookies.sqlite") ? folder / "cookies.sqlite" : fs::path();
    };
    if (!wanted.empty()) {
        for (const IniSection &profile : profiles) {
            const fs::path folder = firefoxProfileFolder(root, profile);
            const auto name = profile.find("Name");
            if ((name != profile.end() && name->second == wanted) || folder.filename() == wanted)
                return storeOf(folder);
        }
        return {};
    }
    // The default of the installation comes first: newer versions keep one per install.
    for (const auto &[name, keys] : sections) {
        const auto chosen = keys.find("Default");
        if (name.rfind("Install", 0) == 0 && chosen != keys.end()) {
            for (const IniSection &profile : profiles) {
                const auto path = profile.find("Path");
                if (path != profile.end() && path->second == chosen->second) {
                    if (fs::path store = storeOf(firefoxProfileFolder(root, profile)); !store.empty())
                        return store;
                }
            }
        }
    }
    for (const IniSection &profile : profiles) {
        const auto isDefault = profile.find("Default");
        if (isDefault != profile.end() && isDefault->second == "1") {
            if (fs::path store = storeOf(firefoxProfileFolder(root, profile)); !store.empty())
                return store;
        }
    }
    if (profiles.size() == 1)
        return storeOf(firefoxProfileFolder(root, profiles.front()));
    return {};
}

// A private folder for the copy of a store, removed with what it holds; termination
// signals are held back while it exists, so no copy of the cookies outlives the read.
class PrivateCopyFolder
{
public:
    PrivateCopyFolder()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&held, signal);
        m_masked = pthread_sigmask(SIG_BLOCK, &held, &m_previous) == 0;

        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code error;
        fs::path base = runtime && *runtime == '/' && fs::is_directory(runtime, error) ? fs::path(runtime)
                                                                                      : fs::temp_directory_path(error);
        if (base.empty())
            base = "/tmp";
        std::string pattern = (base / "velmora-cookies-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        else
            m_error = std::strerror(errno);
    }

    ~PrivateCopyFolder()
    {
        if (!m_path.empty()) {
            std::error_code error;
            fs::remove_all(m_path, error);
        }
        if (m_masked)
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

    PrivateCopyFolder(const PrivateCopyFolder &) = delete;
    PrivateCopyFolder &operator=(const PrivateCopyFolder &) = delete;

    const fs::path &path() const { return m_path; }
    const std::string &error() const { return m_error; }

private:
    sigset_t m_previous{};
    bool m_masked = false;
    fs::path m_path;
    std::string m_error;
};

struct DatabaseDeleter
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

std::string columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = static_cast<const char *>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

// Text libcurl's cookie lines cannot carry: their separators and control characters.
bool fitsCookieLine(const std::string &text)
{
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

constexpr std::int64_t SecondsFrom1601To1970 = 11644473600;
// Firefox keeps seconds; a newer store may hold milliseconds, which are beyond any second
// count of the next thousands of years.
constexpr std::int64_t LargestSecondCount = 100000000000;

bool sha256Matches(const std::string &text, const std::string &digestPrefix)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(text.data()), text.size(), digest);
    return digestPrefix.size() >= SHA256_DIGEST_LENGTH
           && std::memcmp(digest, digestPrefix.data(), SHA256_DIGEST_LENGTH) == 0;
}

class StoreReader
{
public:
    StoreReader(const BrowserProfile &profile, const std::vector<std::string> &hosts, std::int64_t now,
                SafeStoragePassword keyring)
        : m_profile(profile), m_now(now), m_keyring(keyring)
    {
        for (const std::string &host : hosts)
            m_hosts.push_back(lower(host));
    }

    BrowserCookieRead read()
    {
        readCopy();
        // The keyring is asked only once the copy is gone: it may take its time.
        if (m_result.failure.empty())
            decryptPending();
        return m_result;
    }

private:
    // A Chromium cookie whose value is still encrypted.
    struct Pending
    {
        BrowserCookie cookie;
        std::string hostKey;
        std::string encrypted;
    };

    void readCopy()
    {
        PrivateCopyFolder folder;
        if (folder.path().empty()) {
            m_result.failure = folder.error();
            return;
        }
        const fs::path source(m_profile.cookieDatabase);
        const fs::path copy = folder.path() / source.filename();
        std::error_code error;
        if (!fs::copy_file(source, copy, error)) {
            m_result.failure = error.message();
            return;
        }
        fs::path log = source;
        log += "-wal";
        if (isFile(log)) {
            fs::path logCopy = copy;
            logCopy += "-wal";
            if (!fs::copy_file(log, logCopy, error)) {
                m_result.failure = error.message();
                return;
            }
        }
        sqlite3 *raw = nullptr;
        const int opened = sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        Database db(raw);
        if (opened != SQLITE_OK) {
            m_result.failure = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(opened);
            return;
        }
        if (m_profile.kind == Browser::Firefox)
            readFirefox(db.get());
        else
            readChromium(db.get());
    }

    Statement prepare(sqlite3 *db, const char *sql)
    {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
            m_result.failure = sqlite3_errmsg(db);
            sqlite3_finalize(raw);
            return {};
        }
        return Statement(raw);
    }

    bool wanted(const BrowserCookie &cookie) const
    {
        return std::any_of(m_hosts.begin(), m_hosts.end(),
                           [&](const std::string &host) { return cookie.matchesHost(host); });
    }

    void keep(BrowserCookie cookie)
    {
        if (cookie.expires != 0 && cookie.expires <= m_now)
            return;
        if (cookie.path.empty() || cookie.path[0] != '/')
            cookie.path = "/";
        if (!fitsCookieLine(cookie.domain) || !fitsCookieLine(cookie.path) || !fitsCookieLine(cookie.name)
            || !fitsCookieLine(cookie.value) || cookie.name.empty())
            return;
        m_result.cookies.push_back(std::move(cookie));
    }

    // What ends a walk over the rows: its last step's result.
    void endRows(sqlite3 *db, int result)
    {
        if (result != SQLITE_DONE)
            m_result.failure = sqlite3_errmsg(db);
    }

    // Where a row's cookie goes: both stores select host, path, secure and HttpOnly first.
    static BrowserCookie placeOf(sqlite3_stmt *row)
    {
        BrowserCookie cookie;
        cookie.domain = lower(columnText(row, 0));
        cookie.path = columnText(row, 1);
        cookie.secure = sqlite3_column_int(row, 2) != 0;
        cookie.httpOnly = sqlite3_column_int(row, 3) != 0;
        return cookie;
    }

    void readFirefox(sqlite3 *db)
    {
        // Cookies of containers and private windows carry origin attributes; the default
        // context has none.
        Statement statement = prepare(db, "SELECT host, path, isSecure, isHttpOnly, expiry, name, value "
                                          "FROM moz_cookies WHERE originAttributes = ''");
        if (!statement)
            return;
        int result;
        while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
            BrowserCookie cookie = placeOf(statement.get());
            if (!wanted(cookie))
                continue;
            std::int64_t expiry = sqlite3_column_int64(statement.get(), 4);
            if (expiry > LargestSecondCount)
                expiry /= 1000;
            cookie.expires = std::max<std::int64_t>(expiry, 0);
            cookie.name = columnText(statement.get(), 5);
            cookie.value = columnText(statement.get(), 6);
            keep(std::move(cookie));
        }
        endRows(db, result);
    }

    int metaVersion(sqlite3 *db)
    {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'version'", -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return 0;
        }
        Statement statement(raw);
        if (sqlite3_step(statement.get()) != SQLITE_ROW)
            return 0;
        return sqlite3_column_int(statement.get(), 0);
    }

    // The keyring's password, asked for once.
    const std::optional<std::string> &keyringPassword()
    {
        if (!m_askedKeyring) {
            m_askedKeyring = true;
            std::string password;
            m_result.keyringProblem =
                m_keyring ? m_keyring(KeyringApplication(m_profile.kind), password, m_result.keyringDetail)
                          : KeyringProblem::Absent;
            if (m_result.keyringProblem == KeyringProblem::None)
                m_keyringPassword = password;
        }
        return m_keyringPassword;
    }

    void readChromium(sqlite3 *db)
    {
        m_version = metaVersion(db);
        Statement statement = prepare(db, "SELECT host_key, path, is_secure, is_httponly, expires_utc, name, "
                                          "value, encrypted_value FROM cookies");
        if (!statement)
            return;
        int result;
        while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
            BrowserCookie cookie = placeOf(statement.get());
            if (!wanted(cookie))
                continue;
            const std::int64_t expires = sqlite3_column_int64(statement.get(), 4);
            cookie.expires = expires == 0 ? 0 : std::max<std::int64_t>(expires / 1000000 - SecondsFrom1601To1970, 1);
            if (cookie.expires != 0 && cookie.expires <= m_now)
                continue;
            cookie.name = columnText(statement.get(), 5);
            const std::string encrypted = columnText(statement.get(), 7);
            if (encrypted.empty()) {
                cookie.value = columnText(statement.get(), 6);
                keep(std::move(cookie));
                continue;
            }
            m_pending.push_back({std::move(cookie), columnText(statement.get(), 0), encrypted});
        }
        endRows(db, result);
    }

    void decryptPending()
    {
        for (Pending &pending : m_pending) {
            std::string password;
            if (pending.encrypted.rfind("v11", 0) == 0) {
                const std::optional<std::string> &fromKeyring = keyringPassword();
                if (!fromKeyring) {
                    ++m_result.withoutKeyring;
                    continue;
                }
                password = *fromKeyring;
            } else {
                password = "peanuts";
            }
            std::string plain;
            if (!DecryptChromiumValue(pending.encrypted, password, plain)) {
                ++m_result.undecryptable;
                continue;
            }
            // From version 24 on, the value is bound to its host: the SHA-256 of the host
            // comes first.
            if (m_version >= 24) {
                if (!sha256Matches(pending.hostKey, plain)) {
                    ++m_result.undecryptable;
                    continue;
                }
                plain.erase(0, SHA256_DIGEST_LENGTH);
            }
            pending.cookie.value = std::move(plain);
            keep(std::move(pending.cookie));
        }
        m_pending.clear();
    }

    const BrowserProfile &m_profile;
    std::vector<std::string> m_hosts;
    std::int64_t m_now;
    SafeStoragePassword m_keyring;
    bool m_askedKeyring = false;
    std::optional<std::string> m_keyringPassword;
    int m_version = 0;
    std::vector<Pending> m_pending;
    BrowserCookieRead m_result;
};

struct CipherDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

BrowserFolders BrowserFolders::fromEnvironment()
{
    BrowserFolders folders;
    if (const char *home = std::getenv("HOME"))
        folders.home = home;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folders.xdgConfigHome = config;
    return folders;
}

const std::vector<std::string> &BrowserNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const BrowserInfo &info : Browsers)
            list.emplace_back(info.name);
        return list;
    }();
    return names;
}

std::string KeyringApplication(Browser browser)
{
    return browserInfo(browser).keyringApplication;
}

BrowserProfile FindBrowserProfile(const std::string &choice, const BrowserFolders &folders)
{
    BrowserProfile found;
    const std::size_t colon = choice.find(':');
    found.browser = choice.substr(0, colon);
    if (colon != std::string::npos)
        found.profile = choice.substr(colon + 1);
    const BrowserInfo *info = browserInfo(lower(found.browser));
    if (!info) {
        found.problem = BrowserProfile::Problem::UnknownBrowser;
        return found;
    }
    found.kind = info->kind;
    const fs::path home(folders.home);
    const fs::path config = folders.xdgConfigHome.empty() ? home / ".config" : fs::path(folders.xdgConfigHome);

    // A profile given as a folder is taken as it is.
    if (found.profile.find('/') != std::string::npos) {
        const fs::path folder(found.profile);
        found.lookedIn.push_back(folder.string());
        for (const char *name : {"cookies.sqlite", "Network/Cookies", "Cookies"}) {
            const bool ours = (info->kind == Browser::Firefox) == (std::strcmp(name, "cookies.sqlite") == 0);
            if (ours && isFile(folder / name)) {
                found.cookieDatabase = (folder / name).string();
                return found;
            }
        }
        found.problem = BrowserProfile::Problem::NoProfile;
        return found;
    }

    if (info->kind == Browser::Firefox) {
        const fs::path roots[] = {home / ".mozilla/firefox", config / "mozilla/firefox",
                                  home / "snap/firefox/common/.mozilla/firefox",
                                  home / ".var/app/org.mozilla.firefox/.mozilla/firefox"};
        for (const fs::path &root : roots)
            found.lookedIn.push_back(root.string());
        for (const fs::path &root : roots) {
            if (!isFile(root / "profiles.ini"))
                continue;
            const fs::path store = firefoxCookieStore(root, found.profile);
            if (!store.empty()) {
                found.cookieDatabase = store.string();
                return found;
            }
        }
    } else {
        const fs::path folder = config / info->configFolder / (found.profile.empty() ? "Default" : found.profile);
        found.lookedIn.push_back(folder.string());
        // Newer versions keep the store in the profile's Network folder.
        for (const char *name : {"Network/Cookies", "Cookies"}) {
            if (isFile(folder / name)) {
                found.cookieDatabase = (folder / name).string();
                return found;
            }
        }
    }
    found.problem = BrowserProfile::Problem::NoProfile;
    return found;
}

bool BrowserCookie::matchesHost(const std::string &host) const
{
    const std::string wanted = lower(host);
    if (domain.empty() || domain[0] != '.')
        return lower(domain) == wanted;
    const std::string bare = lower(domain.substr(1));
    return wanted == bare
           || (wanted.size() > bare.size() && wanted.ends_with(bare) && wanted[wanted.size() - bare.size() - 1] == '.');
}

std::string BrowserCookie::netscapeLine() const
{
    const bool wholeDomain = !domain.empty() && domain[0] == '.';
    return (httpOnly ? "#HttpOnly_" : "") + domain + '\t' + (wholeDomain ? "TRUE" : "FALSE") + '\t' + path + '\t'
           + (secure ? "TRUE" : "FALSE") + '\t' + std::to_string(expires) + '\t' + name + '\t' + value;
}

BrowserCookieRead ReadBrowserCookies(const BrowserProfile &profile, const std::vector<std::string> &hosts,
                                     std::int64_t now, SafeStoragePassword keyring)
{
    return StoreReader(profile, hosts, now, keyring).read();
}

bool DecryptChromiumValue(const std::string &encrypted, const std::string &password, std::string &plain)
{
    constexpr std::size_t PrefixSize = 3;
    constexpr int KeySize = 16;
    if (encrypted.size() <= PrefixSize || (encrypted.size() - PrefixSize) % KeySize != 0)
        return false;
    if (encrypted.compare(0, PrefixSize, "v10") != 0 && encrypted.compare(0, PrefixSize, "v11") != 0)
        return false;
    static const unsigned char Salt[] = "saltysalt";
    unsigned char key[KeySize];
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), Salt, sizeof Salt - 1, 1,
                               KeySize, key)
        != 1)
        return false;
    unsigned char iv[KeySize];
    std::memset(iv, ' ', sizeof iv);
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1)
        return false;
    const auto *in = reinterpret_cast<const unsigned char *>(encrypted.data()) + PrefixSize;
    const int inSize = static_cast<int>(encrypted.size() - PrefixSize);
    std::string out(static_cast<std::size_t>(inSize) + KeySize, '\0');
    int written = 0;
    int last = 0;
    auto *outBytes = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_DecryptUpdate(context.get(), outBytes, &written, in, inSize) != 1
        || EVP_DecryptFinal_ex(context.get(), outBytes + written, &last) != 1)
        return false;
    out.resize(static_cast<std::size_t>(written + last));
    plain = std::move(out);
    return true;
}

} // namespace velmora
