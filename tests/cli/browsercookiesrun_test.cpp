// Runs of the real program signed in with a browser's own cookie store: a Firefox profile
// whose newest cookie is still in its -wal log while the browser holds it open, Chromium
// stores of both value formats, one whose password is in a real desktop keyring. Against
// the fake site on 127.0.0.1, which keeps its issue for signed-in readers.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "core/atomicfile.h"
#include "downloaderrun.h"
#include "privatekeyring.h"
#include "site/fakesite.h"
#include "support/browserstores.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

const std::string SessionCookie = "session=s3cr3t";

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

site::Issue twoPageIssue()
{
    site::Issue issue;
    issue.pageCount = 2;
    issue.tileWidth = 40;
    issue.tileHeight = 50;
    return issue;
}

bool carries(const site::LoggedRequest &request, const std::string &cookie)
{
    const auto header = request.headers.find("cookie");
    return header != request.headers.end() && header->second.find(cookie) != std::string::npos;
}

// The site's session, with what a browser keeps beside it: a cookie of the site's domain
// and one of another site.
std::vector<StoredCookie> browserCookies()
{
    return {{"127.0.0.1", "session", "s3cr3t", "/", 0, false, true},
            {"127.0.0.1", "lang", "zh", "/", 4102444800},
            {".other.example", "tracker", "t0ken", "/", 4102444800}};
}

// The environment of a run whose home is `home`: the browsers' folders under it, and a
// runtime folder of its own where the private copy of a store is made.
QProcessEnvironment homeEnvironment(const TempDir &home, QProcessEnvironment env = {})
{
    fs::create_directories(home.file("run"));
    ::chmod(home.file("run").c_str(), 0700);
    env.insert(QStringLiteral("HOME"), q(home.path()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), q(home.file("run")));
    return env;
}

DownloaderRun runSignedIn(const site::FakeSite &fakeSite, const TempDir &home, const QStringList &arguments,
                          const QProcessEnvironment &env)
{
    return runDownloader(fakeSite, {home.file("cache"), home.file("config"), home.path()}, arguments, env);
}

TEST(BrowserCookiesRun, EachBrowsersStoreSignsTheRunIn)
{
    site::Scenario scenario;
    scenario.issues = {twoPageIssue()};
    scenario.requiredCookie = SessionCookie;
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);

    struct Row
    {
        const char *name;
        QString browser;
        // Makes the store under the home folder; returns a check made after the run.
        std::function<std::function<void()>(const TempDir &, QProcessEnvironment &)> make;
        bool fromConfigFile = false;
    };
    // Kept alive over the run: the browser holding its store open.
    std::unique_ptr<FirefoxProfile> firefox;
    std::unique_ptr<PrivateKeyring> keyring;
    const Row rows[] = {
        {"firefox, the session only in the -wal log of the open store", QStringLiteral("firefox"),
         [&](const TempDir &home, QProcessEnvironment &) -> std::function<void()> {
             std::vector<StoredCookie> cookies = browserCookies();
             const StoredCookie session = cookies.front();
             cookies.erase(cookies.begin());
             firefox = std::make_unique<FirefoxProfile>(home.file(".mozilla/firefox"), cookies);
             firefox->addToLog({session});
             const auto before = firefox->files();
             return [&, before] { EXPECT_EQ(firefox->files(), before) << "the profile's files changed"; };
         }},
        {"chromium, v10 values of meta version 23", QStringLiteral("chromium"),
         [](const TempDir &home, QProcessEnvironment &) -> std::function<void()> {
             writeChromiumCookies(home.file("config/chromium/Default/Cookies"), 23, browserCookies(), "v10",
                                  ChromiumBuiltInPassword);
             return {};
         }},
        {"chrome, v10 values of meta version 24, named in the configuration file", QStringLiteral("chrome"),
         [](const TempDir &home, QProcessEnvironment &) -> std::function<void()> {
             writeChromiumCookies(home.file("config/google-chrome/Default/Cookies"), 24, browserCookies(), "v10",
                                  ChromiumBuiltInPassword);
             fs::create_directories(home.file("config/velmora-downloader"));
             velmora::WriteFileAtomically(home.file("config/velmora-downloader/config"),
                                          "--cookies-from-browser chrome\n");
             return {};
         },
         true},
        {"brave's profile, v11 values with the keyring's password", QStringLiteral("brave:Profile 1"),
         [&](const TempDir &home, QProcessEnvironment &env) -> std::function<void()> {
             keyring = std::make_unique<PrivateKeyring>(q(home.file("keyring")));
             keyring->storeSafeStoragePassword(QStringLiteral("Brave Safe Storage"), QStringLiteral("brave"),
                                               QStringLiteral("br4ve-key"));
             env = keyring->environment();
             writeChromiumCookies(home.file("config/BraveSoftware/Brave-Browser/Profile 1/Cookies"), 24,
                                  browserCookies(), "v11", "br4ve-key");
             return {};
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir home;
        QProcessEnvironment env;
        const std::function<void()> check = row.make(home, env);
        QStringList arguments{QStringLiteral("-o"), q(home.file("out")), q(fakeSite.readerUrl())};
        if (!row.fromConfigFile)
            arguments = QStringList{QStringLiteral("--cookies-from-browser"), row.browser} + arguments;
        fakeSite.clearLog();
        const DownloaderRun run = runSignedIn(fakeSite, home, arguments, homeEnvironment(home, env));
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.errors.find("warning"), std::string::npos) << run.errors;
        const std::vector<site::LoggedRequest> requests = fakeSite.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_TRUE(std::all_of(requests.begin(), requests.end(),
                                [](const site::LoggedRequest &r) { return carries(r, SessionCookie); }));
        EXPECT_TRUE(std::all_of(requests.begin(), requests.end(),
                                [](const site::LoggedRequest &r) { return carries(r, "lang=zh"); }));
        EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                                 [](const site::LoggedRequest &r) { return carries(r, "t0ken"); }));
        EXPECT_GT(fakeSite.countRequests(".jpg"), 0);
        EXPECT_TRUE(fs::exists(home.file("out/样刊周报2011_05_-春季-夏季 -/0002.jpg")));
        // No copy of the store is left behind.
        EXPECT_TRUE(fs::is_empty(home.file("run"))) << "the private copy is still there";
        if (check)
            check();
        firefox.reset();
        keyring.reset();
    }
}

