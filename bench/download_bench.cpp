// Downloads a whole issue from the fake site on loopback with the product's pauses and
// prints wall time against the floor those pauses set, peak memory and the most threads
// alive at once. Not a test: it takes a minute or more.
//
//   download_bench [--pages 60] [--tiles 12] [--hold] [--round-trip MS] [--new-connections]
//
// --hold makes every tile answer slowly, so that a whole first batch of workers waits
// for permits at once; it reports the memory with all of them alive.
// --round-trip makes the site answer as over a link with that round trip (a new
// connection costs one more); --new-connections makes every tile open a connection of
// its own, as before the tiles of a run shared theirs. The line then tells the
// connections the tiles came on.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app/actions.h"
#include "app/appstate.h"
#include "app/mainview.h"
#include "core/allocatorarenas.h"
#include "core/completioncounter.h"
#include "core/http.h"
#include "site/fakesite.h"
#include "processmemory.h"

using namespace velmora;

namespace {

QElapsedTimer runClock;
qint64 downloadDoneAt = -1;

int threadsNow()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return 0;
}

// Shows nothing; remembers the two panels and the counter.
class HeadlessView : public MainView
{
public:
    QString boxes[4] = {{}, "1", "61", "12"};
    QString panels[2];
    bool enabled[3] = {true, true, true};
    CompletionCounter counter;

    QString boxText(Box box) const override { return boxes[static_cast<int>(box)]; }
    void setBoxText(Box box, const QString &text) override { boxes[static_cast<int>(box)] = text; }
    void setLabel(const QString &) override {}
    void setPanel(int index, const QString &text) override
    {
        panels[index] = text;
        if (text == QStringLiteral("下载完毕") && downloadDoneAt < 0)
            downloadDoneAt = runClock.elapsed();
    }
    void setButtonEnabled(Button button, bool on) override { enabled[static_cast<int>(button)] = on; }
    bool isButtonEnabled(Button button) const override { return enabled[static_cast<int>(button)]; }
    bool proxyTicked() const override { return false; }
    void setCounterMinimum(int value) override { counter.setMinimum(value); }
    void setCounterMaximum(int value) override { counter.setMaximum(value); }
    void setCounterStep(int value) override { counter.setStep(value); }
    void setCounterPosition(int value) override { counter.setPosition(value); }
    void stepCounter() override { counter.stepIt(); }
    int counterPosition() const override { return counter.position(); }
    void processPendingEvents() override { QCoreApplication::processEvents(); }
    void waitWithMessages(int) override {}
    void showError(const QString &message) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
        std::exit(1);
    }
};

