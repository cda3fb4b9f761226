/*
 * Unit tests of the main window with no network: its initial texts and defaults, its design
 * geometry and how it moves on resize, focus order, and the channels actions use to report. They
 * also cover the progress counter's clamping, the message-pumping wait, and how click errors reach
 * the error box. The fixture replaces errorBox with a lambda that collects messages, so no modal
 * box appears. pretendInitialised sets the state Assemble reads first, so a click gets as far as
 * its boxes.
 */
#include "gui/tform1.h"

#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "core/error.h"
#include "support/tempdir.h"

// Readable QString values in failure messages.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using velmora::MainView;
using velmora::Pauses;
using velmora::SiteConfig;

namespace {

SiteConfig testSite()
{
    // Nothing listens there; no test here reaches the network.
    SiteConfig site;
    site.mainHost = "127.0.0.1:9";
    site.pictureHost = "127.0.0.1:9";
    return site;
}

class MainWindow : public ::testing::Test
{
protected:
    // The lambda touches errors only when it is called, after the whole fixture has been built.
    MainWindow()
        : form(Pauses{}, testSite())
    {
        form.errorBox = [this](const QString &message) { errors << message; };
    }

    // Throws instead of returning null, so a renamed control fails with its name instead of
    // crashing.
    template <typename T>
    T *control(const char *name)
    {
        T *widget = form.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            throw std::runtime_error(std::string("no control named ") + name);
        return widget;
    }

    // What a finished Initialise leaves behind, so that Assemble gets to its boxes.
    void pretendInitialised()
    {
        // Like AppDir, SaveDir ends in a slash. saveDir is declared before form, so the folder
        // outlives the window.
        form.state().SaveDir = saveDir.path() + "/";
        form.state().TilesPerPage = 12;
    }

    TempDir saveDir;
    TForm1 form;
    QStringList errors;
};

TEST_F(MainWindow, StartsWithItsTextsAndDefaults)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmora杂志下载器 v 1.0"));
    EXPECT_EQ(control<QLabel>("Label3")->text(), QStringLiteral("请获取下载参数"));
    // The prompt is drawn in red through the label's WindowText palette role.
    EXPECT_EQ(control<QLabel>("Label3")->palette().color(QPalette::WindowText), QColor(Qt::red));

    const struct
    {
        const char *name;
        MainView::Box box;
        QString text;
    } boxes[] = {
        {"ISBN", MainView::Box::ISBN, QString::fromStdString(testSite().defaultReaderUrl())},
        {"Edit4", MainView::Box::Edit4, QStringLiteral("1")},
        {"Edit7", MainView::Box::Edit7, QStringLiteral("5")},
        {"Edit1", MainView::Box::Edit1, QStringLiteral("12")},
    };
    for (const auto &row : boxes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control<QLineEdit>(row.name)->text(), row.text);
        EXPECT_EQ(form.boxText(row.box), row.text);
    }

    const struct
    {
        const char *name;
        MainView::Button button;
        QString text;
    } buttons[] = {
        {"Button1", MainView::Button::Button1, QStringLiteral("初始化")},
        {"downpic", MainView::Button::Downpic, QStringLiteral("下    载")},
        {"Button3", MainView::Button::Button3, QStringLiteral("组图")},
    };
    for (const auto &row : buttons) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control<QPushButton>(row.name)->text(), row.text);
        EXPECT_TRUE(control<QPushButton>(row.name)->isEnabled());
        EXPECT_TRUE(form.isButtonEnabled(row.button));
    }

    const struct
    {
        const char *name;
        QString text;
    } labels[] = {
        {"Label1", QStringLiteral("book阅读地址:")},
        {"Label2", QStringLiteral("线程数:")},
        {"Label5", QStringLiteral("起始页:")},
        {"Label8", QStringLiteral("总页数:")},
        {"StatusPanel0", QString()},
        {"StatusPanel1", QString()},
    };
    for (const auto &row : labels) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control<QLabel>(row.name)->text(), row.text);
    }

    EXPECT_EQ(control<QCheckBox>("CheckBox2")->text(), QStringLiteral("使用IE代理"));
    EXPECT_FALSE(control<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_FALSE(form.proxyTicked());

    const auto *bar = control<QProgressBar>("ProgressBar1");
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(form.counterPosition(), 0);

    // AppDir is the application's directory plus a trailing slash; the picture base address starts
    // empty.
    EXPECT_EQ(form.state().AppDir, (QCoreApplication::applicationDirPath() + "/").toStdString());
    EXPECT_TRUE(form.state().PicBaseUrl.empty());
}

