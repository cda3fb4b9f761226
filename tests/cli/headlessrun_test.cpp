// The real program without a window, run as a user would from a shell or cron: no
// DISPLAY, no QT_QPA_PLATFORM, against the fake site on 127.0.0.1.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "core/atomicfile.h"
#include "downloaderrun.h"
#include "site/fakesite.h"
#include "support/command.h"
#include "support/freeport.h"
#include "support/jpegfixture.h"
#include "support/tempdir.h"
#include "support/tinyproxy.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

std::string pageFile(const std::string &dir, int page)
{
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.jpg", page);
    return dir + name;
}

// The cache folder of every run of these tests: the reader pages go there.
const TempDir &cacheHome()
{
    static const TempDir dir;
    return dir;
}

// Every run of these tests keeps its reader pages in one cache folder, which holds no
// configuration file.
DownloaderHome home()
{
    return {cacheHome().path()};
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::set<std::string> namesIn(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Every tile region of the page image shows the colour the site filled that tile with.
void expectStitched(const std::string &file, const site::Issue &issue, int page)
{
    SCOPED_TRACE("page " + std::to_string(page));
    DecodedJpeg image;
    try {
        image = decodeJpeg(file);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
        return;
    }
    const int rows = site::TileRows(issue.tilesPerPage);
    int x = 0;
    for (int column = 1; column <= 3; ++column) {
        int y = 0;
        for (int row = 1; row <= rows; ++row) {
            const site::Size tile = site::TileSize(issue, row, column);
            const int px = x + site::TileSize(issue, 1, column).width / 2;
            const int py = y + tile.height / 2;
            ASSERT_LT(px, image.width);
            ASSERT_LT(py, image.height);
            const Rgb actual = image.pixel(px, py);
            const Rgb expected = site::TileColour(page, row, column);
            EXPECT_TRUE(nearColour(actual, expected, 12))
                << "tile (" << row << "," << column << "): " << describe(actual) << ", expected "
                << describe(expected);
            y += site::TileSize(issue, row, 1).height;
        }
        x += site::TileSize(issue, 1, column).width;
    }
}

// The issue folder holds the stitched pages `first` to `last` of `issue` and nothing else.
void expectOnlyStitchedPages(const std::string &issueDir, const site::Issue &issue, int first, int last)
{
    std::set<std::string> expected;
    for (int page = first; page <= last; ++page)
        expected.insert(pageFile("", page).substr(1));
    EXPECT_EQ(namesIn(issueDir), expected);
    for (int page = first; page <= last; ++page)
        expectStitched(pageFile(issueDir, page), issue, page);
}

site::Issue smallIssue()
{
    site::Issue issue;
    issue.pageCount = 8; // the whole issue: pages 1 to 8
    issue.tilesPerPage = 12;
    issue.tileWidth = 40;
    issue.tileHeight = 50;
    issue.unequalTiles = true;
    return issue;
}

const std::string IssueFolder = "样刊周报2011_05_-春季-夏季 -";

TEST(HeadlessRun, FailingTilesHealAndTheIssueEndsStitchedAndPacked)
{
    const site::Issue issue = smallIssue();
    site::Scenario scenario;
    scenario.issues = {issue};
    scenario.faults = {
        {"0002_3_2.jpg", site::FaultKind::Status404, 1, 0},
        {"0004_4_3.jpg", site::FaultKind::Status500, 2, 0},
        {"0005_1_1.jpg", site::FaultKind::EmptyBody, 1, 0},
        {"0007_2_3.jpg", site::FaultKind::Truncated, 1, 0},
    };
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--cbz"), QStringLiteral("--pdf"),
                                                 QStringLiteral("--output"), q(out.path()),
                                                 q(fakeSite.readerUrl(issue.itemId))});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    // Not a terminal: one plain line per stage, in the window's words.
    EXPECT_NE(run.errors.find(IssueFolder + ": pages 1 to 8 (共8页), 12 tiles per page, into"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(IssueFolder + ": 下载中 (0/8 pages fetched, 0 joined)\n"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("补图开始"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(IssueFolder + ": 组图完毕 (8/8 pages fetched, 8 joined)\n"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("可以点击下载"), std::string::npos) << "there is nothing to click";
    EXPECT_EQ(run.errors.find("你的IE没有使用的代理服务器"), std::string::npos)
        << "no proxy was asked for";
    EXPECT_EQ(run.errors.find('\r'), std::string::npos);

    // DIR holds the issue folder and the two books, the folder only pages; the reader
    // page is in the cache folder.
    const std::string issueDir = out.file(IssueFolder);
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{IssueFolder, IssueFolder + ".cbz",
                                                          IssueFolder + ".pdf"}));
    EXPECT_TRUE(fs::exists(cacheHome().file("velmora-downloader/547882/index.html")));
    std::set<std::string> pages;
    for (int page = 1; page <= 8; ++page)
        pages.insert(pageFile("", page).substr(1));
    EXPECT_EQ(namesIn(issueDir), pages);
    for (int page = 1; page <= 8; ++page)
        expectStitched(pageFile(issueDir, page), issue, page);

    // The requests of the window's run: the reader page, the layout query, then the
    // first tile of page 0 (not served) and of page 8 (kept), asked while the pages
    // between download, and every tile of the range until it came. A failed tile alone
    // is asked for again; a truncated one is saved, fails its page's stitch, and the page
    // is fetched again.
    const std::vector<site::LoggedRequest> log = fakeSite.requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/magazine/reader_547882.html");
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].path, "/magazine/reader/ajaxOriginalPage/");
    EXPECT_EQ(log[1].body, "current_arr=0&item_id=547882&magazine_id=4711");
    std::map<std::string, int> asked;
    for (std::size_t i = 2; i < log.size(); ++i) {
        EXPECT_EQ(log[i].method, "GET") << log[i].path;
        ++asked[log[i].path.substr(log[i].path.rfind('/') + 1)];
    }
    EXPECT_EQ(asked.size(), 8u * 12u + 1u) << "tiles outside the range, or some never asked for";
    EXPECT_EQ(asked["0000_1_1.jpg"], 1);
    EXPECT_EQ(asked["0008_1_1.jpg"], 1);
    std::map<std::string, int> expected;
    for (const auto &fault : scenario.faults)
        expected[fault.tile] = fault.times + 1;
    for (const auto &[tile, count] : asked) {
        SCOPED_TRACE(tile);
        if (tile == "0007_2_3.jpg") {
            EXPECT_GE(count, 2);
        } else if (tile.rfind("0007_", 0) == 0) {
            EXPECT_GE(count, 1);
            EXPECT_LE(count, 2);
        } else {
            EXPECT_EQ(count, expected.count(tile) ? expected[tile] : 1);
        }
    }

    // The books hold the page files byte for byte, in page order.
    int error = 0;
    zip_t *archive = zip_open((issueDir + ".cbz").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << error;
    ASSERT_EQ(zip_get_num_entries(archive, 0), 9);
    for (int page = 1; page <= 8; ++page) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, static_cast<zip_uint64_t>(page - 1), 0, &stat), 0);
        EXPECT_EQ(pageFile("", page).substr(1), stat.name);
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
        std::string data(stat.size, '\0');
        zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(page - 1), 0);
        ASSERT_NE(file, nullptr);
        zip_fread(file, data.data(), data.size());
        zip_fclose(file);
        EXPECT_EQ(data, velmora::ReadWholeFile(pageFile(issueDir, page))) << "page " << page;
    }
    zip_discard(archive);

    const std::string pdf = issueDir + ".pdf";
    const CommandResult check = runCommand({"qpdf", "--check", pdf});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(runCommand({"qpdf", "--show-npages", pdf}).output, "8\n");
    TempDir images;
    ASSERT_EQ(runCommand({"pdfimages", "-all", pdf, images.file("p")}).exitCode, 0);
    for (int page = 1; page <= 8; ++page) {
        char name[16];
        std::snprintf(name, sizeof name, "p-%03d.jpg", page - 1);
        EXPECT_EQ(velmora::ReadWholeFile(images.file(name)),
                  velmora::ReadWholeFile(pageFile(issueDir, page)))
            << "page " << page;
    }
}

