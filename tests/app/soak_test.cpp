// A whole issue against a site where a quarter of the tiles misbehave at first, through
// the real actions: every page must come out right, nothing else may be left, and no tile
// may be asked for again once the site has served it whole.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actionsfixture.h"
#include "core/naming.h"
#include "support/jpegfixture.h"

using namespace velmora;
using Box = MainView::Box;

namespace fs = std::filesystem;

namespace {

// The seed from VELMORA_SOAK_SEED, to replay a run; else a fresh one.
std::uint64_t soakSeed()
{
    if (const char *text = std::getenv("VELMORA_SOAK_SEED"); text && *text)
        return std::stoull(text);
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

// Whether the site served this answer whole and right: a slow body still arrives whole.
bool servedWhole(const site::LoggedRequest &request)
{
    return request.status == 200 && (request.fault.empty() || request.fault == "slow");
}

// Every tile request in order, with its answer, for a failure message.
std::string siteAnswers(const site::FakeSite &site)
{
    std::string text;
    for (const auto &request : site.requests())
        if (request.path.find("/900/") != std::string::npos)
            text += request.path.substr(request.path.find_last_of('/') + 1) + " " + std::to_string(request.status)
                    + (request.fault.empty() ? "" : "/" + request.fault) + "\n";
    return text;
}

} // namespace

using Soak = ActionsFixture;

TEST_F(Soak, TwentyPagesWithAQuarterOfTheTilesFailingAtFirst)
{
    const std::uint64_t seed = soakSeed();
    std::cout << "soak seed " << seed << " (replay with VELMORA_SOAK_SEED=" << seed << ")" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    site::Issue issue;
    issue.pageCount = 20;
    issue.tilesPerPage = 15;
    issue.tileWidth = 40;
    issue.tileHeight = 48;
    issue.unequalTiles = true;
    site::Scenario scenario;
    scenario.issues = {issue};
    scenario.randomFaults.fraction = 0.25;
    scenario.randomFaults.seed = seed;
    scenario.randomFaults.slowMs = 300;
    startSite(scenario);

    ASSERT_TRUE(initialise(issue.itemId));
    // The range ends one below the total-pages box.
    view.boxes[Box::Edit4] = "1";
    view.boxes[Box::Edit7] = "21";
    ASSERT_TRUE(downloadUntilDone());
    ASSERT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    ASSERT_EQ(view.panels[1].toStdString(), "组图完毕")
        << view.label.toStdString() << "\n" << siteAnswers(*site);

    // The issue folder holds the 20 page images and nothing else: no tile, no part file.
    std::set<std::string> expectedNames;
    for (int page = 1; page <= 20; ++page)
        expectedNames.insert(fs::path(pageImage(page)).filename().string());
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(state.SaveDir))
        names.insert(entry.path().filename().string());
    std::vector<std::string> extra;
    std::set_difference(names.begin(), names.end(), expectedNames.begin(), expectedNames.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(extra.empty()) << "left in the issue folder: " << ::testing::PrintToString(extra);
    EXPECT_EQ(names.size() - extra.size(), expectedNames.size());

    // Every pixel of every tile's place, but for a band along its edges where JPEG blends
    // neighbouring colours, has the tile's colour.
    const int rows = site::TileRows(issue.tilesPerPage);
    std::vector<int> columnX(4, 0);
    std::vector<int> rowY(rows + 1, 0);
    for (int column = 2; column <= 3; ++column)
        columnX[column] = columnX[column - 1] + site::TileSize(issue, 1, column - 1).width;
    for (int row = 2; row <= rows; ++row)
        rowY[row] = rowY[row - 1] + site::TileSize(issue, row - 1, 1).height;
    const int pageWidth = columnX[3] + site::TileSize(issue, 1, 3).width;
    const int pageHeight = rowY[rows] + site::TileSize(issue, rows, 1).height;
    constexpr int Edge = 4;
    constexpr int Tolerance = 12;
    for (int page = 1; page <= 20; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        DecodedJpeg image;
        try {
            image = decodeJpeg(pageImage(page));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(image.width, pageWidth);
        ASSERT_EQ(image.height, pageHeight);
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= 3; ++column) {
                const site::Size size = site::TileSize(issue, row, column);
                const site::Rgb expected = site::TileColour(page, row, column);
                int wrong = 0;
                std::string first;
                for (int y = Edge; y < size.height - Edge; ++y) {
                    for (int x = Edge; x < size.width - Edge; ++x) {
                        const site::Rgb actual = image.pixel(columnX[column] + x, rowY[row] + y);
                        if (nearColour(actual, expected, Tolerance))
                            continue;
                        if (wrong++ == 0)
                            first = describe(actual) + " at " + std::to_string(x) + "," + std::to_string(y);
                    }
                }
                EXPECT_EQ(wrong, 0) << "tile (" << row << "," << column << "), expected "
                                    << describe(expected) << ", first wrong pixel " << first;
            }
        }
    }

    // Once the site has served a tile whole, nobody asks for it again, with one exception
    // the empty-body rule makes: a tile whose body came empty and, fetched once more, empty
    // again stays an empty file, its page fails to stitch, and every tile of that page is
    // fetched again.
    std::map<std::string, std::vector<const site::LoggedRequest *>> byTile;
    const auto log = site->requests();
    for (const auto &request : log)
        if (request.path.find("/900/") != std::string::npos)
            byTile[request.path].push_back(&request);
    EXPECT_EQ(byTile.size(), 20u * 15u);
    const auto pageOf = [](const std::string &path) { return path.substr(path.find_last_of('/') + 1, 4); };
    std::map<std::string, int> failedStitches;
    for (const auto &[path, requests] : byTile)
        for (std::size_t i = 1; i < requests.size(); ++i)
            if (requests[i - 1]->fault == "empty" && requests[i]->fault == "empty")
                ++failedStitches[pageOf(path)];
    int faulty = 0;
    for (const auto &[path, requests] : byTile) {
        faulty += requests.front()->fault.empty() ? 0 : 1;
        const auto served = std::count_if(requests.begin(), requests.end(),
                                          [](const site::LoggedRequest *request) { return servedWhole(*request); });
        std::string answers;
        for (const auto *request : requests)
            answers += " " + std::to_string(request->status) + (request->fault.empty() ? "" : "/" + request->fault);
        EXPECT_GE(served, 1) << path << " never served whole:" << answers;
        EXPECT_LE(served, 1 + failedStitches[pageOf(path)])
            << path << " asked for again after it was served whole:" << answers;
        EXPECT_TRUE(servedWhole(*requests.back())) << path << " asked for again after it was served whole:" << answers;
    }
    // About a quarter of the tiles misbehaved at first.
    EXPECT_GT(faulty, 20);
    std::cout << faulty << " of " << byTile.size() << " tiles failed at first; " << log.size()
              << " requests in all" << std::endl;
}
