// Ctrl+C (SIGINT) and SIGTERM at each stage of an issue's run: the program ends with 130
// without waiting for the transfer or command under way, and leaves only whole files.
// Each stage is held by an answer of the site that never ends (or a command that never
// ends), so a program that waited for it would never end at all.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "downloaderrun.h"
#include "site/fakesite.h"
#include "support/jpegfixture.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

struct StageRow
{
    const char *stage;
    int pageCount;                      // of the issue: 1 makes the probes go before the download
    std::vector<std::string> endless;   // answers of the site that never end
    std::string heldRequest;            // the signal goes once this request has come...
    bool execHolds = false;             // ...or once the --exec command has started
    int signal = SIGINT;
};

// Every file the run left under `dir` is whole: no temporary file of the program, and
// every JPEG decodes.
void expectOnlyWholeFiles(const std::string &dir)
{
    if (!fs::exists(dir))
        return;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(entry.path().string());
        EXPECT_NE(name.rfind(".velmora-", 0), 0u) << "a temporary file was left";
        if (entry.path().extension() == ".jpg") {
            EXPECT_NO_THROW(decodeJpeg(entry.path().string()));
        }
    }
}

} // namespace

TEST(StopAtAnyStage, EndsWithStatus130AndLeavesOnlyWholeFiles)
{
    const StageRow rows[] = {
        {"reader page", 8, {"reader_547882.html"}, "reader_547882.html"},
        {"layout query", 8, {"ajaxOriginalPage/"}, "ajaxOriginalPage/"},
        {"probes before the download", 1, {"0000_1_1.jpg"}, "0000_1_1.jpg"},
        {"probes during the download", 8, {"0000_1_1.jpg"}, "0000_1_1.jpg"},
        {"download", 8, {"0003_2_1.jpg"}, "0003_2_1.jpg"},
        {"download, SIGTERM", 8, {"0003_2_1.jpg"}, "0003_2_1.jpg", false, SIGTERM},
        {"--exec", 2, {}, {}, true},
    };
    for (const StageRow &row : rows) {
        SCOPED_TRACE(row.stage);
        site::Issue issue;
        issue.pageCount = row.pageCount;
        issue.tileWidth = 24;
        issue.tileHeight = 32;
        site::Scenario scenario;
        scenario.issues = {issue};
        scenario.endless = row.endless;
        site::FakeSite fakeSite(scenario);
        std::atomic_bool held{false};
        const std::string heldRequest = row.heldRequest;
        fakeSite.setRequestLogger([&held, heldRequest](const site::LoggedRequest &request) {
            if (!heldRequest.empty() && request.path.size() >= heldRequest.size()
                && request.path.compare(request.path.size() - heldRequest.size(), heldRequest.size(), heldRequest)
                    == 0)
                held = true;
        });
        fakeSite.start(0);
        TempDir cache;
        TempDir out;
        const std::string started = out.file("exec-started");

        QStringList arguments{QStringLiteral("-o"), QString::fromStdString(out.path())};
        if (row.execHolds)
            arguments << QStringLiteral("--exec")
                      << QStringLiteral("touch '%1'; exec sleep 600").arg(QString::fromStdString(started));
        arguments << QString::fromStdString(fakeSite.readerUrl());
        QProcess process;
        startDownloader(process, fakeSite, DownloaderHome{cache.path()}, arguments);
        ASSERT_TRUE(process.waitForStarted());
        // Until the stage is reached (or the program ended, which fails below).
        const auto reached = [&] { return row.execHolds ? fs::exists(started) : held.load(); };
        while (!reached() && process.state() == QProcess::Running)
            process.waitForFinished(10);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();

        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(process.processId()), row.signal);
        const DownloaderRun run = finishDownloader(process);
        // Where the time went, for the record; the test itself waits for the end alone.
        std::printf("[ stop at %s: %.2f s from the signal to the end ]\n", row.stage, clock.elapsed() / 1000.0);
        EXPECT_EQ(run.exitCode, 130) << run.errors;
        EXPECT_NE(run.errors.find("stopped"), std::string::npos) << run.errors;
        expectOnlyWholeFiles(out.path());
        expectOnlyWholeFiles(cache.path());
    }
}
