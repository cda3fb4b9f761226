// Runs of the real program with what a signed-in archivist sets up once: a cookie file
// against a site that keeps its issues for signed-in readers, a command after each issue,
// a queue that stops at the first archived address. Against the fake site on 127.0.0.1.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "core/atomicfile.h"
#include "downloaderrun.h"
#include "site/fakesite.h"
#include "support/freeport.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

const std::string SessionCookie = "session=s3cr3t";

// Shorthand that turns the std::string paths and addresses from TempDir and the fake site into the
// QString arguments the program's command line takes.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// The program on the fake site, with an empty configuration home and cache inside
// `home`, which is also its working folder.
DownloaderRun runDownloader(const site::FakeSite &fakeSite, const TempDir &home, const QStringList &arguments)
{
    // Each test makes a fresh TempDir for `home`, so no cache or settings carry over from an
    // earlier run. Because `home` is also the working folder, a shell command run by --exec
    // creates relative files there, which is where the exec test looks for "pwned".
    return runDownloader(fakeSite, {home.file("cache"), home.file("config"), home.path()}, arguments);
}

// Other fields keep site::Issue's defaults. The tests that need a second, distinct issue copy this
// one and change its itemId, title and picturePath.
site::Issue twoPageIssue()
{
    site::Issue issue;
    issue.pageCount = 2;
    issue.tileWidth = 40;
    issue.tileHeight = 50;
    return issue;
}

// True only when a "cookie" header was logged and it contains SessionCookie anywhere in its value,
// so the session sent alongside other cookies still counts. The lookup uses the lowercase header
// name.
bool carriesSession(const site::LoggedRequest &request)
{
    const auto cookie = request.headers.find("cookie");
    return cookie != request.headers.end() && cookie->second.find(SessionCookie) != std::string::npos;
}

// Always writes home/cookies.txt, replacing any earlier one in the same home. Mode 0600 keeps the
// file private to its owner, so these runs do not trigger the warning about readable cookie files
// that the usage-error test provokes with 0644.
std::string cookieFile(const TempDir &home, const std::string &text)
{
    const std::string path = home.file("cookies.txt");
    velmora::WriteFileAtomically(path, text);
    ::chmod(path.c_str(), 0600);
    return path;
}

TEST(SignedInRun, TheCookieFileOpensTheIssueByDomainAndPath)
{
    site::Scenario scenario;
    scenario.issues = {twoPageIssue()};
    // From here on, the fake site refuses any request that does not carry this cookie.
    scenario.requiredCookie = SessionCookie;
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);

    // `complete` true means the run must fetch the whole issue with the cookie. False means the
    // site refuses the first request, and the run ends with status 3.
    struct Row
    {
        const char *name;
        std::string cookies; // empty: no --cookies
        bool complete;
    };
    const std::string header = "# Netscape HTTP Cookie File\r\n";
    // One passing row and four that must not send the cookie. The passing row uses the
    // HttpOnly-prefixed domain line, path "/" and expiry 0. The failing rows use a path "/data"
    // that does not cover the reader page, a different domain, an expiry the row calls expired,
    // and no file at all.
    const Row rows[] = {
        {"the site's cookie, session, HttpOnly, CR LF",
         header + "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\ts3cr3t\r\n", true},
        {"a cookie for /data only",
         "127.0.0.1\tFALSE\t/data\tFALSE\t2145916800\tsession\ts3cr3t\n", false},
        {"another domain", "other.example\tTRUE\t/\tFALSE\t0\tsession\ts3cr3t\n", false},
        {"an expired cookie", "127.0.0.1\tFALSE\t/\tFALSE\t1000000000\tsession\ts3cr3t\n", false},
        {"no cookie file", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir home;
        QStringList arguments{QStringLiteral("-o"), q(home.file("out")), q(fakeSite.readerUrl())};
        if (!row.cookies.empty())
            arguments = QStringList{QStringLiteral("--cookies"), q(cookieFile(home, row.cookies))} + arguments;
        // The same fake site serves every row, so its log is cleared to hold only this row's
        // requests.
        fakeSite.clearLog();
        const DownloaderRun run = runDownloader(fakeSite, home, arguments);
        const std::vector<site::LoggedRequest> requests = fakeSite.requests();
        // At least one request must have reached the site, so the all_of and none_of checks below
        // cannot pass on an empty log.
        ASSERT_FALSE(requests.empty());
        if (row.complete) {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            // Reader page, layout query and every tile brought the cookie.
            EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), carriesSession));
            // At least one POST must be among them, so the cookie check covered more than plain
            // GET requests.
            EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                    [](const site::LoggedRequest &r) { return r.method == "POST"; }));
            EXPECT_GT(fakeSite.countRequests(".jpg"), 0);
            EXPECT_TRUE(fs::exists(home.file("out/样刊周报2011_05_-春季-夏季 -/0002.jpg")));
        } else {
            EXPECT_EQ(run.exitCode, 3) << run.errors;
            EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), carriesSession));
            // The refused reader page ends the address at once: no layout query or tile request
            // follows it.
            EXPECT_EQ(requests.size(), 1u); // the refused reader page
            EXPECT_EQ(requests.front().status, 403);
            EXPECT_NE(run.errors.find("HTTP 403"), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find("a sign-in may be needed; give the cookies of a signed-in browser "
                                      "with --cookies FILE"),
                      std::string::npos)
                << run.errors;
        }
    }
}

