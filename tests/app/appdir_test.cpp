/*
 * Tests chooseAppDir, which takes the program's folder and returns the folder to work in, with one
 * trailing slash. Each test gets its own HOME and XDG_CONFIG_HOME under a temporary folder, so the
 * fallback is "<home>/Downloads/velmora-downloader/" unless a test writes a user-dirs.dirs. A
 * program folder that takes files and is not a bin folder is kept and left empty. Missing,
 * non-folder, unwritable and bin folders fall back to the download folder, which is created. Later
 * calls reuse that folder as it is.
 */
#include "app/appdir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QString>

#include "support/scopedenv.h"
#include "support/tempdir.h"

using velmora::chooseAppDir;

namespace fs = std::filesystem;

namespace {

// A home folder of the test's own, with an empty configuration folder, so the download
// folder is "<home>/Downloads" unless a test writes a user-dirs.dirs of its own.
class AppDirTest : public ::testing::Test
{
protected:
    // The folders are created only in the body, after the environment overrides already point at
    // them.
    AppDirTest()
        : m_home(m_temp.file("home"))
        , m_config(m_temp.file("config"))
        , m_homeEnv("HOME", m_home)
        , m_configEnv("XDG_CONFIG_HOME", m_config)
    {
        fs::create_directory(m_home);
        fs::create_directory(m_config);
    }

    // Compared with EXPECT_EQ, so the trailing slash must match exactly.
    std::string defaultFallback() const { return m_home + "/Downloads/velmora-downloader/"; }

    // Only the top level is listed; an empty result shows that no probe file or other entry stayed
    // behind.
    static std::vector<std::string> entriesOf(const std::string &dir)
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir m_temp;
    const std::string m_home;
    const std::string m_config;

private:
    ScopedEnv m_homeEnv;
    ScopedEnv m_configEnv;
};

QString q(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

TEST_F(AppDirTest, KeepsAProgramFolderFilesCanBeCreatedIn)
{
    struct Row
    {
        const char *name;
        std::string folder;
        std::string given;
    };
    const std::string plain = m_temp.file("velmora-downloader-1.0");
    // The space and non-ASCII characters check that the path survives the round trip through
    // QString.
    const std::string chinese = m_temp.file("程序 目录");
    const std::vector<Row> rows = {
        {"without a trailing slash", plain, plain},
        {"with a trailing slash", plain, plain + "/"},
        {"non-ASCII name", chinese, chinese},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // create_directories does nothing for a folder that exists, so rows may share a folder.
        fs::create_directories(row.folder);

        // The bare and the slashed form both come back with exactly one slash added.
        EXPECT_EQ(chooseAppDir(q(row.given)), row.folder + "/");
        // The probe file is gone again and nothing was set up in the download folder.
        EXPECT_TRUE(entriesOf(row.folder).empty());
        // Keeping the program folder must not create the fallback as a side effect.
        EXPECT_FALSE(fs::exists(m_home + "/Downloads"));
    }
}

TEST_F(AppDirTest, FallsBackToTheDownloadFolderWhenNoFileCanBeCreated)
{
    const std::string missing = m_temp.file("no-such-folder");
    const std::string file = m_temp.file("program");
    std::ofstream(file) << "not a folder";

    struct Row
    {
        const char *name;
        std::string given;
    };
    // The empty path row expects the same fallback as a folder that does not exist.
    const std::vector<Row> rows = {
        {"folder that does not exist", missing},
        {"a file in place of the folder", file},
        // No file can be created here whatever the permissions, root included.
        {"/proc", "/proc"},
        {"empty path", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Removed before each row, so the is_directory check below proves that this row's call
        // created the folder.
        fs::remove_all(m_home + "/Downloads");

        const std::string chosen = chooseAppDir(q(row.given));

        EXPECT_EQ(chosen, defaultFallback());
        EXPECT_TRUE(fs::is_directory(chosen));
    }
    // The program's place is looked at, never changed.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_regular_file(file));
}

// Installed into a prefix the program shares its bin folder with others; it keeps out of
// it even when it may write there (root in /usr/bin, anyone in ~/.local/bin).
TEST_F(AppDirTest, UsesTheDownloadFolderForAProgramInABinFolder)
{
    const std::string prefixBin = m_temp.file("prefix/bin");
    const std::string localBin = m_home + "/.local/bin";
    const std::string linked = m_temp.file("linked");
    fs::create_directories(prefixBin);
    fs::create_directories(localBin);
    // The link points at the prefix's bin folder, so it must be recognised through the link as
    // well.
    fs::create_directory_symlink(prefixBin, linked);

    struct Row
    {
        const char *name;
        std::string given;
    };
    const std::vector<Row> rows = {
        {"a prefix's bin folder", prefixBin},
        {"with a trailing slash", prefixBin + "/"},
        {"the user's ~/.local/bin", localBin},
        {"reached through a link", linked},
        {"written with a dot", prefixBin + "/."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(m_home + "/Downloads");

        const std::string chosen = chooseAppDir(q(row.given));

        EXPECT_EQ(chosen, defaultFallback());
        EXPECT_TRUE(fs::is_directory(chosen));
        // Neither bin folder may be left with a probe file, whichever row reached it.
        EXPECT_TRUE(entriesOf(prefixBin).empty());
        EXPECT_TRUE(entriesOf(localBin).empty());
    }
    // A folder merely containing "bin" in its name is a folder of the program's own.
    const std::string ownFolder = m_temp.file("binaries");
    fs::create_directory(ownFolder);
    // Only a folder named exactly bin counts; "binaries" is kept like any other folder.
    EXPECT_EQ(chooseAppDir(q(ownFolder)), ownFolder + "/");
}

TEST_F(AppDirTest, FallsBackWhenPermissionBitsForbidWriting)
{
    // Root ignores the 0555 bits, so the fallback would not be reached and the test would fail for
    // the wrong reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root creates files whatever the permission bits say";
    const std::string readOnly = m_temp.file("readonly");
    fs::create_directory(readOnly);
    // r-x for everyone: the folder can be listed but no file can be created in it.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);

    const std::string chosen = chooseAppDir(q(readOnly));
    ::chmod(readOnly.c_str(), 0755);

    EXPECT_EQ(chosen, defaultFallback());
    EXPECT_TRUE(fs::is_directory(chosen));
}

TEST_F(AppDirTest, UsesTheDownloadFolderTheUserConfigured)
{
    // $HOME in the value stands for the test's home, as the expected path "<home>/Fetched files"
    // shows.
    std::ofstream(m_config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched files\"\n";

    const std::string chosen = chooseAppDir(q(m_temp.file("no-such-folder")));

    EXPECT_EQ(chosen, m_home + "/Fetched files/velmora-downloader/");
    EXPECT_TRUE(fs::is_directory(chosen));
    // With a configured download folder, the default Downloads is never created.
    EXPECT_FALSE(fs::exists(m_home + "/Downloads"));
}

TEST_F(AppDirTest, KeepsWhatIsAlreadyInTheFallbackFolder)
{
    const std::string first = chooseAppDir(q(m_temp.file("no-such-folder")));
    ASSERT_EQ(first, defaultFallback());
    fs::create_directory(first + "Some issue");
    std::ofstream(first + "index.html") << "<html></html>";

    // The second call finds the folder already there and neither clears nor recreates it.
    EXPECT_EQ(chooseAppDir(q(m_temp.file("no-such-folder"))), first);
    EXPECT_TRUE(fs::is_directory(first + "Some issue"));
    EXPECT_TRUE(fs::is_regular_file(first + "index.html"));
}

} // namespace
