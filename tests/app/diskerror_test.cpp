#include <cstring>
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

// The highest number of requests any one tile of pages 1 to 4 got.
int mostRequestsOfOneTile(const site::FakeSite &site)
{
    int most = 0;
    for (int page = 1; page <= 4; ++page)
        for (int tile = 0; tile < 12; ++tile)
            most = std::max(most, site.countRequests(PageName(page) + std::string(TileSuffixes[tile])));
    return most;
}

} // namespace

using DiskErrors = ActionsFixture;

TEST_F(DiskErrors, AFolderThatTakesNoTilesStopsTheRun)
{
    startSite();
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "5";
    // A file where the output folder was: nothing can be written under it, not even by root.
    fs::remove_all(state.SaveDir);
    std::ofstream(state.SaveDir) << "in the way";

    ASSERT_TRUE(downloadUntilDone());
    ASSERT_EQ(view.errors.size(), 1);
    const QString error = view.errors[0];
    EXPECT_TRUE(error.contains(QString::fromStdString("\"" + state.SaveDir + "\""))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(std::strerror(ENOTDIR)))) << error.toStdString();
    EXPECT_EQ(view.panels[1], QStringLiteral("下载停止"));
    EXPECT_EQ(view.stages, std::vector<velmora::RunStage>(
                               {velmora::RunStage::DownloadStarted, velmora::RunStage::DownloadStopped}));
    EXPECT_TRUE(view.enabled[Button::Downpic]);
    // At most the tiles whose workers held a permit before the stop were asked for, once
    // each; the workers still waiting gave up.
    EXPECT_LE(tileRequests(), 12);
    EXPECT_LE(mostRequestsOfOneTile(*site), 1);
    EXPECT_EQ(view.entries("panel1: 下载完毕").size(), 0);
    EXPECT_EQ(view.entries("panel1: 补图开始").size(), 0);

    // With the folder back, the next press fetches what is missing and completes.
    fs::remove(state.SaveDir);
    fs::create_directory(state.SaveDir);
    view.panels[1].clear();
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_EQ(view.errors.size(), 1) << view.errors.join("\n").toStdString();
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    EXPECT_LE(mostRequestsOfOneTile(*site), 2);
    for (int page = 1; page <= 4; ++page)
        EXPECT_GT(GetFileSize(pageImage(page)), 0) << page;
}

TEST_F(DiskErrors, APageImageThatCannotBeWrittenStopsTheAssembly)
{
    startSite();
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit7] = "5";
    // A folder with the name of page 2's image: its tiles are written, the page cannot be.
    fs::create_directory(pageImage(2));

    ASSERT_TRUE(downloadUntilDone());
    ASSERT_EQ(view.errors.size(), 1);
    const QString error = view.errors[0];
    EXPECT_TRUE(error.contains(QString::fromStdString("\"" + state.SaveDir + "\""))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(std::strerror(EISDIR)))) << error.toStdString();
    EXPECT_EQ(view.panels[1], QStringLiteral("组图停止"));
    ASSERT_FALSE(view.stages.empty());
    EXPECT_EQ(view.stages.back(), velmora::RunStage::AssemblyStopped);
    EXPECT_TRUE(view.enabled[Button::Button3]);
    EXPECT_EQ(view.entries("panel1: 补图开始").size(), 0);
    // Pages are stitched in no fixed order: every other page either got its image before
    // the stop or still has all its tiles. No tile was asked for again.
    for (int page : {1, 3, 4}) {
        if (GetFileSize(pageImage(page)) > 0)
            continue;
        for (int tile = 0; tile < 12; ++tile)
            EXPECT_GT(GetFileSize(TileFile(state.SaveDir, page, tile)), 0)
                << page << TileSuffixes[tile];
    }
    EXPECT_EQ(mostRequestsOfOneTile(*site), 1);
}

TEST_F(DiskErrors, AProgramFolderThatTakesNoReaderPageEndsInitialiseAtOnce)
{
    startSite();
    std::ofstream(programDir.file("blocker")) << "in the way";
    state.AppDir = programDir.file("blocker") + "/";
    EXPECT_FALSE(initialise());
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].contains(QString::fromStdString(programDir.file("blocker"))))
        << view.errors[0].toStdString();
    // Writing it again would fail the same way: the site was asked once at most, not
    // twenty times.
    EXPECT_LE(site->countRequests("reader_547882.html"), 1);
    EXPECT_FALSE(view.enabled[Button::Downpic]);
}
