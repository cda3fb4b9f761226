/*
 * Checks that Initialise gives up on a reader page that never answers or drips slowly once the
 * two-second reader-page budget is spent. Each case leaves one error naming the address, a single
 * request, the in-progress label and Download disabled.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "actionsfixture.h"
#include "support/slowhttpserver.h"

using namespace velmora;
using Box = MainView::Box;
using Button = MainView::Button;

using InitialiseBudget = ActionsFixture;

TEST_F(InitialiseBudget, ASilentOrDrippingReaderPageEndsTheActionWhenTheBudgetIsSpent)
{
    pauses.readerPageBudget = std::chrono::seconds(2);
    startSite();
    const struct
    {
        const char *name;
        SlowHttpServer::Mode mode;
    } rows[] = {
        {"silent", SlowHttpServer::Mode::Silent},
        {"dripping a byte every 1.5 s", SlowHttpServer::Mode::Drip},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SlowHttpServer server(row.mode);
        const std::string address = server.url("/magazine/reader_547882.html");
        view.boxes[Box::ISBN] = QString::fromStdString(address);
        view.errors.clear();

        // Ticks while the action runs show that the event loop goes on meanwhile.
        int ticks = 0;
        // The timer ticks only while the event loop runs, so a nonzero count shows the wait for
        // the page did not block it.
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        actions->reportErrors([this] { actions->Button1Click(); });
        timer.stop();

        ASSERT_EQ(view.errors.size(), 1);
        EXPECT_TRUE(view.errors[0].contains(QString::fromStdString(address))) << view.errors[0].toStdString();
        EXPECT_GT(ticks, 0);
        // The first attempt's limits were cut to the budget, which it used up: no repeat.
        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_EQ(view.label, QStringLiteral("初始化获取下载参数中...."));
        EXPECT_FALSE(view.enabled[Button::Downpic]);
    }
}
