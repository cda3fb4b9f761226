/*
 * Builds browser cookie stores on disk for the tests that read them: a Firefox profile tree with
 * two profiles and their SQLite stores, and Chromium "Cookies" databases whose values are plain or
 * encrypted. The FirefoxProfile constructor writes the ini files, then a stale store in the older
 * profile, then the current store in WAL mode with automatic checkpoints off. It checkpoints once
 * so the first cookies reach the main file, and it keeps m_db open so that rows from later
 * addToLog calls stay in the -wal file. writeChromiumCookies fills the meta and cookies tables,
 * using encryptChromiumValue when a prefix is given.
 */
#include "support/browserstores.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sqlite3.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace fs = std::filesystem;

namespace {

// The moz_uniqueid constraint means the same name, host and path cannot go into one store twice;
// such an insert fails at step and insertFirefox throws.
const char *const MozCookiesTable =
    "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', "
    "name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, "
    "creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, "
    "sameSite INTEGER DEFAULT 0, rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0, "
    "isPartitionedAttributeSet INTEGER DEFAULT 0, "
    "CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes))";

// Runs one or more statements with no row callback. On failure it copies SQLite's message before
// freeing it, using "?" when there is none, and puts the failing SQL in the exception.
void execute(sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error("SQLite: " + text + " in " + sql);
    }
}

