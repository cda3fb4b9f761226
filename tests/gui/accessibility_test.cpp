/*
 * Builds a TForm1 pointed at a loopback address and checks what Qt's accessibility layer reports
 * for it. It covers each control's accessible name and role, the label relations between boxes and
 * captions, and that the window is the only window-like object in the tree. It also checks the
 * progress bar's value and range, and that status texts become accessible names. The fixture's
 * of() finds controls by object name and throws instead of returning null, so a renamed control
 * fails the test with a clear message.
 */
#include "gui/tform1.h"

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QStringList>

#include "core/siteconfig.h"

// Lets gtest print QString values in failed expectations as quoted UTF-8 text.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// What screen readers are told about the window, read through the interfaces the
// platform's bridge (AT-SPI on Linux) reads.
class WindowAccessibility : public ::testing::Test
{
protected:
    WindowAccessibility()
        : form(velmora::Pauses{}, [] {
              velmora::SiteConfig site;
              site.mainHost = "127.0.0.1:9";
              site.pictureHost = "127.0.0.1:9";
              return site;
          }())
    {
    }

    QAccessibleInterface *of(const char *name)
    {
        // findChild searches recursively among the form's descendants by object name.
        QWidget *widget = form.findChild<QWidget *>(QString::fromLatin1(name));
        if (!widget)
            throw std::runtime_error(std::string("no control named ") + name);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface)
            throw std::runtime_error(std::string("no accessible interface for ") + name);
        return iface;
    }

    TForm1 form;
};

TEST_F(WindowAccessibility, EveryControlHasItsNameAndRole)
{
    // The names are what screen readers announce, which can differ from the visible text;
    // downpic's visible caption, checked below, keeps blanks its accessible name lacks.
    const struct
    {
        const char *name;
        QString accessibleName;
        QAccessible::Role role;
    } rows[] = {
        {"ISBN", QStringLiteral("book阅读地址:"), QAccessible::EditableText},
        {"Edit4", QStringLiteral("起始页:"), QAccessible::EditableText},
        {"Edit7", QStringLiteral("总页数:"), QAccessible::EditableText},
        {"Edit1", QStringLiteral("线程数:"), QAccessible::EditableText},
        {"Button1", QStringLiteral("初始化"), QAccessible::Button},
        {"downpic", QStringLiteral("下载"), QAccessible::Button},
        {"Button3", QStringLiteral("组图"), QAccessible::Button},
        {"CheckBox2", QStringLiteral("使用IE代理"), QAccessible::CheckBox},
        {"Label3", QStringLiteral("请获取下载参数"), QAccessible::Notification},
        {"ProgressBar1", QStringLiteral("Progress"), QAccessible::ProgressBar},
        {"StatusBar1", QStringLiteral("Status bar"), QAccessible::StatusBar},
        {"StatusPanel0", QStringLiteral("Working on"), QAccessible::StaticText},
        {"StatusPanel1", QStringLiteral("Finished"), QAccessible::StaticText},
        {"Panel1", QString(), QAccessible::Grouping},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QAccessibleInterface *iface = of(row.name);
        EXPECT_EQ(iface->text(QAccessible::Name), row.accessibleName);
        EXPECT_EQ(iface->role(), row.role);
    }
    // The blanks of the download caption stay on screen.
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("downpic"))->property("text").toString(),
              QStringLiteral("下    载"));
}

TEST_F(WindowAccessibility, EachBoxIsLabelledByItsCaption)
{
    const struct
    {
        const char *box;
        const char *caption;
    } rows[] = {
        {"ISBN", "Label1"}, {"Edit4", "Label5"}, {"Edit7", "Label8"}, {"Edit1", "Label2"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.box);
        const auto labelledBy = of(row.box)->relations(QAccessible::Label);
        // Exactly one relation each way: the box names its caption as Label, and the caption names
        // the box as Labelled.
        ASSERT_EQ(labelledBy.size(), 1);
        EXPECT_EQ(labelledBy.front().first->object()->objectName(),
                  QString::fromLatin1(row.caption));
        const auto labels = of(row.caption)->relations(QAccessible::Labelled);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->object()->objectName(), QString::fromLatin1(row.box));
    }
}

// Screen readers take the nearest window-like object for the window; only the window
// itself may be one.
TEST_F(WindowAccessibility, TheWindowIsTheOnlyFrameAndIsNamedByItsTitle)
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), TForm1::title());

    QStringList framed;
    int visited = 0;
    // A depth-first walk with an explicit stack that records every descendant whose role is Window
    // or Border. The root itself is never a child, so it is not recorded.
    std::vector<QAccessibleInterface *> pending{window};
    while (!pending.empty()) {
        QAccessibleInterface *iface = pending.back();
        pending.pop_back();
        ++visited;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            // Null children are skipped, not dereferenced.
            if (!child)
                continue;
            if (child->role() == QAccessible::Window || child->role() == QAccessible::Border)
                framed << child->object()->objectName();
            pending.push_back(child);
        }
    }
    EXPECT_TRUE(framed.isEmpty()) << framed.join(u' ').toStdString();
    // Panel1, four captions, four boxes, the status label, three buttons, the check box,
    // the bar and the status bar with its two panels, at least.
    EXPECT_GE(visited, 18);
}

TEST_F(WindowAccessibility, TheBarReportsValueAndRange)
{
    // Range 0-36 in steps of 12. After one step from 0 the bar should report 12, read back through
    // the value interface.
    form.setCounterMinimum(0);
    form.setCounterMaximum(36);
    form.setCounterStep(12);
    form.setCounterPosition(0);
    form.stepCounter();
    QAccessibleValueInterface *value = of("ProgressBar1")->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 12);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 36);
}

// The announcement itself (an event the platform's bridge passes on) is checked through
// AT-SPI (tests/gui/atspi_smoke.py): without a bridge Qt drops accessibility events.
TEST_F(WindowAccessibility, StatusTextsAreTheNamesScreenReadersRead)
{
    // StatusPanel1's accessible name joins its fixed prefix with the panel text, while
    // StatusPanel0 keeps its plain name.
    form.setLabel(QStringLiteral("已获取下载参数，可以点击下载"));
    form.setPanel(1, QStringLiteral("组图完毕"));
    const struct
    {
        const char *name;
        QString accessibleName;
    } rows[] = {
        {"Label3", QStringLiteral("已获取下载参数，可以点击下载")},
        {"StatusPanel0", QStringLiteral("Working on")},
        {"StatusPanel1", QStringLiteral("Finished: 组图完毕")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(of(row.name)->text(QAccessible::Name), row.accessibleName);
    }
}

} // namespace