// A whole run of the real program keeps its tile connections open: the site's log shows
// no more connections for the tiles of a 5-page issue than tiles are fetched at once.
TEST(HeadlessRun, TilesComeOverKeptConnections)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 6; // pages 1 to 5
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--first"), QStringLiteral("1"),
                                                 QStringLiteral("--last"), QStringLiteral("5"),
                                                 QStringLiteral("--output"), q(out.path()),
                                                 q(fakeSite.readerUrl(issue.itemId))});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (int page = 1; page <= 5; ++page)
        expectStitched(pageFile(out.file(IssueFolder), page), issue, page);
    EXPECT_EQ(fakeSite.countRequests(".jpg"), 5 * 12);
    EXPECT_LE(fakeSite.countConnections(".jpg"), 12);
}

// Without a window nobody waits for the whole range before the first page is joined:
// the site keeps the last tile of page 4 back until page 1's image is in the folder,
// which in the window's order would come only after that tile.
TEST(HeadlessRun, APageIsJoinedWhileTheLaterPagesDownload)
{
    const site::Issue issue = smallIssue();
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    TempDir out;
    const std::string firstPage = pageFile(out.file(IssueFolder), 1);
    std::atomic<int> heldTiles{0};
    std::atomic<bool> joinedMeanwhile{false};
    fakeSite.setTileHold([&](const std::string &tile) {
        if (tile != "0004_4_3.jpg" || heldTiles++ > 0)
            return;
        // Bounded, so that the window's order fails here instead of hanging.
        for (int i = 0; i < 6000 && !fs::exists(firstPage); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        joinedMeanwhile = fs::exists(firstPage);
    });
    fakeSite.start(0);

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--first"), QStringLiteral("1"),
                                                 QStringLiteral("--last"), QStringLiteral("4"),
                                                 QStringLiteral("--output"), q(out.path()),
                                                 q(fakeSite.readerUrl(issue.itemId))});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(heldTiles, 1);
    EXPECT_TRUE(joinedMeanwhile) << "page 1 was not joined while a tile of page 4 was outstanding";
    EXPECT_EQ(fakeSite.countRequests(".jpg"), 4 * 12);
    expectOnlyStitchedPages(out.file(IssueFolder), issue, 1, 4);
}

// The first tiles of page 0 and page N are asked about while the pages between download;
// here the site answers about page N only once every page between has been joined. The
// first line still says what the probes found, the stage texts that came meanwhile follow
// with the count they were set with, and no tile is asked for twice.
TEST(HeadlessRun, TheEndsAnsweredAfterTheFirstRoundKeepTheOrderOfTheLines)
{
    const site::Issue issue = smallIssue();
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    TempDir out;
    const std::string issueDir = out.file(IssueFolder);
    std::atomic<int> heldProbes{0};
    std::atomic<bool> joinedMeanwhile{false};
    fakeSite.setTileHold([&](const std::string &tile) {
        if (tile != "0008_1_1.jpg" || heldProbes++ > 0)
            return;
        const auto allJoined = [&] {
            for (int page = 1; page <= 7; ++page) {
                if (!fs::exists(pageFile(issueDir, page)))
                    return false;
            }
            return true;
        };
        // Bounded, so that probes asked before the download fail here instead of hanging.
        for (int i = 0; i < 6000 && !allJoined(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        joinedMeanwhile = allJoined();
    });
    fakeSite.start(0);

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--output"), q(out.path()),
                                                 q(fakeSite.readerUrl(issue.itemId))});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(heldProbes, 1);
    EXPECT_TRUE(joinedMeanwhile) << "the pages between were not joined while page 8 was asked about";
    // Every line after Initialise's, in order: what the probes found comes first.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < run.errors.size();) {
        const std::size_t end = run.errors.find('\n', start);
        lines.push_back(run.errors.substr(start, end - start));
        start = end == std::string::npos ? run.errors.size() : end + 1;
    }
    ASSERT_GE(lines.size(), 4u) << run.errors;
    EXPECT_EQ(lines[1].rfind(IssueFolder + ": pages 1 to 8 (共8页), 12 tiles per page, into", 0), 0u)
        << run.errors;
    // Page 0 answered 404: the issue's numbering, said plainly, not as an error.
    EXPECT_EQ(lines[1].substr(lines[1].size() - std::string("; the site has no page 0").size()),
              "; the site has no page 0")
        << run.errors;
    EXPECT_EQ(lines[1].find("404"), std::string::npos) << run.errors;
    // Set when the download started, with no page fetched or joined yet.
    EXPECT_EQ(lines[2], IssueFolder + ": 下载中 (0/8 pages fetched, 0 joined)") << run.errors;
    EXPECT_EQ(lines[3].rfind(IssueFolder + ": 下载完毕 (", 0), 0u) << run.errors;
    EXPECT_EQ(lines.back(), IssueFolder + ": 组图完毕 (8/8 pages fetched, 8 joined)") << run.errors;

    EXPECT_EQ(fakeSite.countRequests("0000_1_1.jpg"), 1);
    for (int page = 1; page <= 8; ++page) {
        for (int row = 1; row <= 4; ++row) {
            for (int column = 1; column <= 3; ++column) {
                char tile[16];
                std::snprintf(tile, sizeof tile, "%04d_%d_%d.jpg", page, row, column);
                EXPECT_EQ(fakeSite.countRequests(tile), 1) << tile;
            }
        }
    }
    expectOnlyStitchedPages(issueDir, issue, 1, 8);
}

