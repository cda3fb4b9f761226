// Why a page is missing, from what its tile fetch or its stitch threw.

#include "app/pagefailure.h"

#include <gtest/gtest.h>

#include "core/error.h"

using velmora::DiskError;
using velmora::Error;
using velmora::ErrorKind;
using velmora::PageFailure;

namespace {

// `cause` inside the step `step` with its `value`, as the core throws it.
Error inside(Error cause, ErrorKind step, const std::string &value)
{
    // The step becomes the outer layer, so what() reads as the step's text around the cause's.
    cause.wrapIn(step, {value});
    return cause;
}

} // namespace

// Each case pairs a thrown error with the reason PageFailure gives for it; stitch errors pass an
// empty tile, and their expected texts carry no "tile" prefix.
TEST(PageFailure, TheCoreErrorsOfATileOrAStitchBecomeTheirReason)
{
    struct Case
    {
        Error error;
        // When true, the error is passed wrapped in a DiskError.
        bool disk;
        std::string tile;
        const char *text;
    };
    const std::string tile = "0002_3_2.jpg";
    // The third case nests two steps, yet the expected reason names only the tile and the
    // incomplete JPEG.
    const Case cases[] = {
        {inside(Error(ErrorKind::HttpStatus, {"404"}, 404), ErrorKind::FetchingTile, tile), false, tile,
         "tile 0002_3_2.jpg: HTTP 404"},
        {inside(Error(ErrorKind::TooSlow, {"1 KiB", "30 s"}, 28), ErrorKind::FetchingTile, tile), false, tile,
         "tile 0002_3_2.jpg: too slow"},
        {inside(inside(Error(ErrorKind::NoEndMarker), ErrorKind::IncompleteJpeg, ""), ErrorKind::FetchingTile, tile),
         false, tile, "tile 0002_3_2.jpg: not a complete JPEG"},
        {inside(Error("Couldn't connect to server", 7), ErrorKind::FetchingTile, tile), false, tile,
         "tile 0002_3_2.jpg: connection failed: Couldn't connect to server"},
        {inside(Error(ErrorKind::PageTooLarge, {"60096", "60096", "400"}), ErrorKind::StitchingPage, "0037"), false,
         "", "image too large (60096×60096)"},
        {inside(Error(ErrorKind::TileNoPixels, {"0037_1_1.jpg"}), ErrorKind::StitchingPage, "0037"), false, "",
         "not a complete JPEG"},
        {Error(ErrorKind::CannotWriteFile, {"/x/0037_1_1.jpg", "No space left on device"}, 28), true,
         "0037_1_1.jpg", "disk error: cannot write file \"/x/0037_1_1.jpg\": No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.what());
        const PageFailure failure =
            c.disk ? PageFailure::fromError(DiskError(c.error), c.tile) : PageFailure::fromError(c.error, c.tile);
        EXPECT_EQ(failure.text().toStdString(), c.text);
    }
}

// Twelve missing pages with a reason for page 2 only: 10 are listed, and one final line counts the
// 2 left.
TEST(PageFailure, TenPagesAreListedThenCounted)
{
    QList<int> missing;
    std::map<int, PageFailure> failures;
    for (int page = 1; page <= 12; ++page)
        missing << page;
    failures[2] = PageFailure::fromError(inside(Error(ErrorKind::HttpStatus, {"500"}, 500), ErrorKind::FetchingTile, "0002_1_1.jpg"), "0002_1_1.jpg");
    const QStringList lines = velmora::MissingPageLines(missing, failures);
    ASSERT_EQ(lines.size(), 11);
    // Index 1 is page 2, since missing holds pages 1 to 12 in order.
    EXPECT_EQ(lines[1].toStdString(), "page 2: tile 0002_1_1.jpg: HTTP 500");
    EXPECT_EQ(lines[10].toStdString(), "and 2 more pages");
}