// Prepares one statement and reuses it for every cookie: bind, step, reset. Columns not taken from
// StoredCookie are fixed: an empty originAttributes, constant access and creation times, and
// schemeMap 1. An empty vector inserts nothing.
void insertFirefox(sqlite3 *db, const std::vector<StoredCookie> &cookies)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO moz_cookies (originAttributes, name, value, host, path, expiry, "
                           "lastAccessed, creationTime, isSecure, isHttpOnly, inBrowserElement, sameSite, "
                           "rawSameSite, schemeMap) VALUES ('', ?, ?, ?, ?, ?, 1700000000000000, "
                           "1700000000000000, ?, ?, 0, 0, 0, 1)",
                           -1, &statement, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (const StoredCookie &cookie : cookies) {
        sqlite3_bind_text(statement, 1, cookie.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, cookie.value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, cookie.host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 4, cookie.path.c_str(), -1, SQLITE_TRANSIENT);
        // Firefox keeps session cookies with an expiry too; far ahead here.
        sqlite3_bind_int64(statement, 5, cookie.expires ? cookie.expires : 4102444800);
        // The bools bind as 0 or 1.
        sqlite3_bind_int(statement, 6, cookie.secure);
        sqlite3_bind_int(statement, 7, cookie.httpOnly);
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // Reset lets the statement run again; every parameter is rebound on the next pass, so no
        // value carries over.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

// Returns the 32 raw digest bytes, not hex. Building the string with an explicit length keeps any
// zero bytes.
std::string sha256(const std::string &text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(text.data()), text.size(), digest);
    return std::string(reinterpret_cast<const char *>(digest), sizeof digest);
}

// Binary mode writes the text byte for byte. A failed open leaves the stream bad, so the flush
// check also catches that.
void writeText(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

FirefoxProfile::FirefoxProfile(const std::string &root, const std::vector<StoredCookie> &cookies)
    : m_root(root)
{
    const fs::path base(root);
    fs::create_directories(base / "x1y2z3w4.default-release");
    fs::create_directories(base / "a0b0c0d0.default");
    // Both ini files name the default-release folder as the installation's default, while
    // Profile1, the older folder, carries Default=1. A reader that follows Default=1 lands on the
    // stale store.
    writeText(base / "installs.ini", "[4F96D1932A9F858E]\nDefault=x1y2z3w4.default-release\nLocked=1\n");
    writeText(base / "profiles.ini", "[Install4F96D1932A9F858E]\nDefault=x1y2z3w4.default-release\nLocked=1\n\n"
                                     "[Profile1]\nName=default\nIsRelative=1\nPath=a0b0c0d0.default\nDefault=1\n\n"
                                     "[Profile0]\nName=default-release\nIsRelative=1\n"
                                     "Path=x1y2z3w4.default-release\n\n"
                                     "[General]\nStartWithLastProfile=1\nVersion=2\n");
    // The older profile's store holds the same cookies with stale values: picking it is
    // a fault the site notices.
    {
        // Works on a copy, so the caller's cookies keep their values.
        std::vector<StoredCookie> stale = cookies;
        for (StoredCookie &cookie : stale)
            cookie.value = "stale";
        sqlite3 *old = nullptr;
        const std::string oldStore = (base / "a0b0c0d0.default" / "cookies.sqlite").string();
        if (sqlite3_open(oldStore.c_str(), &old) != SQLITE_OK)
            throw std::runtime_error("cannot create " + oldStore);
        execute(old, MozCookiesTable);
        insertFirefox(old, stale);
        // This store is closed at once and stays in the default journal mode, so all of its rows
        // are in cookies.sqlite itself.
        sqlite3_close(old);
    }
    m_store = (base / "x1y2z3w4.default-release" / "cookies.sqlite").string();
    if (sqlite3_open(m_store.c_str(), &m_db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + m_store);
    // WAL is set before the table exists, and autocheckpoint 0 keeps every later write in
    // cookies.sqlite-wal until a checkpoint is asked for.
    execute(m_db, "PRAGMA journal_mode = WAL");
    execute(m_db, "PRAGMA wal_autocheckpoint = 0");
    execute(m_db, "PRAGMA user_version = 12");
    execute(m_db, MozCookiesTable);
    insertFirefox(m_db, cookies);
    // What the browser had written back into the database itself.
    execute(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

FirefoxProfile::~FirefoxProfile()
{
    sqlite3_close(m_db);
}

// The constructor's checkpoint has already run and autocheckpoint is off, so these rows exist only
// in the -wal file. Repeating a cookie from the constructor breaks moz_uniqueid and throws.
void FirefoxProfile::addToLog(const std::vector<StoredCookie> &cookies)
{
    insertFirefox(m_db, cookies);
}

// Keys are full path strings and values raw bytes. The ini files and any -wal or -shm files are
// included; directories are skipped. The files are read while m_db is still open.
std::map<std::string, std::string> FirefoxProfile::files() const
{
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(m_root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        contents[entry.path().string()] = text.str();
    }
    return contents;
}

// The key comes from PBKDF2-HMAC-SHA1 with one iteration, 16 bytes long. The salt is passed
// without its terminating zero, and the IV is sixteen spaces.
std::string encryptChromiumValue(const std::string &plain, const std::string &prefix, const std::string &password)
{
    static const unsigned char Salt[] = "saltysalt";
    unsigned char key[16];
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), Salt, sizeof Salt - 1, 1, sizeof key,
                           key);
    unsigned char iv[16];
    std::memset(iv, ' ', sizeof iv);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv);
    // PKCS padding adds 1 to 16 bytes, so plain plus 16 always fits. A 5-byte value gives 16
    // bytes, and a 16-byte value gives 32.
    std::string out(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    EVP_EncryptUpdate(context, bytes, &written, reinterpret_cast<const unsigned char *>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, bytes + written, &last);
    EVP_CIPHER_CTX_free(context);
    // Trims the buffer to what was written. With a three-character prefix and a 5-byte value, the
    // result is 3 + 16 = 19 bytes.
    out.resize(static_cast<std::size_t>(written + last));
    return prefix + out;
}

void writeChromiumCookies(const std::string &path, int version, const std::vector<StoredCookie> &cookies,
                          const std::string &prefix, const std::string &password)
{
    fs::create_directories(fs::path(path).parent_path());
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path);
    execute(db, "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)");
    // version and last_compatible_version both get `version`.
    execute(db, "INSERT INTO meta VALUES ('mmap_status', '-1'), ('version', '" + std::to_string(version)
                    + "'), ('last_compatible_version', '" + std::to_string(version) + "')");
    execute(db, "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,"
                "top_frame_site_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,"
                "encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,"
                "is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,"
                "has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,"
                "samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,"
                "last_update_utc INTEGER NOT NULL,source_type INTEGER NOT NULL,"
                "has_cross_site_ancestor INTEGER NOT NULL)");
    execute(db, "CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, "
                "has_cross_site_ancestor, name, path, source_scheme, source_port)");
    sqlite3_stmt *statement = nullptr;
    // Constant columns: creation, access and update times, an empty top_frame_site_key, priority
    // 1, samesite -1, source_scheme 1, port 80, source_type 0 and has_cross_site_ancestor 0.
    // Because of cookies_unique_index, a repeated host, name and path fails the step and throws.
    sqlite3_prepare_v2(db,
                       "INSERT INTO cookies VALUES (13350000000000000, ?, '', ?, ?, ?, ?, ?, ?, ?, "
                       "13350000000000000, ?, ?, 1, -1, 1, 80, 13350000000000000, 0, 0)",
                       -1, &statement, nullptr);
    for (const StoredCookie &cookie : cookies) {
        std::string plain = cookie.value;
        std::string encrypted;
        if (!prefix.empty()) {
            // With a prefix, the value column is left empty and encrypted_value holds the
            // ciphertext. From version 24 on, the 32-byte host digest goes in front of the value,
            // so a 5-byte value becomes 37 bytes, then 48 of ciphertext, then 51 with a
            // three-character prefix. Without a prefix, encrypted_value is an empty blob.
            encrypted = encryptChromiumValue(version >= 24 ? sha256(cookie.host) + plain : plain, prefix, password);
            plain.clear();
        }
        // Microseconds since 1601.
        const std::int64_t expires = cookie.expires ? (cookie.expires + 11644473600) * 1000000 : 0;
        sqlite3_bind_text(statement, 1, cookie.host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, cookie.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, plain.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 4, encrypted.data(), static_cast<int>(encrypted.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 5, cookie.path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 6, expires);
        sqlite3_bind_int(statement, 7, cookie.secure);
        sqlite3_bind_int(statement, 8, cookie.httpOnly);
        // has_expires and is_persistent are both 1 exactly when expires is nonzero.
        sqlite3_bind_int(statement, 9, cookie.expires != 0);
        sqlite3_bind_int(statement, 10, cookie.expires != 0);
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
