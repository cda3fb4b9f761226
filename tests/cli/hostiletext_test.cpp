// Titles and addresses come from the site and the user: whatever they hold, the program
// prints them and records them as text, never as terminal commands, and never rewrites
// them as substitution markers.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "core/atomicfile.h"
#include "core/terminaltext.h"
#include "site/fakesite.h"
#include "downloaderrun.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

std::string readIfThere(const std::string &file)
{
    return fs::exists(file) ? velmora::ReadWholeFile(file) : std::string();
}

// The characters that steer a terminal or hide and reorder text, as UTF-8.
const std::vector<std::string> Hidden = {"\x1b", "\x07", "\xe2\x80\xae", "\xe2\x80\x8b", "\xe2\x80\x8f",
                                         "\xe2\x81\xa0", "\xd8\x9c"};

void expectNothingHidden(const std::string &where, const std::string &text)
{
    for (const std::string &character : Hidden)
        EXPECT_EQ(text.find(character), std::string::npos)
            << where << " holds " << velmora::EscapeForTerminal(character) << ":\n"
            << velmora::EscapeForTerminal(text);
}

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(HostileText, TitlesAndAddressesAreShownAndRecordedAsText)
{
    struct Row
    {
        const char *name;
        std::string title;   // as the reader page holds it
        std::string query;   // added to the reader address
        std::string recordedQuery; // the query as the error file holds it: the same address
        std::string shownTitle;    // as printed and recorded; "?" for what GBK cannot hold
    };
    const Row rows[] = {
        {"substitution markers", "Sale 50%3D off %1", "?ref=%3D%1%2", "?ref=%3D%1%2", "Sale 50%3D off %1"},
        {"terminal commands", "x\x1b]0;PWNED\x07\x1b[2J", "", "", "x\\x1b]0;PWNED\\x07\\x1b[2J"},
        // GBK holds none of these: the page brings them as character references.
        {"a right-to-left override", "abc&#x202E;fdp.exe", "", "", "abc\\u202efdp.exe"},
        {"invisible marks", "zw&#x200B;a&#8207;b&#x2060;c&#x61c;d", "", "", "zw\\u200ba\\u200fb\\u2060c\\u061cd"},
        {"terminal commands as references", "x&#27;]0;PWNED&#x7;&#x1B;[2J", "", "", "x\\x1b]0;PWNED\\x07\\x1b[2J"},
        {"terminal commands in the address", "plain", "?ref=\x1b]0;PWNED\x07", "?ref=%1B]0;PWNED%07", "plain"},
        {"an override in the address", "plain", "?ref=\xe2\x80\xae" "gpj", "?ref=%E2%80%AEgpj", "plain"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        site::Issue issue;
        issue.pageCount = 2;
        issue.tileWidth = 20;
        issue.tileHeight = 20;
        issue.title = row.title;
        site::Scenario scenario;
        scenario.issues = {issue};
        site::FakeSite fakeSite(scenario);
        fakeSite.start(0);
        TempDir cache;
        TempDir out;
        const std::string address = fakeSite.readerUrl() + row.query;
        const std::string recordedAddress = fakeSite.readerUrl() + row.recordedQuery;
        const std::string archive = out.file("archive.txt");
        const std::string errorFile = out.file("errors.txt");

        // --simulate reports the address and the title as they are, escaped.
        const DownloaderRun simulate = runDownloader(fakeSite, {cache.path()},
                                           {QStringLiteral("--simulate"), QStringLiteral("--cbz"),
                                            QStringLiteral("-o"), QString::fromStdString(out.file("issues")),
                                            QString::fromStdString(address)});
        expectNothingHidden("--simulate's output", simulate.output);
        expectNothingHidden("--simulate's errors", simulate.errors);
        if (simulate.exitCode == 0) {
            EXPECT_TRUE(holds(simulate.output, velmora::EscapeForTerminal(address) + "\n")) << simulate.output;
            EXPECT_TRUE(holds(simulate.output, "title: " + row.shownTitle + "\n"))
                << velmora::EscapeForTerminal(simulate.output);
        } else {
            // The address could not be fetched: the reason names it, escaped.
            EXPECT_TRUE(holds(simulate.errors, velmora::EscapeForTerminal(address))) << simulate.errors;
        }

        // A run: the summary, the progress lines, the archive line or the error file.
        const QStringList recordOptions{QStringLiteral("--download-archive"), QString::fromStdString(archive),
                                        QStringLiteral("--error-file"), QString::fromStdString(errorFile)};
        const DownloaderRun run = runDownloader(fakeSite, {cache.path()},
                                      recordOptions
                                          + QStringList{QStringLiteral("--first"), QStringLiteral("1"),
                                                        QStringLiteral("--last"), QStringLiteral("1"),
                                                        QStringLiteral("-o"), QString::fromStdString(out.file("issues")),
                                                        QString::fromStdString(address)});
        expectNothingHidden("the run's output", run.output + run.errors);
        expectNothingHidden("the archive", readIfThere(archive));
        expectNothingHidden("the error file", readIfThere(errorFile));
        EXPECT_EQ(run.exitCode == 0, simulate.exitCode == 0) << run.errors;
        if (run.exitCode == 0) {
            EXPECT_EQ(readIfThere(archive), "547882 " + row.shownTitle + "\n");
        } else {
            EXPECT_TRUE(readIfThere(errorFile).ends_with("\n" + recordedAddress + "\n")) << readIfThere(errorFile);
        }
        if (row.query.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
        }

        // A reason that names the issue folder: a file stands where the folder goes.
        if (run.exitCode != 0)
            continue;
        std::string folder;
        for (const auto &entry : fs::directory_iterator(out.file("issues")))
            if (entry.is_directory())
                folder = entry.path().filename().string();
        ASSERT_FALSE(folder.empty());
        // The summary names the folder as it is, escaped.
        EXPECT_TRUE(holds(run.errors, "pages 1 to 1 (共2页), 12 tiles per page, into \"" + out.file("issues/")
                                          + velmora::EscapeForTerminal(folder) + "\"\n"))
            << run.errors;
        TempDir blocked;
        std::ofstream(blocked.file(folder)) << "in the way";
        const DownloaderRun refused = runDownloader(fakeSite, {cache.path()},
                                                 {QStringLiteral("--error-file"), QString::fromStdString(errorFile),
                                                  QStringLiteral("-o"), QString::fromStdString(blocked.path()),
                                                  QString::fromStdString(address)});
        EXPECT_NE(refused.exitCode, 0);
        expectNothingHidden("the refused run's output", refused.output + refused.errors);
        const std::string failed = readIfThere(errorFile);
        expectNothingHidden("the error file", failed);
        EXPECT_TRUE(holds(refused.errors, velmora::EscapeForTerminal(folder))) << refused.errors;
        EXPECT_TRUE(holds(failed, velmora::EscapeForTerminal(folder))) << failed;
        EXPECT_TRUE(failed.ends_with("\n" + recordedAddress + "\n")) << failed;
    }
}

} // namespace