TEST(HeadlessRun, ATileThatNeverComesEndsWithStatusOneAndNamesThePage)
{
    site::Issue issue = smallIssue();
    site::Scenario scenario;
    scenario.issues = {issue};
    scenario.faults = {{"0002_3_2.jpg", site::FaultKind::Status404, -1, 0}};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--last"), QStringLiteral("3"),
                                                 QStringLiteral("--cbz"), QStringLiteral("-o"),
                                                 q(out.path()), q(fakeSite.readerUrl(issue.itemId))});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    // The designed text, then why the page is missing.
    EXPECT_NE(run.errors.find("velmora-downloader: " + IssueFolder + ": 第2页仍缺图片\n"
                              "velmora-downloader: " + IssueFolder
                              + ": page 2: tile 0002_3_2.jpg: HTTP 404\n"),
              std::string::npos)
        << run.errors;
    // The other pages are there; no book of an incomplete issue.
    const std::string issueDir = out.file(IssueFolder);
    EXPECT_TRUE(fs::exists(pageFile(issueDir, 1)));
    EXPECT_FALSE(fs::exists(pageFile(issueDir, 2)));
    EXPECT_TRUE(fs::exists(pageFile(issueDir, 3)));
    EXPECT_FALSE(fs::exists(issueDir + ".cbz"));
}

