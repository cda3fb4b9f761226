#include "core/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;

// Values and the inner text go in once, as they are: an address's own %20 or %1 is
// never taken for a place of another value.
TEST(ErrorTest, TextsAreFilledInOnePass)
{
    struct Row
    {
        std::string text;
        std::vector<std::string> values;
        std::string inner;
        std::string filled;
    };
    const Row rows[] = {
        {"while fetching %1: %0", {"http://h/a%20b%1.html"}, "HTTP %2", "while fetching http://h/a%20b%1.html: HTTP %2"},
        {"%2 before %1", {"a", "b"}, "", "b before a"},
        {"no value for %3", {"a"}, "", "no value for %3"},
        {"100% sure, %", {}, "", "100% sure, %"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FillErrorText(row.text, row.values, row.inner), row.filled) << row.text;
}

// An error put inside its steps keeps its kind, values and code; the English text is the
// steps' around what went wrong, outermost first.
TEST(ErrorTest, StepsWrapWhatWentWrong)
{
    DiskError error(ErrorKind::CannotWriteFile, {"/m/0001.jpg", "No space left on device"}, 28);
    error.wrapIn(ErrorKind::StitchingPage, {"0001"});
    error.wrapIn(ErrorKind::AssemblyStopped, {"/m"});
    EXPECT_EQ(std::string(error.what()),
              "the assembly has stopped: the folder \"/m\" does not take the page images (while stitching page 0001: "
              "cannot write file \"/m/0001.jpg\": No space left on device)");
    EXPECT_EQ(error.kind(), ErrorKind::CannotWriteFile);
    EXPECT_EQ(error.code(), 28);
    ASSERT_EQ(error.parts().size(), 3u);
    EXPECT_EQ(error.parts()[0].kind, ErrorKind::AssemblyStopped);
    EXPECT_EQ(error.parts()[1].values, std::vector<std::string>{"0001"});
    EXPECT_EQ(std::string(ConversionError("").what()), "'' is not a valid integer value");
}