TEST_F(MainWindow, ControlsSitAtTheirPlaces)
{
    // Places are QRect(x, y, width, height) in the parent's coordinates: the window for the panel,
    // the bars and the status bar, Panel1 for the controls on it.
    EXPECT_EQ(form.size(), QSize(661, 199));

    const struct
    {
        const char *name;
        QRect place;
    } sized[] = {
        {"Panel1", {4, 4, 652, 144}},     {"ISBN", {89, 12, 428, 21}},
        {"Edit1", {554, 35, 36, 21}},     {"Edit4", {63, 50, 42, 21}},
        {"Edit7", {183, 50, 42, 21}},     {"Button1", {224, 80, 63, 45}},
        {"downpic", {302, 80, 67, 45}},   {"Button3", {394, 80, 83, 44}},
        {"CheckBox2", {39, 96, 97, 17}},  {"ProgressBar1", {2, 163, 654, 17}},
        {"StatusBar1", {0, 180, 661, 19}},
    };
    for (const auto &row : sized) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control<QWidget>(row.name)->geometry(), row.place);
    }

    // Labels take the size of their text.
    const struct
    {
        const char *name;
        QPoint place;
    } labels[] = {
        {"Label1", {8, 15}}, {"Label2", {553, 11}}, {"Label5", {10, 53}},
        {"Label8", {129, 53}}, {"Label3", {356, 55}},
    };
    for (const auto &row : labels) {
        SCOPED_TRACE(row.name);
        auto *label = control<QLabel>(row.name);
        EXPECT_EQ(label->pos(), row.place);
        EXPECT_EQ(label->parentWidget(), control<QWidget>("Panel1"));
        // Labels sit on Panel1 at fixed positions, and each is at least as wide as its text needs.
        EXPECT_GE(label->width(), label->sizeHint().width());
    }

    const auto *panel0 = control<QLabel>("StatusPanel0");
    const auto *panel1 = control<QLabel>("StatusPanel1");
    EXPECT_EQ(panel0->width(), 200);
    EXPECT_EQ(panel1->width(), 300);
    EXPECT_LT(panel0->x(), panel1->x());
}

TEST_F(MainWindow, FirstShowCentresTheWindowOnTheScreen)
{
    form.show();
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    const QPoint windowCentre = form.frameGeometry().center();
    // A tolerance of two pixels allows for rounding when odd sizes are halved.
    EXPECT_LE((screenCentre - windowCentre).manhattanLength(), 2);
}

TEST_F(MainWindow, TabWalksTheBoxesThenTheButtonsThenTheProxyBox)
{
    QStringList order;
    QWidget *first = control<QWidget>("ISBN");
    QWidget *widget = first;
    // The walk follows the focus chain from ISBN and keeps only widgets that take Tab focus. It
    // stops on returning to ISBN, or after 50 entries so a broken chain cannot loop forever. The
    // expected order puts downpic before Button1.
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first && order.size() < 50);
    EXPECT_EQ(order, QStringList({"ISBN", "Edit4", "Edit7", "Edit1", "downpic", "Button1",
                                  "Button3", "CheckBox2"}));
}

TEST_F(MainWindow, ResizingStretchesPanelAndBarsAndMovesTheButtons)
{
    form.show();
    // Growing by 100x50: Panel1 and the bars widen by 100, the bars move down by 50, and the three
    // buttons shift right by 100.
    form.resize(661 + 100, 199 + 50);
    QCoreApplication::processEvents();
    ASSERT_EQ(form.size(), QSize(761, 249));

    const struct
    {
        const char *name;
        QRect place;
    } expected[] = {
        // stretched with the window
        {"Panel1", {4, 4, 752, 144}},
        {"ProgressBar1", {2, 213, 754, 17}},
        {"StatusBar1", {0, 230, 761, 19}},
        // moved with Panel1's right edge
        {"Button1", {324, 80, 63, 45}},
        {"downpic", {402, 80, 67, 45}},
        {"Button3", {494, 80, 83, 44}},
        // left where they were
        {"ISBN", {89, 12, 428, 21}},
        {"Edit1", {554, 35, 36, 21}},
        {"Edit4", {63, 50, 42, 21}},
        {"Edit7", {183, 50, 42, 21}},
        {"CheckBox2", {39, 96, 97, 17}},
    };
    for (const auto &row : expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control<QWidget>(row.name)->geometry(), row.place);
    }
    EXPECT_EQ(control<QLabel>("Label3")->pos(), QPoint(356, 55));
    EXPECT_EQ(control<QLabel>("Label2")->pos(), QPoint(553, 11));
    EXPECT_EQ(control<QLabel>("StatusPanel0")->width(), 200);
    EXPECT_EQ(control<QLabel>("StatusPanel1")->width(), 300);
}

