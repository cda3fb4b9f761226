/*
 * Checks that the main window's fixed layout scales with its font. At each parameterised point
 * size, every named direct child of the window and of Panel1 must have room for its whole text by
 * this style's metrics, lie inside its parent and overlap no named sibling. The window must equal
 * the 661x199 design size scaled by font and DPI. Two further tests cover how a desktop font size
 * maps to the window's size, and that going back to the design font restores the exact design
 * geometry.
 */
#include "gui/tform1.h"

#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "core/siteconfig.h"

namespace {

velmora::SiteConfig nowhere()
{
    velmora::SiteConfig site;
    site.mainHost = "127.0.0.1:9";
    site.pictureHost = "127.0.0.1:9";
    return site;
}

// Formats a control's name and geometry for SCOPED_TRACE and failure messages.
std::string describe(const QWidget *widget)
{
    const QRect r = widget->geometry();
    return widget->objectName().toStdString() + " at " + std::to_string(r.x()) + ","
           + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// What a control needs to show all of its text: the text's extent plus the frame, margin
// or indicator the style draws around it.
QSize textNeeds(const QWidget *widget)
{
    // Each branch uses the style's own pixel metrics, so the bound follows whichever style the
    // test runs under.
    const QStyle *style = widget->style();
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        // Text advance plus the button margin on both sides; the height allows the font height
        // plus two pixels.
        return {metrics.horizontalAdvance(button->text()) + 2 * margin, metrics.height() + 2};
    }
    if (const auto *box = qobject_cast<const QCheckBox *>(widget)) {
        // Width is indicator plus label spacing plus text. Height is the larger of the indicator
        // and the font height, since they sit side by side.
        return {style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                    + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box)
                    + metrics.horizontalAdvance(box->text()),
                std::max(style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box),
                         metrics.height())};
    }
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        // The frame is drawn on every side, so it counts twice in each direction.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        return {metrics.horizontalAdvance(edit->text()) + 2 * frame,
                metrics.height() + 2 * frame};
    }
    if (qobject_cast<const QLabel *>(widget))
        return widget->sizeHint();
    // The frame and the bars show no text of their own; their panels are checked apart.
    return {0, 0};
}

// The parameter is the window's font size in points.
class FontScale : public ::testing::TestWithParam<int>
{
};

// At a larger font every control's place grows with it: each still shows its whole
// text, none covers another, and the window grows to hold them.
TEST_P(FontScale, EveryControlFitsItsPlaceAndNoneOverlaps)
{
    TForm1 form(velmora::Pauses{}, nowhere());
    QFont font = form.font();
    font.setPointSize(GetParam());
    form.setFont(font);
    form.setLabel(QStringLiteral("已获取下载参数，可以点击下载"));
    form.setPanel(0, QStringLiteral("进行第12页下载"));
    form.setPanel(1, QStringLiteral("第12页下载完毕"));
    // The status bar lays out its panels when shown.
    form.show();
    QCoreApplication::processEvents();

    // The design is 8 pt at 96 dpi. For example, 14 pt at 96 dpi gives 1.75, so 661x199 becomes
    // qRound(1156.75) x qRound(348.25) = 1157x348.
    const double scale = GetParam() / 8.0 * form.logicalDpiY() / 96.0;
    EXPECT_EQ(form.size(), QSize(qRound(661 * scale), qRound(199 * scale)));

    // Status panels live in the status bar rather than among these children, so they are checked
    // separately after this loop.
    for (QWidget *parent : {static_cast<QWidget *>(&form), form.findChild<QWidget *>("Panel1")}) {
        ASSERT_NE(parent, nullptr);
        const QList<QWidget *> siblings =
            parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // Only direct children are compared, since overlap and containment are meaningful only
        // among siblings in one parent's coordinates.
        for (int i = 0; i < siblings.size(); ++i) {
            const QWidget *control = siblings[i];
            if (control->isWindow() || control->objectName().isEmpty())
                continue; // helpers Qt adds (a size grip, a layout's frame)
            SCOPED_TRACE(describe(control));
            const QSize need = textNeeds(control);
            EXPECT_GE(control->width(), need.width());
            EXPECT_GE(control->height(), need.height());
            // At the design's font the places are the design's, a pixel or two tighter
            // than this style's own padding; above it they grow faster than the padding.
            if (GetParam() > 8 && qobject_cast<const QPushButton *>(control) == nullptr
                && need.width() > 0) {
                EXPECT_GE(control->height(), control->sizeHint().height());
                if (qobject_cast<const QLineEdit *>(control) == nullptr) {
                    EXPECT_GE(control->width(), control->sizeHint().width());
                }
            }
            if (GetParam() > 8 && qobject_cast<const QPushButton *>(control)) {
                EXPECT_GE(control->height(), control->sizeHint().height());
            }
            // Geometry is in the parent's coordinates, so the parent's rectangle starts at the
            // origin.
            EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(control->geometry()))
                << "sticks out of " << describe(parent);
            // Starting at i + 1 compares each pair once; unnamed helpers are skipped here too.
            for (int j = i + 1; j < siblings.size(); ++j) {
                if (siblings[j]->objectName().isEmpty())
                    continue;
                EXPECT_FALSE(control->geometry().intersects(siblings[j]->geometry()))
                    << "covers " << describe(siblings[j]);
            }
        }
    }
    // The panels are checked against their own parent and against their sizeHint width and the
    // font height.
    for (const char *name : {"StatusPanel0", "StatusPanel1"}) {
        auto *panel = form.findChild<QLabel *>(name);
        ASSERT_NE(panel, nullptr);
        SCOPED_TRACE(name);
        EXPECT_GE(panel->width(), panel->sizeHint().width());
        EXPECT_GE(panel->height(), panel->fontMetrics().height());
        EXPECT_TRUE(QRect(QPoint(0, 0), panel->parentWidget()->size()).contains(panel->geometry()));
    }
}

