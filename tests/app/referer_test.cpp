#include <filesystem>

#include <gtest/gtest.h>

#include "actionsfixture.h"
#include "core/naming.h"

using namespace velmora;
using Box = MainView::Box;

namespace fs = std::filesystem;

using Referer = ActionsFixture;

TEST_F(Referer, AnAddressWithBlanksAroundItIsSentTrimmed)
{
    startSite();
    const std::string address = site->readerUrl();
    site::Scenario scenario;
    scenario.requiredReferer = address;
    site->setScenario(scenario);

    const std::string typed[] = {address + " ", address + "\n", "  " + address + "\r\n", "\t" + address};
    for (const std::string &text : typed) {
        SCOPED_TRACE("\"" + text + "\"");
        view.boxes[Box::ISBN] = QString::fromStdString(text);
        view.errors.clear();
        actions->reportErrors([this] { actions->Button1Click(); });
        ASSERT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
        view.boxes[Box::Edit7] = "2";
        fs::remove(pageImage(1));
        site->clearLog();
        view.panels[1].clear();

        ASSERT_TRUE(downloadUntilDone());
        EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("\n").toStdString();
        EXPECT_EQ(view.panels[1], QStringLiteral("组图完毕"));
        int tiles = 0;
        for (const auto &request : site->requests()) {
            if (request.path.find("/900/") == std::string::npos)
                continue;
            ++tiles;
            EXPECT_EQ(request.status, 200) << request.path;
            EXPECT_EQ(request.headers.at("referer"), address) << request.path;
        }
        EXPECT_EQ(tiles, 12);
    }
}