TEST(HeadlessRun, AnAddressThatCannotBeReadGivesStatusThreeAndTheQueueGoesOn)
{
    site::Issue issue = smallIssue();
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;

    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/magazine/reader_1.html";
    const std::string queue = out.file("queue.txt");
    velmora::WriteFileAtomically(queue, "# two issues\n\n" + unreachable + "\n   \n  "
                                            + fakeSite.readerUrl(issue.itemId) + "  \n# done\n");

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--input"), q(queue),
                                                 QStringLiteral("--last"), QStringLiteral("2"),
                                                 QStringLiteral("-q"), QStringLiteral("-o"),
                                                 q(out.path())});
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    // Quiet: the error of the first address and nothing else.
    EXPECT_EQ(run.errors.rfind("velmora-downloader: " + unreachable + ": ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    const std::string issueDir = out.file(IssueFolder);
    EXPECT_TRUE(fs::exists(pageFile(issueDir, 1)));
    EXPECT_TRUE(fs::exists(pageFile(issueDir, 2)));
    EXPECT_FALSE(fs::exists(pageFile(issueDir, 3)));
}

TEST(HeadlessRun, UsageErrorsEndWithStatusTwoBeforeAnythingIsFetched)
{
    site::FakeSite fakeSite;
    fakeSite.start(0);
    TempDir out;
    const std::string empty = out.file("empty.txt");
    velmora::WriteFileAtomically(empty, "# nothing yet\n\n");
    const QString address = q(fakeSite.readerUrl());
    // Comment lines of exactly 65,536 bytes (the longest line there may be), ended by LF
    // and by CR LF, and one of a byte more, on line 3.
    const std::string limit = "#" + std::string(64 * 1024 - 1, 'x');
    const std::string longest = out.file("longest.txt");
    velmora::WriteFileAtomically(longest, limit + "\n" + limit + "\r\n# end\n");
    const std::string tooLong = out.file("too-long.txt");
    velmora::WriteFileAtomically(tooLong, "# fine\n" + limit + "\r\n" + limit + "x\n");

    struct Case
    {
        QStringList arguments;
        std::string message;
    };
    const Case cases[] = {
        {{QStringLiteral("--frobnicate"), address}, "velmora-downloader: Unknown option 'frobnicate'.\n"},
        {{QStringLiteral("--first"), QStringLiteral("x"), address},
         "velmora-downloader: --first: 'x' is not a page number (0 to 9999)\n"},
        {{QStringLiteral("--last"), QStringLiteral("10000"), address},
         "velmora-downloader: --last: '10000' is not a page number (0 to 9999)\n"},
        {{QStringLiteral("--first"), QStringLiteral("5"), QStringLiteral("--last"), QStringLiteral("4"), address},
         "velmora-downloader: --first 5 lies after --last 4: the range is empty\n"},
        {{QStringLiteral("--input"), q(empty)},
         "velmora-downloader: no address to download: " + empty + " holds none\n"},
        {{QStringLiteral("--input"), q(out.file("missing.txt"))},
         "velmora-downloader: cannot read the address list \"" + out.file("missing.txt") + "\""},
        {{QStringLiteral("--input"), q(longest)},
         "velmora-downloader: no address to download: " + longest + " holds none\n"},
        {{QStringLiteral("--input"), q(tooLong)},
         "velmora-downloader: the address list \"" + tooLong
             + "\" has a line longer than 64 KiB (line 3): it holds one address a line\n"},
        {{QStringLiteral("--input"), QStringLiteral("/dev/zero"), address},
         "velmora-downloader: the address list \"/dev/zero\" has a line longer than 64 KiB (line 1)"},
        {{QStringLiteral("--quiet")},
         "velmora-downloader: --quiet needs an address to download; without one the window opens"},
        // The old switch's habit: the address after --proxy is no proxy.
        {{QStringLiteral("--proxy"), address},
         "velmora-downloader: --proxy: '" + address.toStdString() + "' is not a proxy address"},
        {{QStringLiteral("--proxy"), QStringLiteral("socks5://127.0.0.1:1080"), address},
         "velmora-downloader: --proxy: 'socks5://127.0.0.1:1080' is not a proxy address"},
        {{QStringLiteral("--completion"), QStringLiteral("fish")},
         "velmora-downloader: --completion: 'fish' is not bash or zsh\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const DownloaderRun run = runDownloader(fakeSite, home(), c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("Try 'velmora-downloader --help'"), std::string::npos);
        EXPECT_EQ(run.output, "");
    }
    EXPECT_TRUE(fakeSite.requests().empty());

    // --help names every option, the exit codes and the environment.
    const DownloaderRun help = runDownloader(fakeSite, home(), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *text : {"--first", "--last", "--proxy", "--system-proxy", "--cbz", "--pdf", "--epub",
                             "SOURCE_DATE_EPOCH",
                             "--output", "--input", "--download-archive", "--error-file",
                             "--simulate", "--write-info", "--quiet", "--version", "Exit status:",
                             "\n  3 ", "130", "VELMORA_MAIN_HOST", "VELMORA_PICTURE_HOST"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
    EXPECT_EQ(help.output.find("test-pauses"), std::string::npos);
    EXPECT_EQ(help.output.find("--completion"), std::string::npos);
    // The completion scripts, printed without a window and without touching the site.
    for (const char *shell : {"bash", "zsh"}) {
        SCOPED_TRACE(shell);
        const DownloaderRun completion = runDownloader(fakeSite, home(), {QStringLiteral("--completion"), QString::fromLatin1(shell)});
        EXPECT_EQ(completion.exitCode, 0) << completion.errors;
        EXPECT_NE(completion.output.find("--output"), std::string::npos);
        EXPECT_EQ(completion.output.find("test-pauses"), std::string::npos);
    }
    EXPECT_TRUE(fakeSite.requests().empty());
    EXPECT_EQ(runDownloader(fakeSite, home(), {QStringLiteral("--version")}).output, "velmora-downloader 1.0\n");
}

TEST(HeadlessRun, AnAddressListThatNeverEndsALineIsRefusedAtOnce)
{
    site::FakeSite fakeSite;
    fakeSite.start(0);

    // Standard input that is a device without end, and a pipe that stays open after
    // 70 KiB without a line break: the program must not wait for more in either.
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "stuck pipe" : "/dev/zero");
        QProcess process;
        if (!pipe)
            process.setStandardInputFile(QStringLiteral("/dev/zero"));
        startDownloader(process, fakeSite, home(), {QStringLiteral("--input"), QStringLiteral("-")});
        ASSERT_TRUE(process.waitForStarted());
        if (pipe)
            process.write(QByteArray(70 * 1024, 'a'));
        const DownloaderRun run = finishDownloader(process);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        EXPECT_EQ(run.errors.rfind("velmora-downloader: the address list \"-\" has a line longer than "
                                   "64 KiB (line 1): it holds one address a line\n",
                                   0),
                  0u)
            << run.errors;
    }
    EXPECT_TRUE(fakeSite.requests().empty());
}

// The command line's own messages follow the locale: Simplified Chinese when it names
// mainland Chinese, Traditional for Taiwan, Hong Kong and Macau, English otherwise, and when
// none is chosen. The designed texts are the same in all of them.
TEST(HeadlessRun, MessagesFollowTheLocale)
{
    site::FakeSite fakeSite;
    TempDir out;
    struct Row
    {
        std::vector<std::pair<QString, QString>> locale;
        const char *usage;  // the start of the usage error's text
        const char *help;   // a line of --help
    };
    const Row rows[] = {
        {{}, "velmora-downloader: --first 5 lies after --last 4: the range is empty\nTry ", "Exit status:"},
        {{{"LANG", "C"}}, "velmora-downloader: --first 5 lies after --last 4", "Exit status:"},
        {{{"LANG", "en_US.UTF-8"}}, "velmora-downloader: --first 5 lies after --last 4", "Exit status:"},
        {{{"LANG", "zh_CN.UTF-8"}},
         "velmora-downloader: --first 5 在 --last 4 之后：范围为空\n运行 'velmora-downloader --help'", "退出状态："},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, "velmora-downloader: --first 5 在 --last 4 之后",
         "退出状态："},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "C"}}, "velmora-downloader: --first 5 lies after --last 4",
         "Exit status:"},
        {{{"LANG", "zh_TW.UTF-8"}},
         "velmora-downloader: --first 5 在 --last 4 之後：範圍為空\n執行 'velmora-downloader --help'", "結束狀態："},
        {{{"LANG", "zh_HK.UTF-8"}}, "velmora-downloader: --first 5 在 --last 4 之後", "結束狀態："},
        {{{"LANG", "zh_MO.UTF-8"}}, "velmora-downloader: --first 5 在 --last 4 之後", "結束狀態："},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_TW:en"}}, "velmora-downloader: --first 5 在 --last 4 之後",
         "結束狀態："},
        {{{"LANG", "zh_TW.UTF-8"}, {"LANGUAGE", "zh_CN"}}, "velmora-downloader: --first 5 在 --last 4 之后",
         "退出状态："},
    };
    const auto run = [&fakeSite](const Row &row, const QStringList &arguments) {
        QProcessEnvironment env = downloaderEnvironment(fakeSite, home());
        env.remove(QStringLiteral("LANG"));
        for (const auto &[name, value] : row.locale)
            env.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(VELMORA_DOWNLOADER));
        process.setArguments(arguments);
        process.start();
        return finishDownloader(process);
    };
    const QString address = q("http://" + fakeSite.host() + "/magazine/reader_547882.html");
    for (const Row &row : rows) {
        std::string locale;
        for (const auto &[name, value] : row.locale)
            locale += name.toStdString() + "=" + value.toStdString() + " ";
        SCOPED_TRACE(locale);
        const DownloaderRun usage =
            run(row, {QStringLiteral("--first"), QStringLiteral("5"), QStringLiteral("--last"), QStringLiteral("4"), address});
        EXPECT_EQ(usage.exitCode, 2);
        // Qt may first warn that a locale it cannot find is not UTF-8.
        EXPECT_NE(usage.errors.find(row.usage), std::string::npos) << usage.errors;
        const DownloaderRun help = run(row, {QStringLiteral("--help")});
        EXPECT_NE(help.output.find(row.help), std::string::npos) << help.output;
        EXPECT_NE(help.output.find("组图完毕"), std::string::npos);
    }
    EXPECT_TRUE(fakeSite.requests().empty());
}

