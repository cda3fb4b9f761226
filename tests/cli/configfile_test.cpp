// The configuration file: options one a line, read before the command line, whose
// options win; errors name the file and the line.

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include "cli/commandline.h"
#include "core/atomicfile.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "support/testcertificates.h"

namespace {

using velmora::CommandLine;

const QString Address = QStringLiteral("http://127.0.0.1:1/magazine/reader_547882.html");

// A configuration home with `text` as the program's configuration file.
struct ConfigHome
{
    explicit ConfigHome(const std::string &text)
        : env("XDG_CONFIG_HOME", home.path())
    {
        std::filesystem::create_directories(home.file("velmora-downloader"));
        velmora::WriteFileAtomically(file(), text);
    }
    std::string file() const { return home.file("velmora-downloader/config"); }

    TempDir home;
    ScopedEnv env;
};

TEST(ConfigFile, ItsOptionsComeFirstAndTheCommandLineWins)
{
    TempDir dir;
    const std::string other = dir.file("other-config");
    velmora::WriteFileAtomically(other, "--pdf\n");
    const std::string cookies = dir.file("cookies.txt");
    velmora::WriteFileAtomically(cookies, "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc\n");
    ::chmod(cookies.c_str(), 0600);
    const ConfigHome config("# kept for every run\n"
                            "\n"
                            "  --cbz  \n"
                            "-o /from/config\n"
                            "--download-archive=\"/with blanks/archive.txt\"\n"
                            "--exec 'cp {cbz} /media/reader/'\n"
                            "--cookies " + cookies + "\r\n"
                            "--first 2\n");

    struct Row
    {
        const char *name;
        QStringList arguments;
        QString output;
        bool cbz;
        bool pdf;
        QString archive;
        int first;
    };
    const Row rows[] = {
        {"the file alone", {Address}, QStringLiteral("/from/config"), true, false,
         QStringLiteral("/with blanks/archive.txt"), 2},
        {"the command line wins", {QStringLiteral("-o"), QStringLiteral("/given"), QStringLiteral("--first=3"), Address},
         QStringLiteral("/given"), true, false, QStringLiteral("/with blanks/archive.txt"), 3},
        {"--ignore-config", {QStringLiteral("--ignore-config"), Address}, QDir::currentPath(), false, false, QString(), 0},
        {"--config-location", {QStringLiteral("--config-location"), QString::fromStdString(other), Address},
         QDir::currentPath(), false, true, QString(), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CommandLine commandLine;
        ASSERT_EQ(commandLine.parse(QStringList{QStringLiteral("velmora-downloader")} + row.arguments),
                  CommandLine::Mode::Headless)
            << commandLine.errorText().toStdString();
        const velmora::CliOptions &options = commandLine.options();
        EXPECT_EQ(options.outputDir, row.output);
        EXPECT_EQ(options.books.cbz, row.cbz);
        EXPECT_EQ(options.books.pdf, row.pdf);
        EXPECT_EQ(options.archiveFile, row.archive);
        EXPECT_EQ(options.first.value_or(0), row.first);
        EXPECT_EQ(options.addresses, QStringList{Address});
        const bool fromDefault = !row.archive.isEmpty();
        EXPECT_EQ(options.execCommand, fromDefault ? QStringLiteral("cp {cbz} /media/reader/") : QString());
        EXPECT_EQ(options.cookieFile, fromDefault ? QString::fromStdString(cookies) : QString());
    }
}

TEST(ConfigFile, TheWindowTakesWhatAppliesToItAndLeavesTheRest)
{
    TempDir dir;
    const std::string cookies = dir.file("cookies.txt");
    velmora::WriteFileAtomically(cookies, "# Netscape HTTP Cookie File\n");
    ::chmod(cookies.c_str(), 0600);
    const TestCertificates certificates;
    const ConfigHome config("--cbz\n-o /from/config\n--download-archive /a.txt\n--cookies " + cookies
                            + "\n--ca-certificate " + certificates.caFile() + "\n--no-check-certificate\n");

    CommandLine window;
    ASSERT_EQ(window.parse({QStringLiteral("velmora-downloader")}), CommandLine::Mode::Window)
        << window.errorText().toStdString();
    EXPECT_TRUE(window.options().books.cbz);
    EXPECT_EQ(window.options().cookieFile, QString::fromStdString(cookies));
    EXPECT_EQ(window.options().caCertificate, QString::fromStdString(certificates.caFile()));
    EXPECT_FALSE(window.options().checkCertificates);
    EXPECT_EQ(window.warnings(), QStringList{QStringLiteral(
                                     "warning: --no-check-certificate: the certificates of HTTPS sites are not "
                                     "checked, so anyone between here and the site can read and change what is "
                                     "fetched")});

    // Given on the command line, an option the window has no use for is still an error.
    CommandLine given;
    ASSERT_EQ(given.parse({QStringLiteral("velmora-downloader"), QStringLiteral("-o"), QStringLiteral("/x")}),
              CommandLine::Mode::Error);
    EXPECT_EQ(given.errorText(), QStringLiteral("--output needs an address to download; without one the window "
                                                "opens, where only --cbz, --pdf, --epub, --cookies, --cookies-from-browser, "
                                                "--ca-certificate and --no-check-certificate apply"));
}

TEST(ConfigFile, ABadLineIsAUsageErrorNamingTheFileAndLine)
{
    TempDir dir;
    const std::string badCookies = dir.file("bad-cookies.txt");
    velmora::WriteFileAtomically(badCookies, "127.0.0.1 FALSE / FALSE 0 session abc\n");
    struct Row
    {
        const char *name;
        std::string text;
        QString message; // after the file's name
    };
    const Row rows[] = {
        {"unknown option", "--cbz\n\n--colour\n", QStringLiteral("line 3: Unknown option 'colour'.")},
        {"an address", "# queue\nhttp://127.0.0.1:1/magazine/reader_1.html\n",
         QStringLiteral("line 2: 'http://127.0.0.1:1/magazine/reader_1.html' is not an option")},
        {"a value for a switch", "--cbz yes\n", QStringLiteral("line 1: --cbz takes no value")},
        {"a value for a switch after =", "--cbz=yes\n", QStringLiteral("line 1: Unexpected value after '--cbz'.")},
        {"a value missing", "--output\n", QStringLiteral("line 1: Missing value after '--output'.")},
        {"the file naming another", "--config-location /x\n", QStringLiteral("line 1: Unknown option 'config-location'.")},
        {"help", "-h\n", QStringLiteral("line 1: Unknown option 'h'.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ConfigHome config(row.text);
        CommandLine commandLine;
        ASSERT_EQ(commandLine.parse({QStringLiteral("velmora-downloader"), Address}), CommandLine::Mode::Error);
        const QString prefix = QStringLiteral("configuration file \"%1\", ").arg(QString::fromStdString(config.file()));
        EXPECT_TRUE(commandLine.errorText().startsWith(prefix + row.message)) << commandLine.errorText().toStdString();
        // --ignore-config gets round it.
        CommandLine ignoring;
        EXPECT_EQ(ignoring.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--ignore-config"), Address}),
                  CommandLine::Mode::Headless);
    }

    // Errors of the values it gives are those of the command line; a missing file asked
    // for by name is one too, a missing default file is not.
    const ConfigHome config("--cookies " + badCookies + "\n");
    CommandLine cookies;
    ASSERT_EQ(cookies.parse({QStringLiteral("velmora-downloader"), Address}), CommandLine::Mode::Error);
    EXPECT_TRUE(cookies.errorText().startsWith(
        QStringLiteral("cookie file \"%1\", line 1: not a cookie line").arg(QString::fromStdString(badCookies))));

    const QString missing = QString::fromStdString(dir.file("missing"));
    CommandLine named;
    ASSERT_EQ(named.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--config-location"), missing, Address}),
              CommandLine::Mode::Error);
    EXPECT_TRUE(named.errorText().startsWith(QStringLiteral("cannot read the configuration file \"%1\": ").arg(missing)))
        << named.errorText().toStdString();

    const ScopedEnv empty("XDG_CONFIG_HOME", dir.path());
    CommandLine none;
    EXPECT_EQ(none.parse({QStringLiteral("velmora-downloader"), Address}), CommandLine::Mode::Headless);
}

TEST(ConfigFile, BreakOnExistingNeedsTheArchive)
{
    const ConfigHome config("");
    CommandLine alone;
    ASSERT_EQ(alone.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--break-on-existing"), Address}),
              CommandLine::Mode::Error);
    EXPECT_EQ(alone.errorText(), QStringLiteral("--break-on-existing needs --download-archive"));
}

} // namespace
