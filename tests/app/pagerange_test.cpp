#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "actionsfixture.h"
#include "core/naming.h"

using namespace velmora;
using Box = MainView::Box;

namespace {

// Tile requests per page, read from the site's log.
std::map<int, int> tileRequestsPerPage(const site::FakeSite &site)
{
    static const std::regex tileName(R"((-?\d{4,})_\d_\d\.jpg$)");
    std::map<int, int> pages;
    for (const auto &request : site.requests()) {
        std::smatch match;
        if (std::regex_search(request.path, match, tileName))
            ++pages[std::stoi(match[1].str())];
    }
    return pages;
}

} // namespace

using PageRange = ActionsFixture;

TEST_F(PageRange, BoxesReachingPastFourDigitPagesAreRefused)
{
    struct Row
    {
        const char *start;
        const char *total;
        const char *error; // empty: the range is accepted
    };
    const Row rows[] = {
        {"0", "1", ""}, // page 0 alone, the lowest
        {"-1", "1", "起始页 -1 is out of range: pages are numbered 0 to 9999"},
        {"9999", "10000", ""}, // page 9999 alone, the highest
        {"10000", "10000", "起始页 10000 is out of range: pages are numbered 0 to 9999"},
        {"9998", "10001", "总页数 10001 is out of range: it may be 0 to 10000"},
        {"1", "-1", "总页数 -1 is out of range"},
        {"-2147483648", "5", "起始页 -2147483648 is out of range"},
        {"1", "-2147483648", "总页数 -2147483648 is out of range"},
        {"2147483647", "5", "起始页 2147483647 is out of range"},
        {"1", "2147483647", "总页数 2147483647 is out of range"},
    };
    startSite();
    ASSERT_TRUE(initialise());
    // The accepted ranges cost no request: their pages are there already.
    for (int page : {0, 9999})
        std::ofstream(pageImage(page), std::ios::binary) << "jpeg";

    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.start) + " / " + row.total);
        view.boxes[Box::Edit4] = row.start;
        view.boxes[Box::Edit7] = row.total;
        view.errors.clear();
        view.panels[1].clear();
        // A refused range sets up no run: the counter keeps what it held.
        view.counter.setMaximum(7);
        ASSERT_TRUE(downloadUntilDone());
        if (*row.error == '\0') {
            EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
            EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
            continue;
        }
        ASSERT_EQ(view.errors.size(), 1);
        EXPECT_TRUE(view.errors[0].contains(QString::fromUtf8(row.error))) << view.errors[0].toStdString();
        EXPECT_EQ(view.counter.maximum(), 7) << "a run was set up";

        // Assemble refuses the same boxes.
        actions->reportErrors([this] { actions->Button3Click(); });
        ASSERT_EQ(view.errors.size(), 2);
        EXPECT_TRUE(view.errors[1].contains(QString::fromUtf8(row.error))) << view.errors[1].toStdString();
        EXPECT_EQ(view.counter.maximum(), 7) << "a run was set up";
    }
    EXPECT_TRUE(tileRequestsPerPage(*site).empty());
}

TEST_F(PageRange, LaterBatchesFollowTheRangeTheRunStartedWith)
{
    site::Issue issue;
    issue.pageCount = 70;
    issue.tileWidth = 12;
    issue.tileHeight = 16;
    site::Scenario scenario;
    scenario.issues = {issue};
    startSite(scenario);
    ASSERT_TRUE(initialise());

    // Pages 1 to 62: a first batch of 2 pages, then one of 60. The user empties the range
    // while the first batch is fetched and puts it back once the download is done, so
    // the assembly sees the range the run started with.
    view.boxes[Box::Edit4] = "1";
    view.boxes[Box::Edit7] = "63";
    view.onPanel = [this](int panel, const QString &text) {
        if (panel == 1 && text == QStringLiteral("下载完毕"))
            view.boxes[Box::Edit7] = "63";
    };
    actions->reportErrors([this] { actions->downpicClick(); });
    view.boxes[Box::Edit7] = "0";
    ASSERT_TRUE(RecordingView::runUntil([this] {
        return view.panels[1] == QStringLiteral("组图完毕") || !view.errors.isEmpty();
    }));
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();

    const std::map<int, int> pages = tileRequestsPerPage(*site);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.begin()->first, 1) << "a page below the range was asked for";
    EXPECT_EQ(pages.rbegin()->first, 62);
    EXPECT_EQ(pages.size(), 62u);
    for (const auto &[page, requests] : pages)
        EXPECT_EQ(requests, 12) << "page " << page;
    EXPECT_EQ(view.entries("panel1: 补图开始").size(), 0);
}