// Where the time over the floor went, on stderr, from the site's log. Every permit
// carries one request after another, each due a pause after the answer before it; a
// tile's connection goes from permit to permit with it, so the gaps between answers on
// one connection show when a permit stood idle.
void reportGaps(const char *row, const std::vector<site::LoggedRequest> &log,
                std::chrono::steady_clock::time_point pressed, qint64 doneAtMs)
{
    std::map<int, std::vector<double>> byConnection;
    double first = -1;
    double last = 0;
    for (const site::LoggedRequest &request : log) {
        if (request.path.size() < 4 || request.path.compare(request.path.size() - 4, 4, ".jpg") != 0)
            continue;
        const double at = std::chrono::duration<double, std::milli>(request.time - pressed).count();
        byConnection[request.connection].push_back(at);
        first = first < 0 ? at : std::min(first, at);
        last = std::max(last, at);
    }
    if (first < 0)
        return;
    double late = 0;
    int gaps = 0;
    std::vector<std::pair<double, double>> idle; // (when, how long over the pause)
    for (auto &[connection, answers] : byConnection) {
        std::sort(answers.begin(), answers.end());
        for (std::size_t i = 1; i < answers.size(); ++i) {
            const double over = answers[i] - answers[i - 1] - 1000.0;
            late += over;
            ++gaps;
            if (over > 100)
                idle.emplace_back(answers[i - 1], over);
        }
    }
    std::sort(idle.begin(), idle.end());
    if (std::getenv("VELMORA_BENCH_CONNECTIONS")) {
        for (const auto &[connection, answers] : byConnection)
            std::fprintf(stderr, "connection %d: %zu answers, %.0f to %.0f ms\n", connection, answers.size(),
                         answers.front(), answers.back());
    }
    std::string list;
    for (const auto &[when, over] : idle)
        list += " at " + std::to_string(static_cast<int>(when / 1000)) + " s +" + std::to_string(static_cast<int>(over))
                + " ms;";
    std::fprintf(stderr,
                 "%s: where the time over the floor went: first answer %.0f ms after the press; %zu connections, "
                 "%.1f ms over the pause per request on average; idle permits (over 100 ms):%s last answer "
                 "at %.0f ms, end %.0f ms after it\n",
                 row, first, byConnection.size(), gaps ? late / gaps : 0.0, list.empty() ? " none;" : list.c_str(), last,
                 doneAtMs - last);
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at start.
    BoundMallocArenas();
    QCoreApplication app(argc, argv);
    CurlGlobal curl;
    int pages = 60;
    int tiles = 12;
    bool hold = false;
    int roundTripMs = 0;
    bool newConnections = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc)
            pages = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--tiles") && i + 1 < argc)
            tiles = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--hold"))
            hold = true;
        else if (!std::strcmp(argv[i], "--round-trip") && i + 1 < argc)
            roundTripMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--new-connections"))
            newConnections = true;
    }

    site::Issue issue;
    issue.pageCount = pages + 10;
    issue.tilesPerPage = tiles;
    issue.tileWidth = 400;
    issue.tileHeight = 528;
    site::Scenario scenario;
    scenario.issues = {issue};
    if (hold)
        scenario.faults = {{"*", site::FaultKind::Slow, -1, 3000}};
    scenario.roundTrip = std::chrono::milliseconds(roundTripMs);
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);

    QTemporaryDir programDir;
    AppState state;
    state.AppDir = programDir.path().toStdString() + "/";
    HeadlessView view;
    view.boxes[0] = QString::fromStdString(fakeSite.readerUrl());
    SiteConfig config{fakeSite.host(), fakeSite.host()};
    Pauses pauses; // the product's own pauses
    pauses.beforeAutoPressMs = 0;
    Actions actions(state, view, config, pauses);
    actions.setConnectionReuse(!newConnections);

    actions.Button1Click();
    view.boxes[1] = "1";
    view.boxes[2] = QString::number(pages + 1);

    int maxThreads = 0;
    long rssWithAllWaiting = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        maxThreads = std::max(maxThreads, threadsNow());
        rssWithAllWaiting = std::max(rssWithAllWaiting, rssNowKiB());
    });
    sampler.start(20);

    runClock.start();
    const auto pressed = std::chrono::steady_clock::now();
    actions.downpicClick();
    const long long totalTiles = static_cast<long long>(pages) * tiles;
    if (hold) {
        // Every worker of the batch is alive now; most wait for a permit.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::printf("workers alive at once: %d threads, RSS %.1f MiB, peak RSS %.1f MiB\n",
                    maxThreads, rssWithAllWaiting / 1024.0, peakRssKiB() / 1024.0);
        std::fflush(stdout);
        std::_Exit(0);
    }
    while (downloadDoneAt < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = downloadDoneAt / 1000.0;
    const double floor = std::ceil(static_cast<double>(totalTiles) / tiles) * 1.0;

    // The floor: one pause of 1 s per request, `tiles` requests at once; over a round
    // trip, each request also waits for its answer.
    const double floorWithTrips = floor * (1.0 + roundTripMs / 1000.0);
    std::printf("download %d pages x %d tiles: %.2f s, floor %.0f s (+%.1f%%), peak RSS %.1f MiB, "
                "threads at most %d, %d connections for %d tile requests; floor made of %lld tiles, "
                "%d at once, 1 s pause each; with one round trip a request %.2f s, %+.1f%% over it\n",
                pages, tiles, seconds, floor, (seconds / floor - 1.0) * 100.0, peakRssKiB() / 1024.0,
                maxThreads, fakeSite.countConnections(".jpg"), fakeSite.countRequests(".jpg"), totalTiles,
                tiles, floorWithTrips, (seconds / floorWithTrips - 1.0) * 100.0);
    std::fflush(stdout);
    const std::string row = "download " + std::to_string(pages) + " pages x " + std::to_string(tiles) + " tiles"
                            + (roundTripMs ? ", " + std::to_string(roundTripMs) + " ms round trip" : std::string())
                            + (newConnections ? ", a connection per tile" : "");
    reportGaps(row.c_str(), fakeSite.requests(), pressed, downloadDoneAt);
    std::_Exit(0);
}
