#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// Where an issue stands in its magazine, as its shown title names it.
struct IssueSeries
{
    std::string series;  // the magazine's name, UTF-8
    int year = 0;        // 0: the title names no year
    int number = 0;      // the issue's number (for a month's issue, the month)
    int month = 0;       // 1-12 when the title names a month; else 0

    bool operator==(const IssueSeries &other) const
    {
        return series == other.series && year == other.year && number == other.number
               && month == other.month;
    }
};

// The series, year and number that `title` plainly holds, or nothing. Understood forms,
// the name first and anything after them left aside (subtitles, 总第N期):
//   名称2011(05)        year 2011, number 5        (full-width （） and digits too)
//   名称2011年第5期     year 2011, number 5        (also 2011年05期)
//   名称 2011年5月      year 2011, month 5, number 5 (not 5月上/中/下: two issues a month)
//   名称第12期          number 12
//   名称 No. 12, 名称 #12, 名称 2011 No. 12
// Anything else, a number range (第5-6期), a year outside 1900-2099, a month outside
// 1-12, a number of 0, an empty name or a title longer than 512 bytes gives nothing:
// never a guess.
std::optional<IssueSeries> ParseIssueSeries(const std::string &title);

// The one time a book needs (ZIP entry times, the EPUB's modification date), in seconds
// since 1970 UTC, so that the same pages always give the same bytes:
// SOURCE_DATE_EPOCH (`sourceDateEpoch`, a decimal count of seconds) when it is set and
// valid; else the first day of the issue's month (January when the title names only a
// year), 00:00 UTC; else 1980-01-01 00:00 UTC. Kept within what a ZIP entry can hold,
// 1980-01-01 to 2107-12-31.
std::int64_t BookTime(const std::optional<IssueSeries> &series, const char *sourceDateEpoch);

// `time` as ISO 8601 in UTC to the second: "2011-05-01T00:00:00Z".
std::string IsoUtcTime(std::int64_t time);

} // namespace velmora
