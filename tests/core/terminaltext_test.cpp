#include "core/terminaltext.h"

#include <string>

#include <gtest/gtest.h>

using namespace velmora;

TEST(TerminalText, EscapesWhatCouldSteerATerminalByteForByte)
{
    struct Row
    {
        const char *name;
        // Held as std::string so the C0 row, built with an explicit length of 6, keeps its leading
        // NUL byte.
        std::string text;
        std::string shown;
    };
    const Row rows[] = {
        {"plain text stays", "样刊周报 2011-05 a\\b", "样刊周报 2011-05 a\\b"},
        {"the title that set the terminal's title and cleared it",
         "x\x1b]0;PWNED\x07\x1b[2J\x1b[31mred", "x\\x1b]0;PWNED\\x07\\x1b[2J\\x1b[31mred"},
        {"every C0 control and DEL", std::string("\0\t\n\r\x1f\x7f", 6),
         "\\x00\\x09\\x0a\\x0d\\x1f\\x7f"},
        {"C1 controls (CSI as U+009B)", "a\xc2\x80" "b\xc2\x9b" "c\xc2\x9f", "a\\u0080b\\u009bc\\u009f"},
        {"first characters past C1 stay", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"bidirectional overrides", "\xe2\x80\xaa\xe2\x80\xae", "\\u202a\\u202e"},
        {"bidirectional isolates", "\xe2\x81\xa6\xe2\x81\xa9", "\\u2066\\u2069"},
        {"neighbours of the overrides stay", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"a raw 8-bit CSI byte", "a\x9b" "31m", "a\\x9b31m"},
        {"a sequence cut short", "ab\xe2\x80", "ab\\xe2\\x80"},
        {"an overlong ESC", "\xc0\x9b", "\\xc0\\x9b"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"four bytes stay", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"zero-width space, joiners and directional marks", "a\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f" "b",
         "a\\u200b\\u200c\\u200d\\u200e\\u200fb"},
        {"word joiner and Arabic letter mark", "\xe2\x81\xa0\xd8\x9c", "\\u2060\\u061c"},
        {"neighbours of the marks stay", "\xe2\x80\x8a\xe2\x80\x90\xe2\x81\x9f\xd8\x9b",
         "\xe2\x80\x8a\xe2\x80\x90\xe2\x81\x9f\xd8\x9b"},
    };
    for (const Row &row : rows) {
        // One loop checks every row, so the trace puts the failing row's name into the message.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EscapeForTerminal(row.text), row.shown);
    }
}