TEST_F(MainWindow, ReportChannelsReachTheirControls)
{
    form.setLabel(QStringLiteral("已获取下载参数，可以点击下载"));
    form.setPanel(0, QStringLiteral("进行第12页下载"));
    form.setPanel(1, QStringLiteral("第12页下载完毕"));
    form.setButtonEnabled(MainView::Button::Downpic, false);

    auto *label = control<QLabel>("Label3");
    EXPECT_EQ(label->text(), QStringLiteral("已获取下载参数，可以点击下载"));
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(control<QLabel>("StatusPanel0")->text(), QStringLiteral("进行第12页下载"));
    EXPECT_EQ(control<QLabel>("StatusPanel1")->text(), QStringLiteral("第12页下载完毕"));
    EXPECT_FALSE(control<QPushButton>("downpic")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("Button1")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("Button3")->isEnabled());

    control<QCheckBox>("CheckBox2")->setChecked(true);
    EXPECT_TRUE(form.proxyTicked());

    // Why pages are missing: beside the designed text, as its tooltip, until the next text.
    form.setLabel(QStringLiteral("第3页仍缺图片"));
    // The tooltip belongs to the current label text: the setLabel below clears it.
    form.setLabelToolTip(QStringLiteral("page 3: tile 0003_2_2.jpg: HTTP 404"));
    EXPECT_EQ(label->text(), QStringLiteral("第3页仍缺图片"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("page 3: tile 0003_2_2.jpg: HTTP 404"));
    form.setLabel(QStringLiteral("下载中"));
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(MainWindow, CounterStepsClampsAndRefusesANegativeMaximum)
{
    auto *bar = control<QProgressBar>("ProgressBar1");
    form.setCounterMinimum(0);
    form.setCounterMaximum(36);
    // With step 12 and maximum 36, each step adds 12 and clamps at the maximum: 12, 24, 36, then
    // 36 again.
    form.setCounterStep(12);
    form.setCounterPosition(0);
    EXPECT_EQ(bar->maximum(), 36);
    for (int expected : {12, 24, 36, 36}) {
        SCOPED_TRACE(expected);
        form.stepCounter();
        EXPECT_EQ(form.counterPosition(), expected);
        EXPECT_EQ(bar->value(), expected);
    }

    // The negative maximum throws before anything changes, so the minimum, maximum and value stay
    // as they were.
    EXPECT_THROW(form.setCounterMaximum(-12), velmora::RangeError);
    EXPECT_EQ(form.counterPosition(), 36);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 36);
    EXPECT_EQ(bar->value(), 36);

    // A run with nothing to do: an empty bar, not the busy indicator.
    form.setCounterMaximum(0);
    form.setCounterPosition(0);
    EXPECT_EQ(form.counterPosition(), 0);
    // Minimum and maximum are kept apart even for an empty run, with the value at the minimum.
    EXPECT_LT(bar->minimum(), bar->maximum());
    EXPECT_EQ(bar->value(), bar->minimum());
}

TEST_F(MainWindow, WaitDispatchesClicksMadeMeanwhile)
{
    QPushButton probe;
    int clicks = 0;
    QObject::connect(&probe, &QPushButton::clicked, [&] { ++clicks; });

    // The click fires 20 ms into the 200 ms wait, so it counts only if the wait runs the event
    // loop.
    QTimer::singleShot(20, &probe, &QPushButton::click);
    QElapsedTimer clock;
    clock.start();
    form.waitWithMessages(200);
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_EQ(clicks, 1);

    // Even a wait of nothing processes what is already queued.
    QMetaObject::invokeMethod(&probe, &QPushButton::click, Qt::QueuedConnection);
    form.waitWithMessages(0);
    EXPECT_EQ(clicks, 2);
}

TEST_F(MainWindow, ClosingDuringAWaitEndsTheLoopOnlyAfterTheHandler)
{
    form.show();
    bool handlerFinished = false;
    qint64 waited = 0;
    bool gaveUp = false;
    // A zero-delay timer starts the handler inside exec. Its 300 ms wait is nested in the main
    // loop and the close comes at 30 ms, so the close lands while the handler is still waiting.
    QTimer::singleShot(0, &form, [&] {
        QElapsedTimer clock;
        clock.start();
        form.waitWithMessages(300);
        waited = clock.elapsed();
        form.setPanel(1, QStringLiteral("组图完毕"));
        handlerFinished = true;
    });
    QTimer::singleShot(30, &form, [&] { form.close(); });
    // A guard: if closing never ends exec, this quits it after 20 s and marks the test failed.
    QTimer::singleShot(20000, qApp, [&] {
        gaveUp = true;
        QCoreApplication::quit();
    });

    QApplication::exec();

    EXPECT_FALSE(gaveUp) << "closing the window did not end the loop";
    EXPECT_TRUE(handlerFinished);
    EXPECT_GE(waited, 300);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(control<QLabel>("StatusPanel1")->text(), QStringLiteral("组图完毕"));
}

TEST_F(MainWindow, ClickErrorsGoToTheErrorBoxAndTheWindowGoesOn)
{
    // reportErrors runs the lambda, catches the velmora::Error and passes its message to errorBox.
    form.actions().reportErrors([] { throw velmora::Error("while testing: broken"); });
    EXPECT_EQ(errors, QStringList{"while testing: broken"});

    // Assemble reads the total-pages box first.
    pretendInitialised();
    form.show();
    form.setBoxText(MainView::Box::Edit7, QStringLiteral("x"));
    QTest::mouseClick(control<QPushButton>("Button3"), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 2);
    // The conversion message quotes the box text as typed.
    EXPECT_EQ(errors.at(1), QStringLiteral("'x' is not a valid integer value"));
    // What the handler did before failing stays done.
    EXPECT_FALSE(control<QPushButton>("Button3")->isEnabled());

    // The window still answers clicks.
    QTest::mouseClick(control<QCheckBox>("CheckBox2"), Qt::LeftButton);
    EXPECT_TRUE(form.proxyTicked());
}

TEST_F(MainWindow, PressingFromCodeRunsEvenADisabledButtonAndPassesItsErrorUp)
{
    pretendInitialised();
    form.setBoxText(MainView::Box::Edit7, QStringLiteral("y"));
    form.setButtonEnabled(MainView::Button::Button3, false);
    // Called from code, a disabled button still runs its handler. The ConversionError reaches the
    // caller instead of errorBox.
    EXPECT_THROW(form.pressButton(MainView::Button::Button3), velmora::ConversionError);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace

namespace {

TEST_F(MainWindow, DownloadAndAssembleBeforeInitialiseSayWhatComesFirst)
{
    struct Row
    {
        const char *button;
        QString error;
    };
    const Row rows[] = {
        {"downpic", QStringLiteral("Nothing to download yet: press 初始化 first and wait until it has read "
                                   "the issue, then press 下载.")},
        {"Button3", QStringLiteral("Nothing to assemble yet: press 初始化 first and wait until it has read "
                                   "the issue, then press 组图.")},
    };
    form.show();
    const QString label = control<QLabel>("Label3")->text();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.button);
        errors.clear();
        auto *button = control<QPushButton>(row.button);
        // The button is enabled before the click, so the handler runs whatever state the window is
        // in, and the test can then check it is still enabled.
        button->setEnabled(true);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.at(0), row.error);
        EXPECT_TRUE(button->isEnabled());
        // Label3 must keep its text, so a refused click changes nothing the user sees.
        EXPECT_EQ(control<QLabel>("Label3")->text(), label);
    }
}

} // namespace

