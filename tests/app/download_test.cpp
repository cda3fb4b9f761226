#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "actionsfixture.h"
#include "core/naming.h"

using namespace velmora;
using Box = MainView::Box;
using Button = MainView::Button;

namespace fs = std::filesystem;

namespace {

void touchPageImage(const std::string &path, const std::string &content = "jpeg")
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

using Download = ActionsFixture;

TEST_F(Download, DefaultRangeFetchesEveryTileThenAssembles)
{
    startSite();
    ASSERT_TRUE(initialise());
    // Initialise filled in the issue's 96 pages; the user goes back to the default range.
    view.boxes[Box::Edit7] = "5";
    ASSERT_TRUE(downloadUntilDone());

    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_EQ(tileRequests(), 4 * 12);
    for (int page = 1; page <= 4; ++page)
        EXPECT_GT(GetFileSize(pageImage(page)), 0) << page;
    EXPECT_EQ(GetFileSize(pageImage(5)), -1);
    EXPECT_EQ(tileFilesLeft(), 0);

    // Label and panel texts in the order the user sees them.
    const QStringList labels = view.entries("label");
    EXPECT_EQ(labels.mid(labels.size() - 3),
              QStringList({"label: 你的IE没有使用的代理服务器", "label: 下载中", "label: 下载完毕"}));
    EXPECT_TRUE(view.entries("panel1").contains(QStringLiteral("panel1: 第4页下载完毕")));
    EXPECT_TRUE(view.entries("panel0").contains(QStringLiteral("panel0: 进行第1页下载")));
    EXPECT_TRUE(view.entries("panel1").contains(QStringLiteral("panel1: 第4页组合成功")));
    EXPECT_TRUE(view.entries("panel0").contains(QStringLiteral("panel0: 进行第1个页面图片组合")));
    const int finished = view.log.indexOf(QStringLiteral("panel1: 下载完毕"));
    ASSERT_GE(finished, 0);
    EXPECT_EQ(view.log.mid(finished, 4),
              QStringList({"panel1: 下载完毕", "label: 下载完毕", "enabled downpic: 1", "wait: 20"}));
    EXPECT_EQ(view.log.mid(finished + 4, 1), QStringList("enabled Button3: 0"));
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    // Beside the texts, the same run as values; and every tile and page as its worker saw it.
    using velmora::RunStage;
    EXPECT_EQ(view.stages, std::vector<RunStage>({RunStage::DownloadStarted, RunStage::DownloadFinished,
                                                  RunStage::AssemblyComplete}));
    EXPECT_EQ(view.fetchedTiles.size(), 4u * 12u);
    EXPECT_EQ(view.fetchedTiles.begin()->first, 1);
    EXPECT_EQ(view.fetchedTiles.rbegin()->first, 4);
    std::vector<std::pair<int, bool>> stitched = view.stitchedPages;
    std::sort(stitched.begin(), stitched.end());
    EXPECT_EQ(stitched, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, true}, {4, true}}));
    EXPECT_EQ(view.counter.position(), 48);
    EXPECT_EQ(view.counter.maximum(), 48);
    EXPECT_TRUE(view.enabled[Button::Downpic]);
    EXPECT_TRUE(view.enabled[Button::Button3]);
}

TEST_F(Download, RangesInBatches)
{
    struct Row
    {
        int start;
        int total; // the total-pages box; the range ends one below it
        int pages;
        int tiles;
    };
    const Row rows[] = {
        {1, 62, 61, 12}, // one batch of 61 pages
        {1, 63, 62, 12}, // 2 pages, then 60
        {3, 125, 122, 12}, // 2 pages, 60, 60
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("start " + std::to_string(row.start) + " total " + std::to_string(row.total));
        site::Issue issue;
        issue.pageCount = 200;
        issue.tileWidth = 12;
        issue.tileHeight = 16;
        site::Scenario scenario;
        scenario.issues = {issue};
        if (site)
            site->stop();
        view = RecordingView();
        startSite(scenario);
        ASSERT_TRUE(initialise());
        view.boxes[Box::Edit4] = QString::number(row.start);
        view.boxes[Box::Edit7] = QString::number(row.total);
        ASSERT_TRUE(downloadUntilDone());
        EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
        EXPECT_EQ(tileRequests(), row.pages * row.tiles);
        for (int page = row.start; page < row.total; ++page)
            ASSERT_GT(GetFileSize(pageImage(page)), 0) << page;
        EXPECT_EQ(view.entries("panel1: 下载完毕").size(), 1);
        EXPECT_EQ(tileFilesLeft(), 0);
        fs::remove_all(state.SaveDir);
    }
}

