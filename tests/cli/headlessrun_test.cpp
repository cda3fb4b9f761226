// The real program without a window, run as a user would from a shell or cron: no
// DISPLAY, no QT_QPA_PLATFORM, against the fake site on 127.0.0.1.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "core/atomicfile.h"
#include "site/fakesite.h"
#include "support/command.h"
#include "support/freeport.h"
#include "support/jpegfixture.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

struct Outcome
{
    int exitCode = -1;
    std::string errors;  // stderr
    std::string output;  // stdout
};

std::string pageFile(const std::string &dir, int page)
{
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.jpg", page);
    return dir + name;
}

// The program's environment: the fake site for both hosts, and no display at all.
QProcessEnvironment headlessEnvironment(const site::FakeSite &fakeSite)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("VELMORA_MAIN_HOST"), QString::fromStdString(fakeSite.host()));
    env.insert(QStringLiteral("VELMORA_PICTURE_HOST"), QString::fromStdString(fakeSite.host()));
    return env;
}

void startDownloader(QProcess &process, const site::FakeSite &fakeSite, const QStringList &arguments)
{
    process.setProcessEnvironment(headlessEnvironment(fakeSite));
    process.setProgram(QStringLiteral(VELMORA_DOWNLOADER));
    // --test-pauses: the fixed pauses of the product, shortened for tests.
    process.setArguments(QStringList{QStringLiteral("--test-pauses")} + arguments);
    process.start();
}

Outcome finish(QProcess &process)
{
    Outcome outcome;
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        outcome.errors = "the program did not end";
        return outcome;
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.errors = process.readAllStandardError().toStdString();
    outcome.output = process.readAllStandardOutput().toStdString();
    return outcome;
}