namespace {

TEST_F(MainWindow, TextsFromTheSiteAreShownAsPlainText)
{
    // A label, the status panels and the error box never read a text as markup.
    for (const char *name : {"Label3", "StatusPanel0", "StatusPanel1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(control<QLabel>(name)->textFormat(), Qt::PlainText);
    }
    // Laid out as the characters it holds: as wide as the tags themselves, where markup
    // would show one bold "x".
    const QString markup = QStringLiteral("<b>x</b>\x1b[2J");
    form.setLabel(markup);
    QLabel *label = control<QLabel>("Label3");
    EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(QStringLiteral("<b>x</b>")));
    // The rich-text label is the control case: it shows that markup would give a narrower hint, so
    // the width check above can tell the two apart.
    QLabel rich;
    rich.setFont(label->font());
    rich.setTextFormat(Qt::RichText);
    rich.setText(markup);
    EXPECT_LT(rich.sizeHint().width(), label->fontMetrics().horizontalAdvance(QStringLiteral("<b>x</b>")))
        << "the check above would not see markup";

    // Without the collecting lambda, showError opens a real message box, which this test inspects.
    form.errorBox = nullptr;
    form.show();
    Qt::TextFormat shown = Qt::RichText;
    QString text;
    // The box is modal: look at it from inside its own event loop once it is up, then close it.
    QTimer look;
    look.setInterval(10);
    // Polls every 10 ms from inside the box's modal loop. It stops the timer first so it acts only
    // once, then records the format and text and dismisses the box with Ok so showError returns.
    QObject::connect(&look, &QTimer::timeout, &form, [&look, &shown, &text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        look.stop();
        shown = box->textFormat();
        text = box->text();
        box->done(QMessageBox::Ok);
    });
    look.start();
    form.showError(markup);
    EXPECT_EQ(shown, Qt::PlainText);
    EXPECT_EQ(text, markup);
}

} // namespace