TEST_F(Download, PagesWithImagesCostNoRequest)
{
    startSite();
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "5";
    for (int page = 1; page <= 4; ++page)
        touchPageImage(pageImage(page));
    // An empty page image is no page image: its tiles are fetched again.
    touchPageImage(pageImage(3), "");
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_EQ(tileRequests(), 12);
    EXPECT_EQ(site->countRequests("0003_4_3.jpg"), 1);
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    EXPECT_GT(GetFileSize(pageImage(3)), 0);

    // Every page present: no worker at all, Assemble is still pressed.
    site->clearLog();
    view.log.clear();
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_EQ(tileRequests(), 0);
    EXPECT_EQ(view.entries("panel1: 下载完毕").size(), 1);
    EXPECT_EQ(view.entries("enabled Button3").size(), 2);
}

TEST_F(Download, PressesThatDoNotStartARun)
{
    startSite();
    ASSERT_TRUE(initialise());
    // An empty range: nothing is scheduled and Download stays disabled.
    view.boxes[Box::Edit4] = "5";
    view.boxes[Box::Edit7] = "5";
    actions->reportErrors([this] { actions->downpicClick(); });
    RecordingView::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(view.label, QStringLiteral("下载中"));
    EXPECT_FALSE(view.enabled[Button::Downpic]);
    EXPECT_EQ(tileRequests(), 0);
    EXPECT_TRUE(view.errors.isEmpty());

    // A box that is no number: the conversion error, Download stays disabled, and the
    // start page read before the bad box is kept.
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit4] = "2";
    view.boxes[Box::Edit7] = "x5";
    actions->reportErrors([this] { actions->downpicClick(); });
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_EQ(view.errors[0], QStringLiteral("'x5' is not a valid integer value"));
    EXPECT_EQ(state.StartPage, 2);
    EXPECT_FALSE(view.enabled[Button::Downpic]);
    EXPECT_EQ(tileRequests(), 0);
}

TEST_F(Download, RefusedUntilAnInitialiseHasSucceeded)
{
    // What a failed or missing Initialise leaves: no address, no tile count, or neither.
    struct Row
    {
        const char *name;
        std::string picBaseUrl;
        int tilesPerPage;
    };
    startSite();
    const std::string address = "http://" + site->host() + "/data/magazine/2011/0520/k7x/";
    const Row rows[] = {
        {"never initialised", "", 0},
        {"layout unknown", address, 0},
        {"layout not supported", address, 19},
        {"no picture address", "", 12},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        view.errors.clear();
        view.label.clear();
        view.enabled[Button::Downpic] = true;
        state.PicBaseUrl = row.picBaseUrl;
        state.TilesPerPage = row.tilesPerPage;
        actions->reportErrors([this] { actions->downpicClick(); });
        ASSERT_EQ(view.errors.size(), 1);
        EXPECT_EQ(view.errors[0], QStringLiteral("Nothing to download yet: press 初始化 first and wait "
                                                 "until it has read the issue, then press 下载."));
        EXPECT_TRUE(view.label.isEmpty()) << view.label.toStdString(); // no "下载中"
        EXPECT_TRUE(view.enabled[Button::Downpic]);
    }
    EXPECT_TRUE(site->requests().empty());

    // The same window then downloads once Initialise has succeeded.
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit4] = "1";
    view.boxes[Box::Edit7] = "2";
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_GT(fs::file_size(pageImage(1)), 0u);
}

TEST_F(Download, FailingTilesAreHealedByTheRefill)
{
    site::Scenario scenario;
    scenario.faults = {
        {"0002_3_2.jpg", site::FaultKind::Status404, 1, 0},
        {"0003_1_1.jpg", site::FaultKind::Status500, 2, 0},
        {"0004_2_2.jpg", site::FaultKind::Truncated, 1, 0},
        {"0001_4_3.jpg", site::FaultKind::EmptyBody, 2, 0},
    };
    startSite(scenario);
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "5";
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    for (int page = 1; page <= 4; ++page)
        EXPECT_GT(GetFileSize(pageImage(page)), 0) << page;
    EXPECT_EQ(tileFilesLeft(), 0);
    EXPECT_GE(view.entries("panel1: 补图开始").size(), 1);
    EXPECT_EQ(site->countRequests("0002_3_2.jpg"), 2);
    EXPECT_EQ(site->countRequests("0003_1_1.jpg"), 3);
    // Empty twice: two requests in the first run, one more in the refill.
    EXPECT_EQ(site->countRequests("0001_4_3.jpg"), 3);
    // The truncated tile was not kept, so the refill fetched only that tile again, not
    // the rest of its page.
    EXPECT_EQ(site->countRequests("0004_2_2.jpg"), 2);
    EXPECT_EQ(site->countRequests("0004_1_1.jpg"), 1);
}