TEST(SignedInRun, TilesTheSiteRefusesEndTheAddressWithStatusThree)
{
    site::Scenario scenario;
    scenario.issues = {twoPageIssue()};
    // The site demands a Referer the program never sends. The refusal must still end the address
    // with status 3 and print the --cookies hint, even with -q.
    scenario.requiredReferer = "http://elsewhere.example/";
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir home;
    const DownloaderRun run = runDownloader(fakeSite, home, {QStringLiteral("-q"), QStringLiteral("-o"),
                                                       q(home.file("out")), q(fakeSite.readerUrl())});
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    EXPECT_NE(run.errors.find("HTTP 403"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("with --cookies FILE"), std::string::npos) << run.errors;
}

TEST(SignedInRun, AUsageErrorNamesTheCookieLine)
{
    site::FakeSite fakeSite;
    fakeSite.start(0);
    TempDir home;
    const std::string cookies = cookieFile(home, "# Netscape HTTP Cookie File\n127.0.0.1 FALSE / FALSE 0 a b\n");
    const DownloaderRun run = runDownloader(fakeSite, home, {QStringLiteral("--cookies"), q(cookies), q(fakeSite.readerUrl())});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors.rfind("velmora-downloader: cookie file \"" + cookies + "\", line 2: not a cookie line: ", 0),
              0u)
        << run.errors;
    // The cookie file is read before any network access: a bad line means no request at all.
    EXPECT_TRUE(fakeSite.requests().empty());

    // A session others can read is only warned about.
    const std::string readable = home.file("readable.txt");
    velmora::WriteFileAtomically(readable, "# Netscape HTTP Cookie File\n");
    ::chmod(readable.c_str(), 0644);
    // The file holds only the header line, and --simulate keeps the run from downloading. The run
    // still ends with 0, and only a warning is printed.
    const DownloaderRun warned = runDownloader(fakeSite, home, {QStringLiteral("--cookies"), q(readable), QStringLiteral("--simulate"),
                                                          q(fakeSite.readerUrl())});
    EXPECT_EQ(warned.exitCode, 0) << warned.errors;
    EXPECT_NE(warned.errors.find("warning: other users may read the cookie file \"" + readable + "\""),
              std::string::npos)
        << warned.errors;
}