TEST(HeadlessRun, AfterKillNineACompleteRunLeavesOnlyThePages)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 21; // pages 1 to 20
    site::Scenario scenario;
    scenario.issues = {issue};
    // One tile fails until the refill: by its second request every other page has its
    // image, its page's other tiles wait on disk, and its own temporary file is open.
    scenario.faults = {{"0012_2_2.jpg", site::FaultKind::Status404, -1, 0}};
    site::FakeSite fakeSite(scenario);
    std::atomic<pid_t> program{0};
    std::atomic_int asked{0};
    std::atomic_bool killed{false};
    fakeSite.setRequestLogger([&](const site::LoggedRequest &request) {
        if (request.path.ends_with("/0012_2_2.jpg") && ++asked == 2) {
            // The program may get here before a busy test thread has read its id.
            program.wait(0);
            ::kill(program, SIGKILL);
            killed = true;
        }
    });
    fakeSite.start(0);
    TempDir out;
    const QStringList arguments{QStringLiteral("-q"), QStringLiteral("--first"), QStringLiteral("1"),
                                QStringLiteral("--last"), QStringLiteral("20"), QStringLiteral("-o"), q(out.path()),
                                q(fakeSite.readerUrl(issue.itemId))};

    QProcess process;
    startDownloader(process, fakeSite, home(), arguments);
    ASSERT_TRUE(process.waitForStarted());
    program = static_cast<pid_t>(process.processId());
    program.notify_all();
    const DownloaderRun first = finishDownloader(process);
    ASSERT_TRUE(killed) << first.errors;
    EXPECT_EQ(first.exitCode, -1);

    const std::string issueDir = out.file(IssueFolder);
    int temporary = 0, tiles = 0, pages = 0;
    for (const std::string &name : namesIn(issueDir)) {
        if (name.starts_with(velmora::TemporaryNamePrefix))
            ++temporary;
        else if (name.size() == 8)
            ++pages;
        else
            ++tiles;
    }
    EXPECT_GE(temporary, 1);
    EXPECT_GE(tiles, 11);
    EXPECT_EQ(pages, 19);

    // The same command again, with the tile back: the issue ends complete and the folder
    // holds its pages and nothing else.
    fakeSite.setRequestLogger({});
    site::Scenario healed = scenario;
    healed.faults.clear();
    fakeSite.setScenario(healed);
    const DownloaderRun second = runDownloader(fakeSite, home(), arguments);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    expectOnlyStitchedPages(issueDir, issue, 1, 20);
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{IssueFolder}));
}

TEST(HeadlessRun, TwoProgramsOnOneFolderBothEndComplete)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 21;
    site::Scenario scenario;
    scenario.issues = {issue};
    // Slow tiles keep both programs' temporary files open while the other one tidies up.
    scenario.faults = {{"*", site::FaultKind::Slow, 1, 100}};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;
    const QStringList arguments{QStringLiteral("-q"), QStringLiteral("--first"), QStringLiteral("1"),
                                QStringLiteral("--last"), QStringLiteral("20"), QStringLiteral("-o"), q(out.path()),
                                q(fakeSite.readerUrl(issue.itemId))};

    QProcess one, two;
    startDownloader(one, fakeSite, home(), arguments);
    startDownloader(two, fakeSite, home(), arguments);
    const DownloaderRun first = finishDownloader(one);
    const DownloaderRun second = finishDownloader(two);
    EXPECT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_EQ(second.exitCode, 0) << second.errors;

    const std::string issueDir = out.file(IssueFolder);
    expectOnlyStitchedPages(issueDir, issue, 1, 20);
}

// The user's files and books whose names look like temporary files (of any shape the
// program ever used) survive runs into their folder, with --output and without it.
TEST(HeadlessRun, FilesThatLookTemporaryButAreNotTheProgramsSurviveRuns)
{
    site::Issue weekly = smallIssue();
    weekly.titleText = "Weekly.part-1.2-Spring - Velmora阅读";
    site::Issue other = smallIssue();
    other.itemId = weekly.itemId + 1;
    site::Scenario scenario;
    scenario.issues = {weekly, other};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;
    const std::set<std::string> users{"report.part-2024.05-final.pdf", "notes.part-1.1-abcdef",
                                      ".velmora-AbC12.notes", ".velmora-AbC123-notes"};
    for (const std::string &name : users)
        std::ofstream(out.file(name)) << "the user's";
    const QStringList books{QStringLiteral("--last"), QStringLiteral("1"), QStringLiteral("--cbz"),
                            QStringLiteral("--pdf")};

    const DownloaderRun first = runDownloader(fakeSite, home(), books + QStringList{QStringLiteral("-o"), q(out.path()),
                                                                      q(fakeSite.readerUrl(weekly.itemId))});
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    std::set<std::string> expected = users;
    for (const std::string suffix : {"", ".cbz", ".pdf"})
        expected.insert("Weekly.part-1.2-Spring -" + suffix);
    ASSERT_EQ(namesIn(out.path()), expected);

    // The next issue, from the folder itself without --output, and into it with --output.
    QProcess here;
    here.setWorkingDirectory(q(out.path()));
    startDownloader(here, fakeSite, home(), books + QStringList{q(fakeSite.readerUrl(other.itemId))});
    const DownloaderRun second = finishDownloader(here);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    for (const std::string suffix : {"", ".cbz", ".pdf"})
        expected.insert(IssueFolder + suffix);
    EXPECT_EQ(namesIn(out.path()), expected);
    const DownloaderRun third = runDownloader(fakeSite, home(), books + QStringList{QStringLiteral("-o"), q(out.path()),
                                                                      q(fakeSite.readerUrl(other.itemId))});
    ASSERT_EQ(third.exitCode, 0) << third.errors;
    EXPECT_EQ(namesIn(out.path()), expected);
}

// A title as long as a file name: its folder is cut so that its books and their
// temporary names (the ZIP library's too) all fit.
TEST(HeadlessRun, BooksOfALongTitleAreWritten)
{
    site::Issue issue = smallIssue();
    std::string title;
    for (int i = 0; i < 85; ++i)
        title += "春";
    issue.titleText = title + " - Velmora阅读";
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--last"), QStringLiteral("2"),
                                                 QStringLiteral("--cbz"), QStringLiteral("--pdf"),
                                                 QStringLiteral("-o"), q(out.path()),
                                                 q(fakeSite.readerUrl(issue.itemId))});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string folder = title.substr(0, 75 * 3);
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{folder, folder + ".cbz", folder + ".pdf"}));
    expectOnlyStitchedPages(out.file(folder), issue, 1, 2);
}

TEST(HeadlessRun, ATitleWithControlCharactersReachesNeitherNamesNorTheTerminal)
{
    site::Issue issue = smallIssue();
    issue.titleText = "x\x1b]0;PWNED\x07\x1b[2J\x1b[31mred\xe2\x80\xae" "evil\xc2\x9b" "1m - Velmora阅读";
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--last"), QStringLiteral("1"),
                                                 QStringLiteral("--cbz"), QStringLiteral("-o"),
                                                 q(out.path()), q(fakeSite.readerUrl(issue.itemId))});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string folder = "x_]0;PWNED__[2J_[31mred_evil_1m -";
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{folder, folder + ".cbz"}));
    // Nothing below 0x20 but line breaks reaches the terminal.
    for (const char c : run.errors)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
    EXPECT_NE(run.errors.find(folder + ": 组图完毕 (1/1 pages fetched, 1 joined)\n"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(folder + ": wrote " + out.file(folder) + ".cbz\n"), std::string::npos)
        << run.errors;
}