Outcome runDownloader(const site::FakeSite &fakeSite, const QStringList &arguments)
{
    QProcess process;
    startDownloader(process, fakeSite, arguments);
    return finish(process);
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

site::Issue smallIssue()
{
    site::Issue issue;
    issue.pageCount = 8; // the range after Initialise: pages 1 to 7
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

    const Outcome run = runDownloader(fakeSite, {QStringLiteral("--cbz"), QStringLiteral("--pdf"),
                                                 QStringLiteral("--output"), q(out.path()),
                                                 q(fakeSite.readerUrl(issue.itemId))});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    // Not a terminal: one plain line per stage, in the window's words.
    EXPECT_NE(run.errors.find(IssueFolder + ": 下载中 (0/7 pages)\n"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("补图开始"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(IssueFolder + ": 组图完毕 (7/7 pages)\n"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("你的IE没有使用的代理服务器"), std::string::npos)
        << "no proxy was asked for";
    EXPECT_EQ(run.errors.find('\r'), std::string::npos);

    // DIR holds index.html, the issue folder and the two books; the folder only pages.
    const std::string issueDir = out.file(IssueFolder);
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"index.html", IssueFolder,
                                                          IssueFolder + ".cbz", IssueFolder + ".pdf"}));
    std::set<std::string> pages;
    for (int page = 1; page <= 7; ++page)
        pages.insert(pageFile("", page).substr(1));
    EXPECT_EQ(namesIn(issueDir), pages);
    for (int page = 1; page <= 7; ++page)
        expectStitched(pageFile(issueDir, page), issue, page);

    // The requests of the window's run: the reader page, the layout query, then every
    // tile of the range until it came. A failed tile alone is asked for again; a
    // truncated one is saved, fails its page's stitch, and the page is fetched again.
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
    EXPECT_EQ(asked.size(), 7u * 12u) << "tiles outside the range, or some never asked for";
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
    ASSERT_EQ(zip_get_num_entries(archive, 0), 8);
    for (int page = 1; page <= 7; ++page) {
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
    EXPECT_EQ(runCommand({"qpdf", "--show-npages", pdf}).output, "7\n");
    TempDir images;
    ASSERT_EQ(runCommand({"pdfimages", "-all", pdf, images.file("p")}).exitCode, 0);
    for (int page = 1; page <= 7; ++page) {
        char name[16];
        std::snprintf(name, sizeof name, "p-%03d.jpg", page - 1);
        EXPECT_EQ(velmora::ReadWholeFile(images.file(name)),
                  velmora::ReadWholeFile(pageFile(issueDir, page)))
            << "page " << page;
    }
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

    const Outcome run = runDownloader(fakeSite, {QStringLiteral("--last"), QStringLiteral("3"),
                                                 QStringLiteral("--cbz"), QStringLiteral("-o"),
                                                 q(out.path()), q(fakeSite.readerUrl(issue.itemId))});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("velmora-downloader: " + IssueFolder + ": 第2页仍缺图片\n"),
              std::string::npos)
        << run.errors;
    // The other pages are there; no book of an incomplete issue.
    const std::string issueDir = out.file(IssueFolder);
    EXPECT_TRUE(fs::exists(pageFile(issueDir, 1)));
    EXPECT_FALSE(fs::exists(pageFile(issueDir, 2)));
    EXPECT_TRUE(fs::exists(pageFile(issueDir, 3)));
    EXPECT_FALSE(fs::exists(issueDir + ".cbz"));
}

TEST(HeadlessRun, AnAddressThatCannotBeInitialisedGivesStatusTwoAndTheQueueGoesOn)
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

    const Outcome run = runDownloader(fakeSite, {QStringLiteral("--input"), q(queue),
                                                 QStringLiteral("--last"), QStringLiteral("2"),
                                                 QStringLiteral("-q"), QStringLiteral("-o"),
                                                 q(out.path())});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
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
        {{QStringLiteral("--quiet")},
         "velmora-downloader: --quiet needs an address to download; without one the window opens"},
        {{QStringLiteral("--completion"), QStringLiteral("fish")},
         "velmora-downloader: --completion: 'fish' is not bash or zsh\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = runDownloader(fakeSite, c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("Try 'velmora-downloader --help'"), std::string::npos);
        EXPECT_EQ(run.output, "");
    }
    EXPECT_TRUE(fakeSite.requests().empty());

    // --help names every option, the exit codes and the environment.
    const Outcome help = runDownloader(fakeSite, {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *text : {"--first", "--last", "--proxy", "--cbz", "--pdf", "--output", "--input",
                             "--quiet", "--version", "Exit status:", "130", "VELMORA_MAIN_HOST",
                             "VELMORA_PICTURE_HOST"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
    EXPECT_EQ(help.output.find("test-pauses"), std::string::npos);
    EXPECT_EQ(help.output.find("--completion"), std::string::npos);
    // The completion scripts, printed without a window and without touching the site.
    for (const char *shell : {"bash", "zsh"}) {
        SCOPED_TRACE(shell);
        const Outcome completion = runDownloader(fakeSite, {QStringLiteral("--completion"), QString::fromLatin1(shell)});
        EXPECT_EQ(completion.exitCode, 0) << completion.errors;
        EXPECT_NE(completion.output.find("--output"), std::string::npos);
        EXPECT_EQ(completion.output.find("test-pauses"), std::string::npos);
    }
    EXPECT_TRUE(fakeSite.requests().empty());
    EXPECT_EQ(runDownloader(fakeSite, {QStringLiteral("--version")}).output, "velmora-downloader 1.0\n");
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
    startDownloader(process, fakeSite, {QStringLiteral("-o"), q(out.path()), q(fakeSite.readerUrl())});
    ASSERT_TRUE(process.waitForStarted());
    // Until twelve tiles are on their way (or the program ended, which fails below).
    QElapsedTimer clock;
    clock.start();
    while (tileRequests < 12 && process.state() == QProcess::Running && clock.elapsed() < 60000)
        process.waitForFinished(10);
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const Outcome run = finish(process);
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
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"index.html", IssueFolder}));
}

} // namespace
