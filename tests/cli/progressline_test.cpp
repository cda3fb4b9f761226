// The live line must never wrap: Chinese titles take two terminal columns a character.

#include "cli/progressline.h"

#include <gtest/gtest.h>

#include <QString>

using velmora::ProgressLine;

TEST(ProgressLine, WidthCountsWideCharactersTwiceAndCutsWithinTheColumns)
{
    struct Case
    {
        const char *text;
        int width;
        int columns;
        const char *cut;
    };
    const Case cases[] = {
        {"abc", 3, 3, "abc"},
        {"abcd", 4, 3, "ab…"},
        {"样刊周报", 8, 8, "样刊周报"},
        {"样刊周报", 8, 7, "样刊周…"},
        {"样刊周报", 8, 6, "样刊…"},   // a wide character never sticks out half
        {"a样刊", 5, 4, "a样…"},
        {"２０１１", 8, 5, "２０…"},  // fullwidth digits are wide too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ProgressLine::displayWidth(text), c.width);
        const QString cut = ProgressLine::cutToWidth(text, c.columns);
        EXPECT_EQ(cut, QString::fromUtf8(c.cut));
        EXPECT_LE(ProgressLine::displayWidth(cut), c.columns);
    }
}
