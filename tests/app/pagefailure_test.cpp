// Why a page is missing, from what its tile fetch or its stitch threw.

#include "app/pagefailure.h"

#include <gtest/gtest.h>

#include "core/error.h"

using velmora::DiskError;
using velmora::Error;
using velmora::PageFailure;

TEST(PageFailure, TheCoreErrorsOfATileOrAStitchBecomeTheirReason)
{
    struct Case
    {
        Error error;
        bool disk;
        std::string tile;
        const char *text;
    };
    const Case cases[] = {
        {Error("while fetching tile 0002_3_2.jpg: HTTP 404", 404), false, "0002_3_2.jpg",
         "tile 0002_3_2.jpg: HTTP 404"},
        {Error("while fetching tile 0002_3_2.jpg: too slow: less than 1 KiB arrived within 30 s", 28),
         false, "0002_3_2.jpg", "tile 0002_3_2.jpg: too slow"},
        {Error("while fetching tile 0002_3_2.jpg: the answer is not a complete JPEG image: no end", 200),
         false, "0002_3_2.jpg", "tile 0002_3_2.jpg: not a complete JPEG"},
        {Error("while fetching tile 0002_3_2.jpg: Couldn't connect to server", 7), false, "0002_3_2.jpg",
         "tile 0002_3_2.jpg: connection failed: Couldn't connect to server"},
        {Error("while stitching page 0037: the page would be 60096x60096 pixels, more than 400 megapixels"),
         false, "", "image too large (60096×60096)"},
        {Error("while stitching page 0037: tile 0037_1_1.jpg is not a readable JPEG (no pixels)"), false, "",
         "not a complete JPEG"},
        {Error("cannot write file \"/x/0037_1_1.jpg\": No space left on device", 28), true, "0037_1_1.jpg",
         "disk error: cannot write file \"/x/0037_1_1.jpg\": No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.what());
        const PageFailure failure = c.disk ? PageFailure::fromError(DiskError(c.error.what(), c.error.code()), c.tile)
                                           : PageFailure::fromError(c.error, c.tile);
        EXPECT_EQ(failure.text().toStdString(), c.text);
    }
}

TEST(PageFailure, TenPagesAreListedThenCounted)
{
    QList<int> missing;
    std::map<int, PageFailure> failures;
    for (int page = 1; page <= 12; ++page)
        missing << page;
    failures[2] = PageFailure::fromError(Error("while fetching tile 0002_1_1.jpg: HTTP 500", 500), "0002_1_1.jpg");
    const QStringList lines = velmora::MissingPageLines(missing, failures);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[1].toStdString(), "page 2: tile 0002_1_1.jpg: HTTP 500");
    EXPECT_EQ(lines[10].toStdString(), "and 2 more pages");
}