TEST(BrowserCookiesRun, ValuesWithoutTheKeyringsPasswordAreCountedAndTheRunGoesOn)
{
    site::Scenario scenario;
    scenario.issues = {twoPageIssue()};
    scenario.requiredCookie = SessionCookie;
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);

    struct Row
    {
        const char *name;
        bool locked; // a keyring with the item, locked; else no keyring on the bus at all
        std::string warning;
    };
    const Row rows[] = {
        {"a locked keyring", true,
         "velmora-downloader: warning: 2 of chromium's cookies skipped: the desktop keyring that holds chromium's "
         "password is locked; unlock it and run again\n"},
        {"no keyring", false, "velmora-downloader: warning: 2 of chromium's cookies skipped: no desktop keyring answered ("},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir home;
        writeChromiumCookies(home.file("config/chromium/Default/Cookies"), 24, browserCookies(), "v11", "k3y");
        std::unique_ptr<PrivateKeyring> keyring;
        QProcessEnvironment env;
        if (row.locked) {
            keyring = std::make_unique<PrivateKeyring>(q(home.file("keyring")));
            keyring->storeSafeStoragePassword(QStringLiteral("Chromium Safe Storage"), QStringLiteral("chromium"),
                                              QStringLiteral("k3y"));
            keyring->lock();
            env = keyring->environment();
        } else {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + q(home.file("nobus")));
        }
        fakeSite.clearLog();
        const DownloaderRun run = runSignedIn(
            fakeSite, home,
            {QStringLiteral("--cookies-from-browser"), QStringLiteral("chromium"), QStringLiteral("-o"),
             q(home.file("out")), q(fakeSite.readerUrl())},
            homeEnvironment(home, env));
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        EXPECT_EQ(run.errors.rfind(row.warning, 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n') >= 2, true) << run.errors;
        // The run went on: the reader page was asked for, without a cookie.
        const std::vector<site::LoggedRequest> requests = fakeSite.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().status, 403);
        EXPECT_TRUE(fs::is_empty(home.file("run")));
    }
}

TEST(BrowserCookiesRun, NoSuchBrowserOrProfileIsAUsageErrorBeforeAnyRequest)
{
    site::FakeSite fakeSite;
    fakeSite.start(0);
    struct Row
    {
        const char *name;
        QString choice;
        bool withAddress; // without one the window would open
        std::vector<std::string> expected; // parts of the message, in order
    };
    const Row rows[] = {
        {"firefox without a profile", QStringLiteral("firefox"), true,
         {"velmora-downloader: --cookies-from-browser: no firefox profile with a cookie store; looked in ",
          "/.mozilla/firefox, ", "/config/mozilla/firefox, ", "/snap/firefox/common/.mozilla/firefox, ",
          "/.var/app/org.mozilla.firefox/.mozilla/firefox\n"}},
        {"a chrome profile that is not there", QStringLiteral("chrome:Work"), true,
         {"velmora-downloader: --cookies-from-browser: no chrome profile \"Work\" with a cookie store; looked in ",
          "/config/google-chrome/Work\n"}},
        {"no such browser, before the window", QStringLiteral("mosaic"), false,
         {"velmora-downloader: --cookies-from-browser: 'mosaic' is no browser whose cookies can be read "
          "(firefox, chromium, chrome, brave, edge, vivaldi)\n"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir home;
        QStringList arguments{QStringLiteral("--cookies-from-browser"), row.choice};
        if (row.withAddress)
            arguments << q(fakeSite.readerUrl());
        fakeSite.clearLog();
        const DownloaderRun run = runSignedIn(fakeSite, home, arguments, homeEnvironment(home));
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        std::size_t at = 0;
        for (const std::string &part : row.expected) {
            at = run.errors.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << " in " << run.errors;
        }
        EXPECT_TRUE(fakeSite.requests().empty());
    }
}

} // namespace