// Names the instances "8pt", "14pt" and "18pt" in test output.
INSTANTIATE_TEST_SUITE_P(DesignAndLarger, FontScale, ::testing::Values(8, 14, 18),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "pt";
                         });

TEST(FontScaleDesktop, TheWindowTakesTheDesktopsFontSizeOnlyWhenItAsksForLargeText)
{
    const struct
    {
        double desktop;
        double window;
    } rows[] = {{9, 8}, {10, 8}, {11, 8}, {11.5, 11.5}, {12, 12}, {14, 14}, {18, 18}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.desktop);
        EXPECT_EQ(TForm1::windowPointSize(row.desktop), row.window);
    }

    // The application font is global state, so it is saved and restored after the block. EXPECT
    // failures do not return early, so the restore always runs.
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSize(14);
    QApplication::setFont(large);
    {
        // The block destroys the form before the desktop font is restored.
        TForm1 form(velmora::Pauses{}, nowhere());
        EXPECT_EQ(form.font().pointSize(), 14);
        // 14 pt against 8 pt scales the design 1.75 times: 1157x348.
        EXPECT_EQ(form.size(), QSize(qRound(661 * 14 / 8.0), qRound(199 * 14 / 8.0)));
    }
    QApplication::setFont(desktop);
}

TEST(FontScaleRoundTrip, BackAtTheDesignsFontEveryPlaceIsExactAgain)
{
    TForm1 form(velmora::Pauses{}, nowhere());
    const QFont design = form.font();
    const QRect isbn = form.findChild<QWidget *>("ISBN")->geometry();
    QFont larger = design;
    larger.setPointSize(14);
    form.setFont(larger);
    // The larger font must really move the box; otherwise the restored geometry below would prove
    // nothing.
    EXPECT_GT(form.findChild<QWidget *>("ISBN")->height(), isbn.height());
    form.setFont(design);
    EXPECT_EQ(form.size(), QSize(661, 199));
    EXPECT_EQ(form.findChild<QWidget *>("ISBN")->geometry(), isbn);
    // Button3 and the status bar return to the same places as in the design table of the main
    // window tests.
    EXPECT_EQ(form.findChild<QWidget *>("Button3")->geometry(), QRect(394, 80, 83, 44));
    EXPECT_EQ(form.findChild<QWidget *>("StatusBar1")->geometry(), QRect(0, 180, 661, 19));
}

} // namespace