TEST(SignedInRun, ExecRunsAfterEachCompleteIssueWithItsValuesQuoted)
{
    site::Issue hostile = twoPageIssue();
    // Shell syntax of every kind: $( ), a single quote, a double quote and backticks. If {title}
    // reached the shell unquoted, one of the touch commands would create "pwned" or "pwned2" in
    // home.
    hostile.title = "$(touch pwned); echo 'x\" `touch pwned2`";
    site::Issue second = twoPageIssue();
    second.itemId = 547901;
    second.title = "样刊月刊";
    second.picturePath = "/2011/0601/m3q";
    site::Scenario scenario;
    scenario.issues = {hostile, second};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir home;
    const std::string log = home.file("exec.log");
    // A port from FreeLocalPort, where the test expects nothing to answer, so this address fails
    // between two good ones.
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/magazine/reader_1.html";

    // Each run appends its values; the second one fails, the queue still goes on.
    const QString command = QStringLiteral("printf '%s|%s|%s\\n' {title} {} {cbz} >> '%1'; "
                                           "case {title} in 样刊月刊*) exit 4;; esac")
                                .arg(q(log));
    // Queue: the first issue, the unreachable address, the second issue, then the first issue
    // again, which gives a third run of the command.
    const DownloaderRun run = runDownloader(
        fakeSite, home,
        {QStringLiteral("--cbz"), QStringLiteral("--exec"), command, QStringLiteral("-o"), q(home.file("out")),
         q(fakeSite.readerUrl(hostile.itemId)), q(unreachable), q(fakeSite.readerUrl(second.itemId)),
         q(fakeSite.readerUrl(hostile.itemId))});
    // The failed address's status 3 wins over the --exec failure of the second issue.
    EXPECT_EQ(run.exitCode, 3) << run.errors; // the unreachable address
    EXPECT_FALSE(fs::exists(home.file("pwned")));
    EXPECT_FALSE(fs::exists(home.file("pwned2")));
    EXPECT_NE(run.errors.find("the --exec command failed: it exited with status 4"), std::string::npos) << run.errors;

    const std::string lines = velmora::ReadWholeFile(log);
    // Nothing for the address that failed; both issues, and the first again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    const std::string firstLine = lines.substr(0, lines.find('\n'));
    EXPECT_EQ(firstLine.rfind(hostile.title + "|" + home.file("out") + "/", 0), 0u) << firstLine;
    EXPECT_TRUE(firstLine.ends_with(".cbz")) << firstLine;
    // The {cbz} value is the field after the last '|'. The first issue's title contains no '|', so
    // the split is unambiguous.
    const std::string cbz = firstLine.substr(firstLine.rfind('|') + 1);
    EXPECT_TRUE(fs::exists(cbz)) << cbz;

    // Only the failing command, with every issue complete: status 1.
    const DownloaderRun failing = runDownloader(
        fakeSite, home, {QStringLiteral("--exec"), command, QStringLiteral("-o"), q(home.file("out")),
                         q(fakeSite.readerUrl(second.itemId))});
    // All issues are complete and only the command failed, so the status is 1.
    EXPECT_EQ(failing.exitCode, 1) << failing.errors;
}

TEST(SignedInRun, BreakOnExistingStopsTheQueueAtTheFirstArchivedAddress)
{
    site::Issue first = twoPageIssue();
    site::Issue second = twoPageIssue();
    second.itemId = 547901;
    second.title = "样刊月刊";
    second.picturePath = "/2011/0601/m3q";
    site::Scenario scenario;
    scenario.issues = {first, second};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir home;
    const std::string archive = home.file("archive.txt");
    // The archive already lists the first issue's id, so the first address of the queue is
    // archived.
    velmora::WriteFileAtomically(archive, "547882 样刊周报\n");
    const QStringList queue{q(fakeSite.readerUrl(first.itemId)), q(fakeSite.readerUrl(second.itemId))};
    const QStringList options{QStringLiteral("--download-archive"), q(archive), QStringLiteral("-o"), q(home.file("out"))};

    const DownloaderRun stopped = runDownloader(fakeSite, home, QStringList{QStringLiteral("--break-on-existing")} + options + queue);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.errors;
    // No request at all: the archived address is recognised from its id before anything is
    // fetched, and the queue ends there with status 0.
    EXPECT_TRUE(fakeSite.requests().empty());
    EXPECT_NE(stopped.errors.find("--break-on-existing: the queue stops here"), std::string::npos) << stopped.errors;

    // Without it the archived address is skipped and the next one is fetched.
    const DownloaderRun skipped = runDownloader(fakeSite, home, QStringList{QStringLiteral("--simulate")} + options + queue);
    EXPECT_EQ(skipped.exitCode, 0) << skipped.errors;
    // The log was empty after the first run and was not cleared, so any request here comes from
    // fetching the second issue.
    EXPECT_FALSE(fakeSite.requests().empty());
}

} // namespace
