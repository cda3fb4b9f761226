// The reader-page cache: a run sweeps what a killed run left there, and keeps what a run
// still at work is writing.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "core/atomicfile.h"
#include "downloaderrun.h"
#include "site/fakesite.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

TEST(ReaderCache, ATemporaryFileIsSweptOnlyWhenItsWriterIsGone)
{
    site::Issue issue;
    issue.pageCount = 2;
    issue.tileWidth = 20;
    issue.tileHeight = 20;
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir cache;
    TempDir out;
    const std::string folder = cache.file("velmora-downloader/547882");
    fs::create_directories(folder);

    // What 初始化 killed while writing the reader page leaves: nobody holds its lock.
    const std::string orphan = folder + "/.velmora-Ab12Cd.index.html";
    velmora::WriteFileAtomically(orphan, "<html>half a page");
    // A second run writing the same page meanwhile: its file is locked.
    velmora::AtomicFile atWork(folder + "/index.html");
    atWork.write("<html>another run's page");
    std::string held;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != ".velmora-Ab12Cd.index.html" && name.starts_with(velmora::TemporaryNamePrefix))
            held = entry.path().string();
    }
    ASSERT_FALSE(held.empty());
    // Files of other shapes are never the sweep's.
    const std::string ordinary = folder + "/.velmora-notes.txt";
    velmora::WriteFileAtomically(ordinary, "mine");

    const DownloaderRun run =
        runDownloader(fakeSite, {cache.path()},
                      {QStringLiteral("--simulate"), QStringLiteral("-o"), QString::fromStdString(out.path()),
                       QString::fromStdString(fakeSite.readerUrl())});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(ordinary));
    EXPECT_TRUE(fs::exists(folder + "/index.html"));
}

} // namespace