TEST_F(Download, ATileThatNeverComesStopsTheRefill)
{
    site::Scenario scenario;
    scenario.faults = {{"0003_2_2.jpg", site::FaultKind::Status404, -1, 0}};
    startSite(scenario);
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "5";
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_EQ(view.panels[1], QStringLiteral("补图停止"));
    EXPECT_EQ(view.label, QStringLiteral("第3页仍缺图片"));
    // Why, beside the designed text: the last failure of a tile of the page.
    EXPECT_EQ(view.labelToolTip, QStringLiteral("page 3: tile 0003_2_2.jpg: HTTP 404"));
    EXPECT_TRUE(view.enabled[Button::Downpic]);
    EXPECT_TRUE(view.enabled[Button::Button3]);
    EXPECT_EQ(view.entries("panel1: 补图开始").size(), 3);
    using velmora::RunStage;
    ASSERT_FALSE(view.stages.empty());
    EXPECT_EQ(view.stages.back(), RunStage::RefillGaveUp);
    EXPECT_EQ(std::count(view.stages.begin(), view.stages.end(), RunStage::RefillStarted), 3);
    EXPECT_EQ(std::count(view.stages.begin(), view.stages.end(), RunStage::AssemblyComplete), 0);
    // The first run and three refills.
    EXPECT_EQ(site->countRequests("0003_2_2.jpg"), 4);
    EXPECT_GT(GetFileSize(pageImage(2)), 0);
    EXPECT_EQ(GetFileSize(pageImage(3)), -1);

    // The user presses Download again once the site has mended the tile.
    site->setScenario({});
    view.log.clear();
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    EXPECT_GT(GetFileSize(pageImage(3)), 0);
}

TEST_F(Download, EndsOfAnEarlierRunAreNotCounted)
{
    // Every tile takes a while, so the first run is still fetching when the user
    // initialises again and presses Download: two runs overlap.
    site::Scenario scenario;
    scenario.faults = {{"*", site::FaultKind::Slow, -1, 150}};
    startSite(scenario);
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "5";

    int tilesWhenDone = -1;
    view.onPanel = [&](int panel, const QString &text) {
        if (panel != 1 || text != QStringLiteral("下载完毕") || tilesWhenDone >= 0)
            return;
        tilesWhenDone = 0;
        for (int page = 1; page <= 4; ++page)
            for (int tile = 0; tile < 12; ++tile)
                tilesWhenDone += GetFileSize(TileFile(state.SaveDir, page, tile)) > 0 ? 1 : 0;
    };

    actions->reportErrors([this] { actions->downpicClick(); });
    RecordingView::runUntil([&] { return site->countRequests(".jpg") >= 6; });
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "5";
    ASSERT_TRUE(downloadUntilDone());

    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    // The second run finished only when all of its own tiles were there.
    EXPECT_EQ(tilesWhenDone, 48);
    EXPECT_EQ(view.entries("panel1: 下载完毕").size(), 1);
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
}

// The tile fetches of a run share their connections: never more are open than tiles are
// fetched at once (one page's worth), however many pages the run has. Switched off,
// every tile comes on a connection of its own, as it did before.
TEST_F(Download, TilesOfARunShareTheirConnections)
{
    struct Row
    {
        const char *name;
        bool reuse;
    };
    const Row rows[] = {{"shared", true}, {"a connection per tile", false}};
    startSite();
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "6"; // pages 1 to 5
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(state.SaveDir);
        fs::create_directories(state.SaveDir);
        site->clearLog();
        actions->setConnectionReuse(row.reuse);
        ASSERT_TRUE(downloadUntilDone());
        EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
        EXPECT_EQ(tileRequests(), 5 * 12);
        for (int page = 1; page <= 5; ++page)
            EXPECT_GT(GetFileSize(pageImage(page)), 0) << page;
        if (row.reuse) {
            EXPECT_LE(site->countConnections(".jpg"), 12);
        } else {
            EXPECT_EQ(site->countConnections(".jpg"), 5 * 12);
        }
    }
}
