// The progress lines count the pages of the range from what the folder held at the start
// and what the workers have reported since: pages kept from an earlier run, pages whose
// stitch failed and came back with the refill, and each issue of a queue on its own.

#include <string>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "downloaderrun.h"
#include "support/tempdir.h"

namespace site = velmora::site;

namespace {

const std::string Folder = "样刊周报2011_05_-春季-夏季 -";

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(ProgressCounts, PagesComeFromTheFolderAtTheStartAndFromTheWorkersAfter)
{
    site::Issue issue;
    issue.pageCount = 8;
    issue.tileWidth = 20;
    issue.tileHeight = 20;
    site::Scenario scenario;
    scenario.issues = {issue};
    // Saved, then refused by the stitch: the page's tiles go and come again.
    scenario.faults = {{"0005_2_2.jpg", site::FaultKind::Truncated, 1, 0}};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir cache;
    TempDir out;
    const QString address = QString::fromStdString(fakeSite.readerUrl());
    const QStringList common{QStringLiteral("-o"), QString::fromStdString(out.path()), QStringLiteral("--first"),
                             QStringLiteral("1")};

    const DownloaderRun part = runDownloader(fakeSite, {cache.path()}, common + QStringList{QStringLiteral("--last"), QStringLiteral("3"), address});
    ASSERT_EQ(part.exitCode, 0) << part.errors;
    EXPECT_TRUE(holds(part.errors, Folder + ": 组图完毕 (3/3 pages fetched, 3 joined)\n")) << part.errors;

    // The whole issue, twice in one queue: the first finds three pages, heals page 5 and
    // ends with eight; the second starts with eight and counts nothing of the first twice.
    const DownloaderRun whole = runDownloader(
        fakeSite, {cache.path()}, common + QStringList{QStringLiteral("--last"), QStringLiteral("8"), address, address});
    ASSERT_EQ(whole.exitCode, 0) << whole.errors;
    const std::string first = Folder + ": 下载中 (3/8 pages fetched, 3 joined)\n";
    const std::string refill = Folder + ": 补图开始 (7/8 pages fetched, 7 joined)\n";
    const std::string done = Folder + ": 组图完毕 (8/8 pages fetched, 8 joined)\n";
    const std::string again = Folder + ": 下载中 (8/8 pages fetched, 8 joined)\n";
    for (const std::string &line : {first, refill, done, again})
        EXPECT_TRUE(holds(whole.errors, line)) << line << "\n" << whole.errors;
    EXPECT_LT(whole.errors.find(first), whole.errors.find(refill));
    EXPECT_LT(whole.errors.find(refill), whole.errors.find(done));
    EXPECT_LT(whole.errors.find(done), whole.errors.find(again));
    EXPECT_EQ(whole.errors.rfind(done), whole.errors.size() - done.size()) << whole.errors;
}

} // namespace
