#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Whether `c` must never reach a terminal or a name as it is: the C0 controls, DEL, the
// C1 controls (U+0080-U+009F) and the bidirectional overrides and isolates
// (U+202A-U+202E, U+2066-U+2069), which reorder the text shown around them.
constexpr bool IsUnsafeCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

// Whether `c` must be written out as an escape on a terminal and in the record files:
// the unsafe characters above, and the invisible marks that hide or reorder text without
// showing themselves (zero-width space, joiners and directional marks U+200B-U+200F, the
// word joiner U+2060, the Arabic letter mark U+061C).
constexpr bool IsHiddenOnTerminal(char32_t c)
{
    return IsUnsafeCharacter(c) || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0x061C;
}

// One character read from UTF-8: its code point and how many bytes it took; length 0
// when the bytes there are not well-formed UTF-8 (overlong forms, surrogates, above
// U+10FFFF, a sequence cut short) or there are none.
struct Utf8Char
{
    char32_t code = 0;
    std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view s);

// `utf8` as it may be printed on a terminal: every character IsHiddenOnTerminal holds for
// written out as an escape, "\x1b" for those below 0x80 and "\u202e" for the others, and every byte that is
// not part of well-formed UTF-8 as "\xff". Everything else, backslashes included, is
// left as it is.
std::string EscapeForTerminal(std::string_view utf8);

} // namespace velmora
