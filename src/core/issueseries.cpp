#include "core/issueseries.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <utility>
#include <string_view>

namespace velmora {

namespace {

// The longest title looked at: the patterns backtrack, and a magazine's title is short.
constexpr std::size_t MaxTitleBytes = 512;

// Full-width digits, brackets, number sign and space as their ASCII forms, so that one
// set of patterns reads both.
std::string asciiForms(const std::string &title)
{
    struct Swap
    {
        std::string_view from;
        char to;
    };
    static const Swap swaps[] = {
        {"\xEF\xBC\x88", '('}, {"\xEF\xBC\x89", ')'}, {"\xEF\xBC\x83", '#'},
        {"\xEF\xBC\x8E", '.'},
    };
    std::string out;
    out.reserve(title.size());
    for (std::size_t i = 0; i < title.size();) {
        const std::string_view rest(title.data() + i, title.size() - i);
        // U+FF10-U+FF19: EF BC 90 - EF BC 99
        if (rest.size() >= 3 && rest[0] == '\xEF' && rest[1] == '\xBC'
            && static_cast<unsigned char>(rest[2]) >= 0x90 && static_cast<unsigned char>(rest[2]) <= 0x99) {
            out += static_cast<char>('0' + (static_cast<unsigned char>(rest[2]) - 0x90));
            i += 3;
            continue;
        }
        // A run of blanks as one space: fewer ways for the patterns to try.
        if (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\r' || rest[0] == '\n'
            || rest.substr(0, 3) == "\xE3\x80\x80") {
            if (out.empty() || out.back() != ' ')
                out += ' ';
            i += rest[0] == '\xE3' ? 3 : 1;
            continue;
        }
        bool swapped = false;
        for (const Swap &swap : swaps) {
            if (rest.substr(0, swap.from.size()) == swap.from) {
                out += swap.to;
                i += swap.from.size();
                swapped = true;
                break;
            }
        }
        if (!swapped)
            out += title[i++];
    }
    return out;
}

// The name before the numbers, without the blanks, joining marks and an opening bracket
// around it, and without the 《》 or 【】 a name is sometimes quoted in.
std::string seriesName(std::string name)
{
    static const std::string_view marks[] = {" ", "\t", "-", "_", ".", ":", ",", "\xC2\xB7" /* · */,
                                             "\xE2\x80\x94" /* — */, "\xEF\xBC\x9A" /* ： */, "("};
    for (bool trimmed = true; trimmed && !name.empty();) {
        trimmed = false;
        for (const std::string_view mark : marks) {
            if (name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0) {
                name.resize(name.size() - mark.size());
                trimmed = true;
            }
            if (name.compare(0, mark.size(), mark) == 0) {
                name.erase(0, mark.size());
                trimmed = true;
            }
        }
    }
    // 《名称》, 【名称】, 「名称」, [名称]
    static const std::pair<std::string_view, std::string_view> quotes[] = {
        {"\xE3\x80\x8A", "\xE3\x80\x8B"}, {"\xE3\x80\x90", "\xE3\x80\x91"},
        {"\xE3\x80\x8C", "\xE3\x80\x8D"}, {"[", "]"}};
    for (const auto &[open, close] : quotes) {
        if (name.size() > open.size() + close.size() && name.compare(0, open.size(), open) == 0
            && name.compare(name.size() - close.size(), close.size(), close) == 0)
            return name.substr(open.size(), name.size() - open.size() - close.size());
    }
    return name;
}

int number(const std::ssub_match &digits)
{
    return digits.matched ? std::atoi(digits.str().c_str()) : 0;
}

} // namespace

std::optional<IssueSeries> ParseIssueSeries(const std::string &title)
{
    enum Meaning { YearNumber, YearMonth, NumberOnly, MaybeYearNumber };
    struct Form
    {
        std::regex pattern;
        Meaning meaning;
    };
    // The name is the shortest text before the numbers; a number never runs on into a
    // further digit or a range.
    static const Form forms[] = {
        // 名称2011年第5期, 名称2011年05期
        {std::regex(R"(^(.+?)\s*(\d{4})\s*年\s*(?:第\s*)?(\d{1,3})\s*期)"), YearNumber},
        // 名称2011(05)
        {std::regex(R"(^(.+?)\s*(\d{4})\s*\(\s*(\d{1,3})\s*\))"), YearNumber},
        // 名称 2011年5月, but not 5月上 / 5月下 / 5月中
        {std::regex(R"(^(.+?)\s*(\d{4})\s*年\s*(\d{1,2})\s*月(?!\s*(?:上|中|下)))"), YearMonth},
        // 名称 No. 12, 名称 #12, 名称 2011 No. 12
        {std::regex(R"(^(.+?)\s*(?:(\d{4})\s*)?(?:[Nn][Oo]\.?|#)\s*(\d{1,4})(?![\d\-]))"), MaybeYearNumber},
        // 名称第12期, 名称 总第123期
        {std::regex(R"(^(.+?)\s*(?:总\s*)?第\s*(\d{1,4})\s*期)"), NumberOnly},
    };
    if (title.size() > MaxTitleBytes)
        return std::nullopt;
    const std::string text = asciiForms(title);
    for (const Form &form : forms) {
        std::smatch match;
        if (!std::regex_search(text, match, form.pattern))
            continue;
        IssueSeries found;
        found.series = seriesName(match[1].str());
        switch (form.meaning) {
        case YearNumber:
        case MaybeYearNumber:
            found.year = number(match[2]);
            found.number = number(match[3]);
            break;
        case YearMonth:
            found.year = number(match[2]);
            found.month = number(match[3]);
            found.number = found.month;
            if (found.month < 1 || found.month > 12)
                return std::nullopt;
            break;
        case NumberOnly:
            found.number = number(match[2]);
            break;
        }
        const bool yearNamed = form.meaning == YearNumber || form.meaning == YearMonth
                               || (form.meaning == MaybeYearNumber && match[2].matched);
        if (yearNamed && (found.year < 1900 || found.year > 2099))
            return std::nullopt;
        // A name holding 期 is an issue text of a form not understood (第5-6期 总第123期).
        if (found.number < 1 || found.series.empty() || found.series.find("期") != std::string::npos)
            return std::nullopt;
        return found;
    }
    return std::nullopt;
}

std::int64_t BookTime(const std::optional<IssueSeries> &series, const char *sourceDateEpoch)
{
    constexpr std::int64_t Earliest = 315532800;  // 1980-01-01T00:00:00Z
    constexpr std::int64_t Latest = 4354819199;   // 2107-12-31T23:59:59Z
    std::int64_t time = Earliest;
    bool fromEnvironment = false;
    if (sourceDateEpoch && *sourceDateEpoch) {
        char *end = nullptr;
        errno = 0;
        const long long value = std::strtoll(sourceDateEpoch, &end, 10);
        if (errno == 0 && *end == '\0' && value >= 0 && sourceDateEpoch[0] >= '0' && sourceDateEpoch[0] <= '9') {
            time = value;
            fromEnvironment = true;
        }
    }
    if (!fromEnvironment && series && series->year > 0) {
        std::tm day{};
        day.tm_year = series->year - 1900;
        day.tm_mon = series->month > 0 ? series->month - 1 : 0;
        day.tm_mday = 1;
        time = timegm(&day);
    }
    return time < Earliest ? Earliest : time > Latest ? Latest : time;
}

std::string IsoUtcTime(std::int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

} // namespace velmora
