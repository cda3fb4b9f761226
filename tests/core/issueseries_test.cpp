// The series, year and number a magazine's shown title names, and the one time its books
// carry.

#include "core/issueseries.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

std::string shown(const std::optional<IssueSeries> &found)
{
    if (!found)
        return "none";
    return "series \"" + found->series + "\" year " + std::to_string(found->year) + " number "
           + std::to_string(found->number) + " month " + std::to_string(found->month);
}

} // namespace

TEST(IssueSeries, TitlesOfReadingSites)
{
    struct Row
    {
        const char *title;
        std::optional<IssueSeries> expected;
    };
    const Row rows[] = {
        // Year and number in brackets, the way the reading site titles its issues.
        {"样刊周报2011(05):春季-夏季", IssueSeries{"样刊周报", 2011, 5, 0}},
        {"样刊周报2011(05):春季/夏季", IssueSeries{"样刊周报", 2011, 5, 0}},
        {"读者 2019 (12)", IssueSeries{"读者", 2019, 12, 0}},
        {"读者２０１９（１２）", IssueSeries{"读者", 2019, 12, 0}},
        {"读者\u3000\t 2019  ( 12 )", IssueSeries{"读者", 2019, 12, 0}},
        // 年第N期, with or without 第, with the running number after it.
        {"青年文摘2011年第5期", IssueSeries{"青年文摘", 2011, 5, 0}},
        {"青年文摘 2011年 第 05 期 总第123期", IssueSeries{"青年文摘", 2011, 5, 0}},
        {"《青年文摘》2011年05期", IssueSeries{"青年文摘", 2011, 5, 0}},
        {"【青年文摘】2011年第5期", IssueSeries{"青年文摘", 2011, 5, 0}},
        {"青年文摘（2011年第5期）", IssueSeries{"青年文摘", 2011, 5, 0}},
        {"21世纪商业评论2012年第3期", IssueSeries{"21世纪商业评论", 2012, 3, 0}},
        // A month: the month is the issue's number in its year.
        {"汽车之友 2011年5月", IssueSeries{"汽车之友", 2011, 5, 5}},
        {"汽车之友2011年12月号", IssueSeries{"汽车之友", 2011, 12, 12}},
        // A number alone.
        {"Velmora Monthly No. 12", IssueSeries{"Velmora Monthly", 0, 12, 0}},
        {"Velmora Monthly No.7 春季特刊", IssueSeries{"Velmora Monthly", 0, 7, 0}},
        {"Velmora Monthly #3", IssueSeries{"Velmora Monthly", 0, 3, 0}},
        {"Velmora Monthly 2011 No. 12", IssueSeries{"Velmora Monthly", 2011, 12, 0}},
        {"故事会第368期", IssueSeries{"故事会", 0, 368, 0}},
        {"故事会 总第368期", IssueSeries{"故事会", 0, 368, 0}},

        // What the title does not plainly hold gets nothing.
        {"样刊周报", std::nullopt},
        {"", std::nullopt},
        {"样刊周报2011年", std::nullopt},                // a year without a number
        {"样刊周报2011年第5-6期", std::nullopt},         // a double issue
        {"样刊周报2011(05-06)", std::nullopt},
        {"样刊周报2011年第5-6期 总第123期", std::nullopt},
        {"汽车之友2011年5月上", std::nullopt},           // two issues a month
        {"汽车之友2011年13月", std::nullopt},
        {"汽车之友2011年0月", std::nullopt},
        {"样刊周报1850(05)", std::nullopt},              // not a year of this kind
        {"样刊周报2011(0)", std::nullopt},
        {"2011(05)", std::nullopt},                      // no name
        {"No. 5", std::nullopt},
        {"Velmora Monthly No. 12-13", std::nullopt},
        {"样刊周报 201105", std::nullopt},               // month or number: unclear
        {"样刊周报 2011-05", std::nullopt},
    };
    // No title is that long; the patterns are not tried on one.
    const std::string tooLong = "样刊周报" + std::string(600, ' ') + "2011(05)";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(shown(ParseIssueSeries(row.title)), shown(row.expected));
    }
    EXPECT_EQ(shown(ParseIssueSeries(tooLong)), "none");
}

TEST(IssueSeries, TheBooksTimeComesFromTheEnvironmentTheIssueOrAFixedDay)
{
    struct Row
    {
        const char *name;
        std::optional<IssueSeries> series;
        const char *sourceDateEpoch;
        const char *expected;
    };
    const IssueSeries may2011{"汽车之友", 2011, 5, 5};
    const IssueSeries number5{"样刊周报", 2011, 5, 0};
    const IssueSeries noYear{"故事会", 0, 368, 0};
    const Row rows[] = {
        {"the environment first", may2011, "1700000000", "2023-11-14T22:13:20Z"},
        {"the issue's month", may2011, nullptr, "2011-05-01T00:00:00Z"},
        {"the issue's year", number5, nullptr, "2011-01-01T00:00:00Z"},
        {"no year: the fixed day", noYear, nullptr, "1980-01-01T00:00:00Z"},
        {"no series: the fixed day", std::nullopt, nullptr, "1980-01-01T00:00:00Z"},
        {"empty is unset", may2011, "", "2011-05-01T00:00:00Z"},
        {"not a number is ignored", may2011, "12x", "2011-05-01T00:00:00Z"},
        {"negative is ignored", may2011, "-5", "2011-05-01T00:00:00Z"},
        {"before 1980: a ZIP cannot hold it", std::nullopt, "0", "1980-01-01T00:00:00Z"},
        {"after 2107: a ZIP cannot hold it", std::nullopt, "9999999999", "2107-12-31T23:59:59Z"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsoUtcTime(BookTime(row.series, row.sourceDateEpoch)), row.expected);
    }
}
