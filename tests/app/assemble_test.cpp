/*
 * Tests the assemble button (Button3Click) and page stitching against ActionsFixture's fake site
 * and recording view. The Assemble fixture initialises on the default item, sets Edit4 to 1 and
 * Edit7 to 5 (pages 1 to 4, as the tests' loops show), then clears the log so only the press's own
 * entries remain. Tests pre-write page images or tiles to stage finished, empty, missing or
 * half-cleaned pages. They then check the panel text, errors, button state, requests to the site
 * and the files left behind. AlignedIssue instead compares each stitched page's DCT blocks with
 * those of the tiles.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "actionsfixture.h"
#include "core/atomicfile.h"
#include "core/naming.h"
#include "support/jpegfixture.h"

using namespace velmora;
using Box = MainView::Box;
using Button = MainView::Button;

namespace {

// The default content is not a real JPEG; a non-empty file under a page's name is enough for that
// page to count as done.
void writeFile(const std::string &path, const std::string &content = "jpeg")
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

class Assemble : public ActionsFixture
{
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        startSite();
        ASSERT_TRUE(initialise());
        view.boxes[Box::Edit4] = "1";
        view.boxes[Box::Edit7] = "5";
        // Initialise has already logged; clearing here leaves view.log with the entries of the
        // press alone.
        view.log.clear();
    }

    void press()
    {
        // Anything the press raises is turned into a view.errors entry, which the tests count.
        actions->reportErrors([this] { actions->Button3Click(); });
    }
};

TEST_F(Assemble, EveryImagePresentEndsAtOnce)
{
    for (int page = 1; page <= 4; ++page)
        writeFile(pageImage(page));
    press();
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    EXPECT_EQ(view.entries("panel0").size(), 0);
    // 48 with a step of 12: four pages of twelve tiles each, all counted as present without a
    // single request.
    EXPECT_EQ(view.counter.position(), 48);
    EXPECT_EQ(view.counter.step(), 12);
    EXPECT_TRUE(view.enabled[Button::Button3]);
    EXPECT_EQ(view.entries("wait").size(), 0);
}

TEST_F(Assemble, MissingTilesStartTheRefill)
{
    // Pages 2 to 4 are done; page 1 has no tiles yet. However the count of page 1 comes
    // in, the run checks the range, fetches page 1 and stitches it.
    for (int page = 2; page <= 4; ++page)
        writeFile(pageImage(page));
    // Entries from before the press are skipped, so an older "组图完毕" cannot end the wait early.
    const qsizetype pressed = view.history.size();
    press();
    ASSERT_TRUE(RecordingView::runUntil(
        [&] { return view.loggedSince(pressed, {QStringLiteral("panel1: 组图完毕"), QStringLiteral("error: ")}); }));
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_EQ(view.entries("panel1: 补图开始").size(), 1);
    const int refill = view.log.indexOf(QStringLiteral("panel1: 补图开始"));
    // The entry right after the refill starts is the 20 in "wait: 20".
    EXPECT_EQ(view.log.mid(refill + 1, 1), QStringList("wait: 20"));
    // The missing page's tile is fetched once; present pages cause no requests.
    EXPECT_EQ(site->countRequests("0001_1_1.jpg"), 1);
    EXPECT_EQ(site->countRequests("0002_1_1.jpg"), 0);
    EXPECT_GT(GetFileSize(pageImage(1)), 0);
    // Stitching page 1 removes its tiles, so no tile file is left.
    EXPECT_EQ(tileFilesLeft(), 0);
}

TEST_F(Assemble, BoxesThatMakeNoRun)
{
    struct Row
    {
        const char *start;
        const char *total;
        const char *error;
    };
    // Each row's message only has to contain the given text; a bad number and a start past the
    // total are both refused.
    const Row rows[] = {
        {"1", "x", "'x' is not a valid integer value"},
        {"", "5", "'' is not a valid integer value"},
        {"5", "3", "out of range"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.start) + " / " + row.total);
        view.errors.clear();
        // Re-enabled before each row, so a disabled button afterwards comes from this row's press.
        view.enabled[Button::Button3] = true;
        view.boxes[Box::Edit4] = row.start;
        view.boxes[Box::Edit7] = row.total;
        press();
        ASSERT_EQ(view.errors.size(), 1);
        EXPECT_TRUE(view.errors[0].contains(row.error)) << view.errors[0].toStdString();
        EXPECT_FALSE(view.enabled[Button::Button3]);
    }
}

TEST_F(Assemble, RefusedBeforeInitialise)
{
    state.SaveDir.clear();
    // Empty SaveDir and zero tiles per page stand for a window that was never initialised.
    state.TilesPerPage = 0;
    press();
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_EQ(view.errors[0], QStringLiteral("Nothing to assemble yet: press 初始化 first and wait "
                                             "until it has read the issue, then press 组图."));
    // Unlike a bad box, this refusal leaves the button enabled.
    EXPECT_TRUE(view.enabled[Button::Button3]);
}

TEST_F(Assemble, AnEmptyPageImageIsStitchedAgain)
{
    for (int page = 1; page <= 4; ++page)
        writeFile(pageImage(page));
    // An empty page image counts as missing, so the download fetches and stitches page 2 again.
    writeFile(pageImage(2), "");
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
    EXPECT_GT(GetFileSize(pageImage(2)), 100);
    // The tile checked is requested exactly once, during that refetch.
    EXPECT_EQ(site->countRequests("0002_2_2.jpg"), 1);
}

// The site's tiles as it serves them by default (400x528 at quality 85, 4:2:0) sit on the
// MCU grid: every page image the actions make holds the tiles' own DCT blocks.
class AlignedIssue : public ActionsFixture
{
};

TEST_F(AlignedIssue, PagesHoldTheTilesOwnBlocks)
{
    site::Scenario scenario;
    // Only the first issue is changed; the tiles are sized on the MCU grid so stitching can copy
    // blocks unchanged.
    site::Issue &issue = scenario.issues.front();
    issue.tileWidth = 400;
    issue.tileHeight = 528;
    issue.tileQuality = 85;
    startSite(scenario);
    ASSERT_TRUE(initialise());
    view.boxes[Box::Edit4] = "1";
    view.boxes[Box::Edit7] = "4"; // pages 1 to 3
    ASSERT_TRUE(downloadUntilDone());
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
    EXPECT_EQ(tileFilesLeft(), 0);

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const JpegCoefficients joined = readCoefficients(ReadWholeFile(pageImage(page)), "the page");
        // 3 tiles across and 4 down: 3 × 400 = 1200 wide, 4 × 528 = 2112 high.
        ASSERT_EQ(joined.width, 1200);
        ASSERT_EQ(joined.height, 2112);
        int differing = 0;
        for (int i = 0; i < 12; ++i) {
            const std::string tile =
                site::MakeSolidJpeg(400, 528, site::TileColour(page, i / 3 + 1, i % 3 + 1), 85);
            const JpegCoefficients own = readCoefficients(tile, "tile " + std::to_string(i));
            for (std::size_t c = 0; c < own.components.size(); ++c) {
                const auto &from = own.components[c];
                const auto &to = joined.components.at(c);
                // The page keeps the tiles' quantisation tables, or equal blocks would mean
                // different images.
                EXPECT_EQ(from.quant, to.quant);
                // Evaluated left to right: for tile 5 with 4:2:0 luma (MCU 16 wide, sampling 2), 5
                // % 3 × 400 / 16 × 2 = 100 blocks to the right.
                const int offsetX = i % 3 * 400 / own.mcuWidth * from.hSampling;
                const int offsetY = i / 3 * 528 / own.mcuHeight * from.vSampling;
                for (int by = 0; by < from.heightInBlocks; ++by)
                    for (int bx = 0; bx < from.widthInBlocks; ++bx)
                        differing += from.block(bx, by) != to.block(bx + offsetX, by + offsetY);
            }
        }
        EXPECT_EQ(differing, 0) << "blocks that differ from the tiles'";
    }
}

TEST_F(Assemble, TilesOfPagesThatHaveTheirImageAreRemoved)
{
    // A run killed between saving page 2 and removing its tiles; page 3 has only tiles.
    for (int page = 1; page <= 4; ++page) {
        // Page 3 is left without an image, so only its tiles stand for it.
        if (page != 3)
            writeFile(pageImage(page), "page " + std::to_string(page));
    }
    for (int tile = 0; tile < 12; ++tile) {
        writeFile(TileFile(state.SaveDir, 2, tile));
        writeFile(TileFile(state.SaveDir, 3, tile), "not a jpeg");
    }
    // 12 tiles each for pages 2 and 3.
    ASSERT_EQ(tileFilesLeft(), 24);
    press();
    // Page 2 keeps its image and loses its tiles; page 3's tiles were stitched (and fail).
    EXPECT_EQ(ReadWholeFile(pageImage(2)), "page 2");
    // Page 2 already has its image, so its leftover tiles are deleted rather than stitched.
    for (int tile = 0; tile < 12; ++tile)
        EXPECT_FALSE(std::filesystem::exists(TileFile(state.SaveDir, 2, tile))) << tile;
}