TEST(HeadlessRun, AnAddressWithControlCharactersIsShownEscaped)
{
    site::FakeSite fakeSite;
    fakeSite.start(0);
    TempDir out;

    // An address pasted from a page, say: every line that names it shows it escaped.
    const std::string address = fakeSite.readerUrl() + "\x1b]0;PWNED\x07\xe2\x80\xae";
    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--last"), QStringLiteral("1"),
                                                 QStringLiteral("-o"), q(out.path()), q(address)});
    for (const char c : run.errors)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
    EXPECT_EQ(run.errors.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_NE(run.errors.find(fakeSite.readerUrl() + "\\x1b]0;PWNED\\x07\\u202e"), std::string::npos)
        << run.errors;
}

TEST(HeadlessRun, SigintStopsWithStatus130AndLeavesOnlyWholeFiles)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 41;
    site::Scenario scenario;
    scenario.issues = {issue};
    // Every tile trickles in, so transfers are under way when the signal comes.
    scenario.faults = {{"*", site::FaultKind::Slow, -1, 300}};
    site::FakeSite fakeSite(scenario);
    std::atomic_int tileRequests{0};
    fakeSite.setRequestLogger([&tileRequests](const site::LoggedRequest &request) {
        if (request.path.find("/data/magazine/") != std::string::npos)
            ++tileRequests;
    });
    fakeSite.start(0);
    TempDir out;

    QProcess process;
    startDownloader(process, fakeSite, home(), {QStringLiteral("-o"), q(out.path()), q(fakeSite.readerUrl())});
    ASSERT_TRUE(process.waitForStarted());
    // Until twelve tiles are on their way and one is in its file (or the program ended,
    // which fails below): the stop gives up the transfers under way, so only the tiles
    // that had come before it are kept.
    const std::string folder = out.file(IssueFolder);
    const auto aTileIsIn = [&folder] {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(folder, error))
            if (entry.path().filename().string().front() != '.')
                return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while ((tileRequests < 12 || !aTileIsIn()) && process.state() == QProcess::Running && clock.elapsed() < 60000)
        process.waitForFinished(10);
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const DownloaderRun run = finishDownloader(process);
    EXPECT_EQ(run.exitCode, 130) << run.errors;
    EXPECT_NE(run.errors.find("stopped"), std::string::npos) << run.errors;

    // Tiles and pages that are there are whole; no temporary file is left.
    const std::string issueDir = out.file(IssueFolder);
    int tiles = 0;
    for (const auto &entry : fs::directory_iterator(issueDir)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find(".part"), std::string::npos);
        EXPECT_NO_THROW(decodeJpeg(entry.path().string()));
        ++tiles;
    }
    EXPECT_GT(tiles, 0);
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{IssueFolder}));
}

int tileRequests(const site::FakeSite &fakeSite)
{
    int count = 0;
    for (const site::LoggedRequest &request : fakeSite.requests())
        count += request.path.find("/data/magazine/") != std::string::npos;
    return count;
}

// A probe of an end page that is still out when the other pages are done is work of the
// run: no stall is reported, and the run ends complete once it answers. (The stall limit
// is two seconds with --test-pauses; the probe's answer trickles for five.)
TEST(HeadlessRun, AProbeStillOutIsNoStallAndTheRunEndsComplete)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 3;
    site::Scenario scenario;
    scenario.issues = {issue};
    scenario.faults = {{"0003_1_1.jpg", site::FaultKind::Slow, 1, 5000}};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;
    TempDir archive;

    const DownloaderRun run =
        runDownloader(fakeSite, home(), {QStringLiteral("--download-archive"), q(archive.file("archive.txt")),
                                         QStringLiteral("-o"), q(out.path()), q(fakeSite.readerUrl())});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("stopped without finishing"), std::string::npos) << run.errors;
    expectOnlyStitchedPages(out.file(IssueFolder), issue, 1, 3);
    EXPECT_EQ(velmora::ReadWholeFile(archive.file("archive.txt")).rfind("547882 ", 0), 0u);
}

