/*
 * Presses Initialise against a server that drips the reader page slowly and checks that the window
 * keeps running. The label is repainted, and a second click is delivered but sends no second
 * request. When the two-second budget for the reader page runs out, one error naming the address
 * reaches the error box and Download stays disabled.
 */
#include "gui/tform1.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/slowhttpserver.h"

using velmora::MainView;

namespace {

// Counts the paint events of the object it watches while `counting` is set.
class PaintCounter : public QObject
{
public:
    bool counting = false;
    int paints = 0;

protected:
    // Returns the base class result, so counting never swallows the paint event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (counting && event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(InitialiseWindow, StaysAliveWhileTheReaderPageDripsAndIgnoresASecondClick)
{
    SlowHttpServer server(SlowHttpServer::Mode::Drip);
    velmora::Pauses pauses;
    // The short budget makes the action give up within seconds instead of waiting out the drip.
    pauses.readerPageBudget = std::chrono::seconds(2);
    velmora::SiteConfig site;
    site.mainHost = server.host();
    site.pictureHost = server.host();
    TForm1 form(pauses, site);
    QStringList errors;
    form.errorBox = [&errors](const QString &message) { errors << message; };
    const std::string address = server.url("/magazine/reader_547882.html");
    form.setBoxText(MainView::Box::ISBN, QString::fromStdString(address));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    auto *button1 = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    auto *label3 = form.findChild<QLabel *>(QStringLiteral("Label3"));
    ASSERT_TRUE(button1 && label3);
    PaintCounter labelPaints;
    label3->installEventFilter(&labelPaints);

    // Once the site has the request, click Initialise again.
    bool clickedAgain = false;
    QString labelAtSecondClick;
    QTimer watch;
    watch.setInterval(20);
    // mouseClick does not return until the action ends, so this timer can only fire inside the
    // loop the action runs while it waits. It clicks once, and only after the server has seen the
    // first request.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (clickedAgain || server.requestCount() < 1)
            return;
        clickedAgain = true;
        labelAtSecondClick = label3->text();
        button1->click();
    });
    watch.start();

    // Paints are counted only during the action, so the paints from show() do not make the check
    // pass.
    labelPaints.counting = true;
    QTest::mouseClick(button1, Qt::LeftButton);
    labelPaints.counting = false;
    watch.stop();

    // The window went on while the action waited: the new label text was painted and
    // the second click came through, to be ignored.
    EXPECT_GT(labelPaints.paints, 0);
    EXPECT_TRUE(clickedAgain);
    EXPECT_EQ(labelAtSecondClick, QStringLiteral("初始化获取下载参数中...."));
    // A single request proves the second click was ignored rather than starting a second
    // Initialise.
    EXPECT_EQ(server.requestCount(), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(address))) << errors[0].toStdString();
    EXPECT_EQ(label3->text(), QStringLiteral("初始化获取下载参数中...."));
    EXPECT_FALSE(form.isButtonEnabled(MainView::Button::Downpic));
}
