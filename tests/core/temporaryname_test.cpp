// The shape of temporary names: built in one place, read in one place.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/temporaryname.h"

namespace {

using velmora::ParseTemporaryName;
using velmora::TemporaryKind;
using velmora::TemporaryPath;

TEST(TemporaryName, WhatIsBuiltReadsBack)
{
    EXPECT_EQ(TemporaryPath("/out/Issue.cbz", TemporaryKind::Locked), "/out/.velmora-XXXXXX.Issue.cbz");
    EXPECT_EQ(TemporaryPath("/out/Issue.cbz", TemporaryKind::StandIn, "Ab12Cd"), "/out/.velmora-Ab12Cd+Issue.cbz");
    EXPECT_EQ(TemporaryPath("index.html", TemporaryKind::Locked, "Ab12Cd"), ".velmora-Ab12Cd.index.html");
    // The suffix is '.' plus the file name, 10 characters for Issue.cbz.
    EXPECT_EQ(velmora::TemporarySuffixLength("/out/Issue.cbz"), std::string(".Issue.cbz").size());

    struct Row
    {
        const char *name;
        std::optional<TemporaryKind> kind; // nullopt: not a temporary name
        const char *target;
    };
    // These rows show that a name parses only with the leading-dot prefix, exactly six letters,
    // then '.' or '+', then a non-empty target; everything after the separator is the target, dots
    // included.
    const Row rows[] = {
        {".velmora-Ab12Cd.index.html", TemporaryKind::Locked, "index.html"},
        {".velmora-Ab12Cd+Issue.cbz", TemporaryKind::StandIn, "Issue.cbz"},
        {".velmora-Ab12Cd+Issue.cbz.x7Yz9Q", TemporaryKind::StandIn, "Issue.cbz.x7Yz9Q"},
        {".velmora-Ab12Cd.x", TemporaryKind::Locked, "x"},
        {".velmora-Ab12Cd.", std::nullopt, ""},        // no target
        {".velmora-Ab12C.index.html", std::nullopt, ""}, // five letters
        {".velmora-Ab12C-.index.html", std::nullopt, ""},
        {".velmora-Ab12Cd-index.html", std::nullopt, ""},
        {".velmora-notes.txt", std::nullopt, ""},
        {"velmora-Ab12Cd.index.html", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = ParseTemporaryName(row.name);
        ASSERT_EQ(parsed.has_value(), row.kind.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->kind, *row.kind);
        // Every accepted row uses the same letters.
        EXPECT_EQ(parsed->letters, "Ab12Cd");
        EXPECT_EQ(parsed->target, row.target);
    }

    // A stand-in's locked files: its own name with '.', and without the ZIP library's ending.
    EXPECT_EQ(velmora::LockedNamesFor(*ParseTemporaryName(".velmora-Ab12Cd+Issue.cbz")),
              (std::vector<std::string>{".velmora-Ab12Cd.Issue.cbz"}));
    EXPECT_EQ(velmora::LockedNamesFor(*ParseTemporaryName(".velmora-Ab12Cd+Issue.cbz.x7Yz9Q")),
              (std::vector<std::string>{".velmora-Ab12Cd.Issue.cbz.x7Yz9Q", ".velmora-Ab12Cd.Issue.cbz"}));
}

} // namespace