TEST(HeadlessRun, TheWholeIssueIsWhatTheSiteServesWithOneProbeForEachEnd)
{
    struct Case
    {
        bool fromZero;
        int first, last;      // the pages the run covers
        std::string unserved; // the probe the site refuses
        std::vector<site::Fault> faults;
        std::vector<int> leftOut; // the pages the first line names as not served
    };
    const Case cases[] = {
        {false, 1, 4, "0000_1_1.jpg", {}, {0}},
        {true, 0, 3, "0004_1_1.jpg", {}, {4}},
        // A probe that fails for a passing reason is tried again, and its page kept.
        {false, 1, 4, "0000_1_1.jpg", {{"0004_1_1.jpg", site::FaultKind::Status500, 1, 0}}, {0}},
        {false, 1, 4, "0000_1_1.jpg", {{"0004_1_1.jpg", site::FaultKind::Truncated, 1, 0}}, {0}},
        {false, 1, 4, "0000_1_1.jpg", {{"0004_1_1.jpg", site::FaultKind::ConnectionReset, 2, 0}}, {0}},
        {true, 0, 3, "0004_1_1.jpg", {{"0000_1_1.jpg", site::FaultKind::Truncated, 1, 0}}, {4}},
        // A body that is no picture at all says the page is not there.
        {true, 1, 3, "0004_1_1.jpg", {{"0000_1_1.jpg", site::FaultKind::NotJpeg, -1, 0}}, {0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fromZero ? "pages 0..N-1" : "pages 1..N")
                     + (c.faults.empty() ? std::string() : ", " + site::FaultName(c.faults[0].kind)));
        site::Issue issue = smallIssue();
        issue.pageCount = 4;
        issue.pagesFromZero = c.fromZero;
        // The title as the reader page shows it: "(", ":" and "/", a character reference.
        issue.titleText = "样刊周报2011&#40;05):春季/夏季 - Velmora阅读";
        site::Scenario scenario;
        scenario.issues = {issue};
        scenario.faults = c.faults;
        site::FakeSite fakeSite(scenario);
        fakeSite.start(0);
        TempDir out;

        const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--cbz"), QStringLiteral("--pdf"),
                                                     QStringLiteral("--write-info"), QStringLiteral("-o"),
                                                     q(out.path()), q(fakeSite.readerUrl())});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        // The folder is named by the window's rule, reference and all.
        const std::string folder = "样刊周报2011_#40;05_-春季_夏季 -";
        EXPECT_NE(run.errors.find(folder + ": pages " + std::to_string(c.first) + " to "
                                  + std::to_string(c.last) + " (共4页)"),
                  std::string::npos)
            << run.errors;
        // The first line names every page left out, and why.
        const std::size_t summary = run.errors.find(folder + ": pages ");
        ASSERT_NE(summary, std::string::npos) << run.errors;
        const std::string firstLine = run.errors.substr(summary, run.errors.find('\n', summary) - summary);
        for (const int page : {0, 4}) {
            const bool leftOut = std::find(c.leftOut.begin(), c.leftOut.end(), page) != c.leftOut.end();
            // A 404 is only the numbering; an answer that is no picture has its reason told.
            const bool refused = !c.faults.empty() && c.faults[0].tile == pageFile("", page).substr(1, 4) + "_1_1.jpg"
                                 && c.faults[0].kind == site::FaultKind::NotJpeg;
            const std::string plain = "; the site has no page " + std::to_string(page);
            const std::string why = "; page " + std::to_string(page) + " is not served (while fetching tile ";
            EXPECT_EQ(firstLine.find(plain) != std::string::npos, leftOut && !refused) << firstLine;
            EXPECT_EQ(firstLine.find(why) != std::string::npos, leftOut && refused) << firstLine;
        }
        std::set<std::string> names{"info.json"};
        for (int page = c.first; page <= c.last; ++page)
            names.insert(pageFile("", page).substr(1));
        EXPECT_EQ(namesIn(out.file(folder)), names);
        // No request beyond the probe the site refused.
        EXPECT_EQ(tileRequests(fakeSite),
                  (c.last - c.first + 1) * 12 + 1 + (c.faults.empty() ? 0 : std::abs(c.faults[0].times)));
        EXPECT_EQ(fakeSite.countRequests(c.unserved), 1);

        // The books carry the shown title and the address.
        const std::string title = "样刊周报2011(05):春季/夏季";
        int error = 0;
        zip_t *archive = zip_open(out.file(folder + ".cbz").c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr) << error;
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(archive, "ComicInfo.xml", 0, &stat), 0);
        std::string xml(stat.size, '\0');
        zip_file_t *file = zip_fopen(archive, "ComicInfo.xml", 0);
        ASSERT_NE(file, nullptr);
        zip_fread(file, xml.data(), xml.size());
        zip_fclose(file);
        zip_discard(archive);
        for (const std::string &part :
             {"<Title>" + title + "</Title>", "<Web>" + fakeSite.readerUrl() + "</Web>",
              std::string("<LanguageISO>zh</LanguageISO>"), std::string("Type=\"FrontCover\" ImageSize=\"")})
            EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
        const std::string pdfInfo = runCommand({"pdfinfo", "-enc", "UTF-8", out.file(folder + ".pdf")}).output;
        EXPECT_NE(pdfInfo.find(" " + title + "\nProducer:"), std::string::npos) << pdfInfo;
        const std::string info = velmora::ReadWholeFile(out.file(folder + "/info.json"));
        for (const std::string &part : {"\"title\": \"" + title + "\"", std::string("\"item_id\": \"547882\""),
                                        std::string("\"page_count\": 4"), std::string("\"sha256\": \"")})
            EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;
    }
}

