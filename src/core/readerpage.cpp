/*
 * Cuts the fields of an issue's reader page out of its GBK text, each by the same route: TextPos
 * finds a fixed marker, TextSlice takes a fixed-length window after it, and TextBefore or
 * TextAfter trim that window at a closing marker. Titles are handled two ways. ParseTitle stays in
 * GBK and rewrites bytes a folder name cannot hold, while ParseShownTitle converts to UTF-8 and
 * decodes character references for display. The loops that rewrite GBK text skip the byte after a
 * lead byte, so half of a double-byte character is never changed. ParsePicBaseUrl throws Error
 * when no base address can be cut.
 */
#include "core/readerpage.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/encoding.h"
#include "core/error.h"
#include "core/text.h"

namespace velmora {

namespace {

// The markers are plain ASCII, so they match the page's GBK bytes unchanged.
const std::string TitleOpen = "<title>";
const std::string TitleClose = "</title>";
const std::string PageCountMarker = "<b id=\"totalpage\">";
const std::string ThumbMarker = "/b_thumb/0001.";
const std::string MagazineMarker = "magazine_id";

// Window lengths in bytes. Each field must end within its window after the marker, or its closing
// marker is not found there.
constexpr int TitleWindow = 300;
constexpr int PageCountWindow = 10;
constexpr int PicBaseWindow = 300;
constexpr int MagazineWindow = 50;

// Makes the characters a folder name cannot hold harmless: ":" becomes "-", the others
// "_". A GBK lead byte carries the next byte along, so the second half of a double-byte
// character is left alone even where it has the value of "\" or "|".
void cleanTitle(std::string &title)
{
    for (std::size_t i = 0; i < title.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(title[i]);
        // The skip comes before the switch, so a trail byte is never tested; a lead byte as the
        // last byte moves i past the end and the loop stops.
        if (IsGbkLeadByte(c)) {
            ++i;
            continue;
        }
        switch (c) {
        case '&': case '/': case '|': case '\\': case '(': case ')':
        case '<': case '>': case '*': case '?':
            title[i] = '_';
            break;
        case ':':
            title[i] = '-';
            break;
        default:
            break;
        }
    }
}

} // namespace

std::string SiteNameGbk()
{
    // "Velmora阅读": 阅 is D4 C4 and 读 is B6 C1 in GBK.
    return "Velmora\xD4\xC4\xB6\xC1";
}

std::string ParseTitle(const std::string &page, const std::string &previousTitle)
{
    // A TextPos result of 0 means "<title>" is absent, and the caller's previous title is kept.
    const int p = TextPos(TitleOpen, page);
    if (p == 0)
        return previousTitle;
    std::string title = TextBefore(TextSlice(page, p + static_cast<int>(TitleOpen.size()), TitleWindow),
                                   TitleClose);
    cleanTitle(title);
    return TextBefore(title, SiteNameGbk());
}

std::string HarmlessTitle(const std::string &title)
{
    std::string harmless = title;
    for (std::size_t i = 0; i < harmless.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(harmless[i]);
        // A lead byte pairs with the next byte only when that byte is printable. A lead byte
        // followed by 0x0A becomes "_", and the 0x0A becomes "_" on the next pass, giving "__". A
        // lead byte in the last position fails the size test and, being at least 0x80, is kept as
        // it is.
        if (IsGbkLeadByte(c) && i + 1 < harmless.size()) {
            const unsigned char next = static_cast<unsigned char>(harmless[i + 1]);
            if (next >= 0x20 && next != 0x7F)
                ++i;
            else
                harmless[i] = '_'; // half a character: it would swallow the "_" that follows
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            harmless[i] = '_';
    }
    return harmless;
}

std::string ParseShownTitle(const std::string &page)
{
    const int p = TextPos(TitleOpen, page);
    if (p == 0)
        return {};
    const std::string text = TextBefore(
        TextSlice(page, p + static_cast<int>(TitleOpen.size()), TitleWindow), TitleClose);
    // This is checked first because only a title that holds the site name is cut; otherwise the
    // whole window is kept.
    const bool named = text.find(SiteNameGbk()) != std::string::npos;
    // The text is converted to UTF-8 before trimming, so the separator loop and the reference
    // decoding both see UTF-8.
    std::string title = Trim(GbkToUtf8(named ? TextBefore(text, SiteNameGbk()) : text));
    // The separator before the site's name.
    while (!title.empty() && std::string_view(" -_|\t").find(title.back()) != std::string_view::npos)
        title.pop_back();
    return Trim(DecodeCharacterReferences(title));
}

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, 0xE9 gives 0xC0|(0xE9>>6) = C3 and
// 0x80|(0xE9&0x3F) = A9. The caller passes only 1..0x10FFFF outside the surrogates.
void appendUtf8(std::string &out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string DecodeCharacterReferences(const std::string &text)
{
    // Names are compared exactly, so "&AMP;" is left as written. "&nbsp;" becomes a plain space.
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        // A reference counts only when an "&" has a ";" at most 10 bytes further on. A longer or
        // unclosed one is copied as is, one byte at a time.
        if (end == std::string::npos || end - i > 10) {
            out += text[i++];
            continue;
        }
        const std::string_view name(text.data() + i + 1, end - i - 1);
        bool done = false;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char *rest = nullptr;
            // Every digit must be consumed (rest stops at the terminator), and the value must be a
            // valid scalar. So "&#0;", "&#xD800;", "&#12a;" and "&#x;" all stay as written.
            const unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &rest, hex ? 16 : 10);
            if (!digits.empty() && rest && *rest == '\0' && code > 0 && code <= 0x10FFFF
                && (code < 0xD800 || code > 0xDFFF)) {
                appendUtf8(out, code);
                done = true;
            }
        } else {
            for (const auto &[key, value] : named) {
                if (name == key) {
                    out += value;
                    done = true;
                    break;
                }
            }
        }
        if (done) {
            // A failed reference copies only its "&" and scanning resumes after it, so "&&amp;"
            // gives "&&": the second "&" starts a reference that decodes.
            i = end + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string ParsePageCount(const std::string &page)
{
    const int p = TextPos(PageCountMarker, page);
    const std::string window =
        TextSlice(page, p + static_cast<int>(PageCountMarker.size()), PageCountWindow);
    // The count comes back as the text found, not as a number.
    return Trim(TextBefore(window, "<"));
}

std::string ParsePicBaseUrl(const std::string &page, const std::string &picturePrefix)
{
    const int p = TextPos(picturePrefix, page);
    // Without the prefix the window would be the start of the page, and the "address"
    // cut from it whatever markup stands there: only a base that begins with the prefix
    // is one.
    std::string base = p == 0 ? std::string()
                              : TextBefore(TextSlice(page, p, PicBaseWindow), ThumbMarker);
    if (base.empty())
        throw Error(ErrorKind::NoPictureAddress,
                    {std::string(ThumbMarker), std::to_string(PicBaseWindow), picturePrefix});
    // A base cut before "/b_thumb/0001." has no trailing "/", so one is added; a base already
    // ending in "/" gets no second one.
    if (base.back() != '/')
        base += '/';
    return base;
}

std::string ParsePicBaseUrl(const std::string &page, const std::vector<std::string> &picturePrefixes)
{
    // This defaults to the first prefix, so the Error names that prefix when the page holds none.
    const std::string *first = picturePrefixes.empty() ? nullptr : &picturePrefixes.front();
    int firstAt = 0;
    for (const std::string &prefix : picturePrefixes) {
        const int p = TextPos(prefix, page);
        // The earliest non-zero position wins, and a tie keeps the prefix listed earlier. For
        // example, with {https, http}, http at 120 and https at 480, http is chosen.
        if (p != 0 && (firstAt == 0 || p < firstAt)) {
            first = &prefix;
            firstAt = p;
        }
    }
    return ParsePicBaseUrl(page, first ? *first : std::string());
}

std::string ParseItemId(const std::string &readerAddress)
{
    return TextBefore(TextAfter(Trim(readerAddress), '_'), ".");
}

std::string ParseMagazineId(const std::string &page)
{
    // The window starts one byte after the marker: that byte is the quote or blank
    // that closes the name.
    const int p = TextPos(MagazineMarker, page);
    const std::string window =
        TextSlice(page, p + static_cast<int>(MagazineMarker.size()) + 1, MagazineWindow);
    // For example, the window ` value="8812" />` becomes ` value="8812" ` before "/", then `8812"
    // ` after the first quote, then `8812`.
    return TextBefore(TextAfter(TextBefore(window, "/"), '"'), "\"");
}

} // namespace velmora
