// Pages joined while the download goes on, against the window's order: the same pages,
// the same refills and the same reasons, however the two overlap.

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/actions.h"
#include "app/appstate.h"
#include "core/atomicfile.h"
#include "core/naming.h"
#include "recordingview.h"
#include "site/fakesite.h"
#include "support/tempdir.h"
#include "workerwatch.h"

using namespace velmora;
using Box = MainView::Box;

namespace {

// What a whole cycle (download, assembly, refills) left behind.
struct CycleResult
{
    bool ended = false;
    QString panel;
    QString label;
    QString labelToolTip;
    QStringList errors;
    int refills = 0;
    std::map<int, std::string> pages;        // page -> bytes of its image
    std::map<int, QString> reasons;          // page -> last failure
    std::map<std::string, int> tileRequests; // tile file name -> requests
};

// Initialises on `site` in a folder of its own and runs Download over pages 1 to 6 until
// the cycle ends, pages joined while downloading or not.
CycleResult runCycle(site::FakeSite &site, bool joinWhileDownloading)
{
    TempDir programDir;
    AppState state;
    state.AppDir = programDir.path() + "/";
    RecordingView view;
    SiteConfig config;
    config.mainHost = site.host();
    config.pictureHost = site.host();
    auto actions = std::make_unique<Actions>(state, view, config, Pauses::shortened());
    WorkerWatch workers(*actions);
    actions->setJoinWhileDownloading(joinWhileDownloading);

    site.clearLog();
    view.boxes[Box::ISBN] = QString::fromStdString(site.readerUrl());
    actions->reportErrors([&] { actions->Button1Click(); });
    CycleResult result;
    if (!view.errors.isEmpty()) {
        result.errors = view.errors;
        return result;
    }
    view.boxes[Box::Edit4] = "1";
    view.boxes[Box::Edit7] = "7";
    const qsizetype pressed = view.history.size();
    actions->reportErrors([&] { actions->downpicClick(); });
    result.ended = RecordingView::runUntil([&] {
        return view.loggedSince(pressed, {QStringLiteral("panel1: 组图完毕"), QStringLiteral("panel1: 补图停止"),
                                          QStringLiteral("panel1: 组图停止"), QStringLiteral("error: ")});
    });
    result.panel = view.panels[1];
    result.label = view.label;
    result.labelToolTip = view.labelToolTip;
    result.errors = view.errors;
    result.refills = view.entries(QStringLiteral("panel1: 补图开始")).size();
    for (int page = 1; page <= 6; ++page) {
        if (GetFileSize(PageImage(state.SaveDir, page)) > 0)
            result.pages[page] = ReadWholeFile(PageImage(state.SaveDir, page));
    }
    for (const auto &[page, failure] : actions->pageFailures())
        result.reasons[page] = failure.text();
    for (const auto &request : site.requests()) {
        if (request.path.find("/900/") != std::string::npos)
            ++result.tileRequests[request.path.substr(request.path.rfind('/') + 1)];
    }
    // Workers still running (a failed test) end before the folder goes.
    actions.reset();
    workers.waitForAll();
    return result;
}

} // namespace