namespace {

std::string sha256Of(const std::string &file)
{
    const std::string data = velmora::ReadWholeFile(file);
    return QCryptographicHash::hash(QByteArrayView(data.data(), static_cast<qsizetype>(data.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string zipText(const std::string &book, const char *entry)
{
    int error = 0;
    zip_t *archive = zip_open(book.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return "(no archive)";
    zip_stat_t stat;
    std::string text = "(no entry)";
    if (zip_stat(archive, entry, 0, &stat) == 0) {
        text.assign(stat.size, '\0');
        zip_file_t *file = zip_fopen(archive, entry, 0);
        zip_fread(file, text.data(), text.size());
        zip_fclose(file);
    }
    zip_discard(archive);
    return text;
}

} // namespace

// Two downloads of one issue into two folders give the same books, byte for byte;
// info.json names each book with its size and SHA-256, and the series the title names.
TEST(HeadlessRun, TwoDownloadsGiveTheSameBooks)
{
    site::Issue issue = smallIssue();
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir first;
    TempDir second;
    TempDir dated;
    const QStringList options{QStringLiteral("--cbz"), QStringLiteral("--pdf"), QStringLiteral("--epub"),
                              QStringLiteral("--write-info"), QStringLiteral("--first"), QStringLiteral("1"),
                              QStringLiteral("--last"), QStringLiteral("3"), QStringLiteral("-o")};
    QProcessEnvironment epoch;
    epoch.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1700000000"));
    for (const auto &[out, extra] : {std::pair<const TempDir *, QProcessEnvironment>{&first, {}},
                                     {&second, {}}, {&dated, epoch}}) {
        const DownloaderRun run = runDownloader(fakeSite, home(), options + QStringList{q(out->path()), q(fakeSite.readerUrl())}, extra);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
    }

    const char *extensions[] = {".cbz", ".pdf", ".epub"};
    const std::string info = velmora::ReadWholeFile(first.file(IssueFolder + "/info.json"));
    for (const char *extension : extensions) {
        SCOPED_TRACE(extension);
        const std::string book = first.file(IssueFolder + extension);
        const std::string sum = sha256Of(book);
        EXPECT_EQ(sha256Of(second.file(IssueFolder + extension)), sum) << "the books differ";
        const std::string entry = "\"bytes\": " + std::to_string(fs::file_size(book)) + ",\n            \"file\": \""
                                  + IssueFolder + extension + "\",\n            \"sha256\": \"" + sum + "\"";
        EXPECT_NE(info.find(entry), std::string::npos) << entry << "\n" << info;
    }
    for (const std::string &part : {std::string("\"series\": \"样刊周报\""), std::string("\"number\": 5"),
                                    std::string("\"year\": 2011")})
        EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;
    EXPECT_EQ(info.find("\"month\""), std::string::npos) << info;
    EXPECT_NE(zipText(first.file(IssueFolder + ".cbz"), "ComicInfo.xml")
                  .find("<Series>样刊周报</Series>\n  <Number>5</Number>\n  <Volume>2011</Volume>\n  <Year>2011</Year>"),
              std::string::npos);

    // The time comes from the issue's year, or from SOURCE_DATE_EPOCH when it is set: the
    // archives change with it, the PDF, which holds no time, does not.
    EXPECT_NE(zipText(first.file(IssueFolder + ".epub"), "OEBPS/package.opf")
                  .find("<meta property=\"dcterms:modified\">2011-01-01T00:00:00Z</meta>"),
              std::string::npos);
    EXPECT_NE(zipText(dated.file(IssueFolder + ".epub"), "OEBPS/package.opf")
                  .find("<meta property=\"dcterms:modified\">2023-11-14T22:13:20Z</meta>"),
              std::string::npos);
    EXPECT_NE(sha256Of(dated.file(IssueFolder + ".cbz")), sha256Of(first.file(IssueFolder + ".cbz")));
    EXPECT_EQ(sha256Of(dated.file(IssueFolder + ".pdf")), sha256Of(first.file(IssueFolder + ".pdf")));
}

TEST(HeadlessRun, TheArchiveSkipsFinishedIssuesAndTheErrorFileFeedsTheRestBack)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 2;
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;
    const QString archive = q(out.file("archive.txt"));
    const QString errors = q(out.file("errors.txt"));
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/magazine/reader_1.html";
    const QStringList options{QStringLiteral("--download-archive"), archive, QStringLiteral("--error-file"),
                              errors, QStringLiteral("-o"), q(out.file("issues"))};

    const DownloaderRun first = runDownloader(fakeSite, home(), options + QStringList{q(fakeSite.readerUrl()), q(unreachable)});
    EXPECT_EQ(first.exitCode, 3) << first.errors;
    EXPECT_EQ(velmora::ReadWholeFile(archive.toStdString()), "547882 样刊周报2011(05):春季-夏季\n");
    const std::string failed = velmora::ReadWholeFile(errors.toStdString());
    EXPECT_EQ(failed.rfind("# exit 3: ", 0), 0u) << failed;
    EXPECT_TRUE(failed.ends_with("\n" + unreachable + "\n")) << failed;

    // Again, the finished issue from the archive costs no request; the failed one comes
    // back from the error file and is tried again.
    fakeSite.clearLog();
    const DownloaderRun again = runDownloader(fakeSite, home(), options + QStringList{q(fakeSite.readerUrl()),
                                                                        QStringLiteral("--input"), errors});
    EXPECT_EQ(again.exitCode, 3) << again.errors;
    EXPECT_TRUE(fakeSite.requests().empty());
    EXPECT_NE(again.errors.find("item 547882 is in the download archive; skipped"), std::string::npos)
        << again.errors;
    EXPECT_NE(again.errors.find(unreachable + ": "), std::string::npos) << again.errors;
    EXPECT_EQ(velmora::ReadWholeFile(errors.toStdString()).size(), 2 * failed.size());
}

// An archive line that cannot be written leaves the issue unrecorded: the run says so,
// names the file and ends with status 1, and the address goes to the error file.
TEST(HeadlessRun, AnArchiveThatCannotBeWrittenEndsWithStatus1)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 2;
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;
    fs::create_directory(out.file("a folder"));
    struct Row
    {
        std::string archive, reason;
    };
    const Row rows[] = {
        {"/dev/full", "No space left on device"},
        {out.file("a folder"), "Is a directory"},
        {out.file("no such folder/archive.txt"), "No such file or directory"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.archive);
        const std::string errors = out.file("errors.txt");
        fs::remove(errors);
        const DownloaderRun run = runDownloader(
            fakeSite, home(), {QStringLiteral("--download-archive"), q(row.archive), QStringLiteral("--error-file"),
                       q(errors), QStringLiteral("-o"), q(out.file("issues")), q(fakeSite.readerUrl())});
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        const std::string message = "cannot write the download archive \"" + row.archive + "\": " + row.reason;
        EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
        EXPECT_EQ(velmora::ReadWholeFile(errors), "# exit 1: " + message + "\n" + fakeSite.readerUrl() + "\n");
    }
    // And with a file that takes it, the same command records the issue and ends with 0.
    const std::string archive = out.file("archive.txt");
    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--download-archive"), q(archive),
                                                 QStringLiteral("-o"), q(out.file("issues")),
                                                 q(fakeSite.readerUrl())});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(velmora::ReadWholeFile(archive), "547882 样刊周报2011(05):春季-夏季\n");
}

TEST(HeadlessRun, SimulateInitialisesAndFetchesNoTile)
{
    site::Scenario scenario;
    scenario.issues = {smallIssue()};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir out;

    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--simulate"), QStringLiteral("--cbz"),
                                                 QStringLiteral("--epub"), QStringLiteral("-o"), q(out.path()),
                                                 q(fakeSite.readerUrl())});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string &part :
         {std::string("title: 样刊周报2011(05):春季-夏季\n"), std::string("共8页; pages 1 to 7, and page 0 and page 8"),
          std::string("tiles per page: 12\n"), "folder: " + out.file(IssueFolder) + "\n",
          "books: " + out.file(IssueFolder) + ".cbz, " + out.file(IssueFolder) + ".epub\n"})
        EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    EXPECT_EQ(tileRequests(fakeSite), 0);
    EXPECT_EQ(fakeSite.requests().size(), 2u);
    EXPECT_TRUE(namesIn(out.path()).empty());

    // A range past the pages the issue shows is a usage error, found before any tile.
    const DownloaderRun past = runDownloader(fakeSite, home(), {QStringLiteral("--last"), QStringLiteral("9"),
                                                  QStringLiteral("-o"), q(out.path()), q(fakeSite.readerUrl())});
    EXPECT_EQ(past.exitCode, 2) << past.errors;
    EXPECT_NE(past.errors.find("pages 0 to 9 reach past the issue's pages: it shows 共8页, pages 0 to 8 at most"),
              std::string::npos)
        << past.errors;
    EXPECT_EQ(tileRequests(fakeSite), 0);
}

TEST(HeadlessRun, ProxyUrlCarriesEveryRequestAndKeepsItsCredentials)
{
    site::Issue issue = smallIssue();
    issue.pageCount = 2;
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TinyProxy proxy("reader", "s3cret");
    TempDir out;

    const QString proxyUrl = QStringLiteral("http://reader:s3cret@127.0.0.1:%1").arg(proxy.port());
    const DownloaderRun run = runDownloader(fakeSite, home(), {QStringLiteral("--proxy"), proxyUrl, QStringLiteral("-o"),
                                                 q(out.path()), q(fakeSite.readerUrl())});
    ASSERT_EQ(run.exitCode, 0) << run.errors << proxy.log();
    const std::vector<site::LoggedRequest> log = fakeSite.requests();
    ASSERT_EQ(log.size(), 2u + 2u * 12u + 1u);
    for (const site::LoggedRequest &request : log) {
        SCOPED_TRACE(request.path);
        const auto via = request.headers.find("via");
        EXPECT_TRUE(via != request.headers.end() && via->second.find("tinyproxy") != std::string::npos);
        EXPECT_EQ(request.headers.count("proxy-authorization"), 0u);
        EXPECT_EQ(request.headers.count("authorization"), 0u);
    }
}

} // namespace
