#include "core/terminaltext.h"

#include <cstdio>

namespace velmora {

Utf8Char DecodeUtf8(std::string_view s)
{
    if (s.empty())
        return {};
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80)
        return {first, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    // C0 and C1 are left out because they only begin overlong two-byte forms; leads above F4 would
    // pass U+10FFFF.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, code = first & 0x1F, lowest = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, code = first & 0x0F, lowest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, code = first & 0x07, lowest = 0x10000;
    } else {
        return {};
    }
    if (s.size() < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // `lowest` rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, length};
}

std::string EscapeForTerminal(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    char escape[12];
    while (!utf8.empty()) {
        const Utf8Char next = DecodeUtf8(utf8);
        // Only the bad byte is skipped, so a good character right after it is still read.
        if (next.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(utf8[0]));
            out += escape;
            utf8.remove_prefix(1);
            continue;
        }
        if (IsHiddenOnTerminal(next.code)) {
            if (next.code < 0x80)
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(next.code));
            else
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(next.code));
            out += escape;
        } else {
            // The character's own bytes are copied, not encoded again.
            out.append(utf8.substr(0, next.length));
        }
        utf8.remove_prefix(next.length);
    }
    return out;
}

} // namespace velmora
