#include "actionsfixture.h"

#include <filesystem>

#include "core/naming.h"

using namespace velmora;

void ActionsFixture::SetUp()
{
    state.AppDir = programDir.path() + "/";
    pauses = Pauses::shortened();
}

void ActionsFixture::TearDown()
{
    // Workers still running (a test that ended while a cycle went on, or failed half-way)
    // end before the site, the folder and, after the last test, the program go away.
    actions.reset();
    if (workers)
        workers->waitForAll();
    if (site)
        site->stop();
}

void ActionsFixture::startSite(site::Scenario scenario)
{
    site = std::make_unique<site::FakeSite>(std::move(scenario));
    site->start(0);
    SiteConfig config;
    config.mainHost = site->host();
    config.pictureHost = site->host();
    if (actions) {
        actions.reset();
        workers->waitForAll();
    }
    actions = std::make_unique<Actions>(state, view, config, pauses);
    workers = std::make_unique<WorkerWatch>(*actions);
}

bool ActionsFixture::initialise(int itemId)
{
    view.boxes[MainView::Box::ISBN] = QString::fromStdString(site->readerUrl(itemId));
    const int errorsBefore = view.errors.size();
    actions->reportErrors([this] { actions->Button1Click(); });
    return view.errors.size() == errorsBefore;
}

bool ActionsFixture::downloadUntilDone()
{
    // The panel still shows how an earlier cycle ended; only texts shown after the press count.
    const qsizetype pressed = view.history.size();
    actions->reportErrors([this] { actions->downpicClick(); });
    return RecordingView::runUntil([&] {
        return view.loggedSince(pressed, {QStringLiteral("panel1: 组图完毕"), QStringLiteral("panel1: 补图停止"),
                                          QStringLiteral("error: ")});
    });
}

std::string ActionsFixture::pageImage(int page) const
{
    return PageImage(state.SaveDir, page);
}

int ActionsFixture::tileRequests() const
{
    int count = 0;
    for (const auto &request : site->requests())
        if (request.path.find("/900/") != std::string::npos)
            ++count;
    return count;
}

int ActionsFixture::tileFilesLeft() const
{
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(state.SaveDir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.find('_') != std::string::npos)
            ++count;
    }
    return count;
}