// A tile that comes truncated fails its page's stitch (during the download when pages
// are joined meanwhile), a tile that fails once is fetched again by the refill, and a
// tile that never comes ends the cycle with the page named and its reason. Both orders
// make the same page files, the same requests and the same reasons.
TEST(JoinWhileDownloading, EndsAsTheWindowsOrderDoes)
{
    struct Row
    {
        const char *name;
        std::vector<site::Fault> faults;
        QString panel;
    };
    const std::vector<Row> rows = {
        {"no fault", {}, QStringLiteral("组图完毕")},
        {"a truncated tile and a tile failing once heal",
         {{"0002_3_2.jpg", site::FaultKind::Truncated, 1, 0}, {"0003_1_1.jpg", site::FaultKind::Status404, 1, 0}},
         QStringLiteral("组图完毕")},
        {"a tile that never comes",
         {{"0002_3_2.jpg", site::FaultKind::Truncated, 1, 0}, {"0005_2_2.jpg", site::FaultKind::Status404, -1, 0}},
         QStringLiteral("补图停止")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        site::Scenario scenario;
        scenario.faults = row.faults;
        site::FakeSite site(scenario);
        site.start(0);

        const CycleResult windowOrder = runCycle(site, false);
        site.setScenario(scenario); // the faults' counts start again
        const CycleResult joined = runCycle(site, true);

        ASSERT_TRUE(windowOrder.ended);
        ASSERT_TRUE(joined.ended);
        EXPECT_TRUE(joined.errors.isEmpty()) << joined.errors.join("\n").toStdString();
        EXPECT_EQ(windowOrder.panel, row.panel);
        EXPECT_EQ(joined.panel, windowOrder.panel);
        EXPECT_EQ(joined.label, windowOrder.label);
        EXPECT_EQ(joined.labelToolTip, windowOrder.labelToolTip);
        EXPECT_EQ(joined.refills, windowOrder.refills);
        EXPECT_EQ(joined.reasons, windowOrder.reasons);
        EXPECT_EQ(joined.tileRequests, windowOrder.tileRequests);
        EXPECT_EQ(joined.pages.size(), windowOrder.pages.size());
        for (const auto &[page, bytes] : windowOrder.pages) {
            SCOPED_TRACE("page " + std::to_string(page));
            ASSERT_TRUE(joined.pages.count(page));
            EXPECT_TRUE(joined.pages.at(page) == bytes) << "the page files differ";
        }
        site.stop();
    }
}

// A page is joined, and its tiles removed, only once every tile worker of it has ended:
// a worker still in its pause after the request would otherwise find its tile gone and
// fetch it again. The last tile of page 1 comes slowly, so that the other workers of the
// page end (and their ends look for a page to join) while it still pauses after its
// answer.
TEST(JoinWhileDownloading, APageWaitsForItsTileWorkersToEnd)
{
    site::Scenario scenario;
    scenario.faults = {{"0001_4_3.jpg", site::FaultKind::Slow, 1, 300}};
    site::FakeSite site(scenario);
    site.start(0);

    TempDir programDir;
    AppState state;
    state.AppDir = programDir.path() + "/";
    RecordingView view;
    SiteConfig config;
    config.mainHost = site.host();
    config.pictureHost = site.host();
    Pauses pauses = Pauses::shortened();
    pauses.afterTileRequest = std::chrono::milliseconds(600);
    WorkerWatch workers; // ends after the actions: their workers end before the folder goes
    Actions actions(state, view, config, pauses);
    workers.watch(actions);
    actions.setJoinWhileDownloading(true);

    view.boxes[Box::ISBN] = QString::fromStdString(site.readerUrl());
    actions.reportErrors([&] { actions.Button1Click(); });
    ASSERT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    view.boxes[Box::Edit4] = "1";
    view.boxes[Box::Edit7] = "2";
    const qsizetype pressed = view.history.size();
    actions.reportErrors([&] { actions.downpicClick(); });
    ASSERT_TRUE(RecordingView::runUntil([&] {
        return view.loggedSince(pressed, {QStringLiteral("panel1: 组图完毕"), QStringLiteral("panel1: 补图开始"),
                                          QStringLiteral("panel1: 组图停止"), QStringLiteral("error: ")});
    }));
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_GT(GetFileSize(PageImage(state.SaveDir, 1)), 0);
    std::map<std::string, int> tileRequests;
    for (const auto &request : site.requests()) {
        if (request.path.find("/900/") != std::string::npos)
            ++tileRequests[request.path.substr(request.path.rfind('/') + 1)];
    }
    EXPECT_EQ(tileRequests.size(), 12u);
    for (const auto &[tile, count] : tileRequests)
        EXPECT_EQ(count, 1) << tile;
}
