// The configuration file: options one a line, read before the command line, whose
// options win; errors name the file and the line.

#include <filesystem>
#include <string>

#include <pwd.h>
#include <unistd.h>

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

// An address for parse to accept; the tests in this file only parse the command line and start no
// download.
const QString Address = QStringLiteral("http://127.0.0.1:1/magazine/reader_547882.html");

// A configuration home with `text` as the program's configuration file.
struct ConfigHome
{
    explicit ConfigHome(const std::string &text)
        : env("XDG_CONFIG_HOME", home.path())
    {
        // The program's folder must exist before the write; file() names the configuration file
        // inside it.
        std::filesystem::create_directories(home.file("velmora-downloader"));
        velmora::WriteFileAtomically(file(), text);
        // Whatever the umask: a file others may write to is refused.
        ::chmod(file().c_str(), 0600);
    }
    // The path at which the parser looks for its default file, given that env points
    // XDG_CONFIG_HOME at home.
    std::string file() const { return home.file("velmora-downloader/config"); }

    // Declared before env because env's initializer reads home.path(), and members are built in
    // declaration order. They are destroyed in reverse order, so the variable is restored before
    // the folder goes.
    TempDir home;
    ScopedEnv env;
};

TEST(ConfigFile, ItsOptionsComeFirstAndTheCommandLineWins)
{
    TempDir dir;
    const std::string other = dir.file("other-config");
    // A second configuration file holding only --pdf, for the --config-location row; 0600 so the
    // ownership check accepts it.
    velmora::WriteFileAtomically(other, "--pdf\n");
    ::chmod(other.c_str(), 0600);
    const std::string cookies = dir.file("cookies.txt");
    // One well-formed tab-separated line, because naming the file with --cookies makes parse check
    // it, and a bad file would end in an error.
    velmora::WriteFileAtomically(cookies, "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc\n");
    ::chmod(cookies.c_str(), 0600);
    // Together these lines cover a comment, a blank line, blanks around an option, a short option
    // with a separate value, a double-quoted value with blanks, a single-quoted command, a CR LF
    // line end and a number.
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
    // With --ignore-config, and with --config-location naming the other file, nothing of the
    // default file applies, so the output falls back to the current folder, first is unset (0
    // below), and only the other file's --pdf is set.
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
        // The list begins with the program's name, as argv does; parse reads the options after it.
        ASSERT_EQ(commandLine.parse(QStringList{QStringLiteral("velmora-downloader")} + row.arguments),
                  CommandLine::Mode::Headless)
            << commandLine.errorText().toStdString();
        const velmora::CliOptions &options = commandLine.options();
        EXPECT_EQ(options.outputDir, row.output);
        EXPECT_EQ(options.books.cbz, row.cbz);
        EXPECT_EQ(options.books.pdf, row.pdf);
        EXPECT_EQ(options.archiveFile, row.archive);
        // An unset first reads as 0, so one column covers both the rows that set it and those that
        // do not.
        EXPECT_EQ(options.first.value_or(0), row.first);
        EXPECT_EQ(options.addresses, QStringList{Address});
        // Only the rows that read the default file have an archive, so a non-empty archive marks
        // them; their exec command comes back without its single quotes, and their cookie path
        // without the CR of its CR LF end.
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
    // Gives a CA file that exists, for the --ca-certificate line to name.
    const TestCertificates certificates;
    const ConfigHome config("--cbz\n-o /from/config\n--download-archive /a.txt\n--cookies " + cookies
                            + "\n--ca-certificate " + certificates.caFile() + "\n--no-check-certificate\n");

    CommandLine window;
    // With no address the window mode is chosen; the file's -o and --download-archive are skipped
    // without an error, while the options listed in the message below are taken.
    ASSERT_EQ(window.parse({QStringLiteral("velmora-downloader")}), CommandLine::Mode::Window)
        << window.errorText().toStdString();
    EXPECT_TRUE(window.options().books.cbz);
    EXPECT_EQ(window.options().cookieFile, QString::fromStdString(cookies));
    EXPECT_EQ(window.options().caCertificate, QString::fromStdString(certificates.caFile()));
    EXPECT_FALSE(window.options().checkCertificates);
    // The certificate warning is the only warning, so the options the window skips cause no
    // warning either.
    EXPECT_EQ(window.warnings(), QStringList{QStringLiteral(
                                     "warning: --no-check-certificate: the certificates of HTTPS sites are not "
                                     "checked, so anyone between here and the site can read and change what is "
                                     "fetched")});

    // Given on the command line, an option the window has no use for is still an error.
    CommandLine given;
    // The same -o that the window quietly skips in the file is refused here, because it comes from
    // the command line.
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
    // Blanks in place of tabs, so the cookie check refuses this file.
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
        // A new file for each row; at the end of the iteration its ScopedEnv is destroyed and the
        // variable restored.
        const ConfigHome config(row.text);
        CommandLine commandLine;
        ASSERT_EQ(commandLine.parse({QStringLiteral("velmora-downloader"), Address}), CommandLine::Mode::Error);
        // The message is checked only up to the row's text, so whatever follows it is not pinned.
        const QString prefix = QStringLiteral("configuration file \"%1\", ").arg(QString::fromStdString(config.file()));
        EXPECT_TRUE(commandLine.errorText().startsWith(prefix + row.message)) << commandLine.errorText().toStdString();
        // --ignore-config gets round it.
        CommandLine ignoring;
        // Proves the error came from the file alone: without the file the same address parses.
        EXPECT_EQ(ignoring.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--ignore-config"), Address}),
                  CommandLine::Mode::Headless);
    }

    // Errors of the values it gives are those of the command line; a missing file asked
    // for by name is one too, a missing default file is not.
    const ConfigHome config("--cookies " + badCookies + "\n");
    CommandLine cookies;
    // The error is the cookie check's own message, with no configuration file prefix, even though
    // the path came from the file.
    ASSERT_EQ(cookies.parse({QStringLiteral("velmora-downloader"), Address}), CommandLine::Mode::Error);
    EXPECT_TRUE(cookies.errorText().startsWith(
        QStringLiteral("cookie file \"%1\", line 1: not a cookie line").arg(QString::fromStdString(badCookies))));

    const QString missing = QString::fromStdString(dir.file("missing"));
    CommandLine named;
    ASSERT_EQ(named.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--config-location"), missing, Address}),
              CommandLine::Mode::Error);
    EXPECT_TRUE(named.errorText().startsWith(QStringLiteral("cannot read the configuration file \"%1\": ").arg(missing)))
        << named.errorText().toStdString();

    // Points the configuration home at a folder with no program folder in it, which replaces the
    // setting made for the cookie row; a default file that is not there is no error.
    const ScopedEnv empty("XDG_CONFIG_HOME", dir.path());
    CommandLine none;
    EXPECT_EQ(none.parse({QStringLiteral("velmora-downloader"), Address}), CommandLine::Mode::Headless);
}

TEST(ConfigFile, PathsAndLinesAreWrittenOnceIntoTheMessage)
{
    // Folders whose names hold what QString::arg reads as markers.
    TempDir dir;
    // A folder name holding %2 and %3, which a following QString::arg call would read as places to
    // fill. The expected texts are built by concatenation, so they hold the path exactly as
    // written.
    const std::string home = dir.file("a%2b%3c");
    std::filesystem::create_directories(home + "/velmora-downloader");
    const std::string config = home + "/velmora-downloader/config";
    velmora::WriteFileAtomically(config, "--no-such-option\n");
    ::chmod(config.c_str(), 0600);
    const std::string cookies = dir.file("c%2.txt");
    // Blanks in place of tabs make the line bad, and its value carries a %1 marker.
    velmora::WriteFileAtomically(cookies, "127.0.0.1 FALSE / FALSE 0 session %1\n");
    ::chmod(cookies.c_str(), 0600);
    const std::string large = dir.file("c%2-large.txt");
    // 17 × 1024 × 1024 = 17,825,792 bytes of '#', which the size check refuses before reading any
    // line. The message is checked only up to "is larger than ", so the limit itself is not pinned
    // here.
    velmora::WriteFileAtomically(large, std::string(17 * 1024 * 1024, '#'));
    ::chmod(large.c_str(), 0600);
    struct Row
    {
        const char *name;
        QStringList arguments;
        QString message;
    };
    // Makes the bad file above the default configuration file for every row.
    const ScopedEnv env("XDG_CONFIG_HOME", home);
    const QString c = QString::fromStdString(config);
    // The cookie rows pass --ignore-config so that the bad configuration line does not end the
    // parse before the cookie file is checked.
    const Row rows[] = {
        {"a bad configuration line", {Address},
         QStringLiteral("configuration file \"") + c + QStringLiteral("\", line 1: Unknown option 'no-such-option'.")},
        {"a bad cookie line",
         {QStringLiteral("--ignore-config"), QStringLiteral("--cookies"), QString::fromStdString(cookies), Address},
         QStringLiteral("cookie file \"") + QString::fromStdString(cookies) + QStringLiteral("\", line 1: not a cookie line")},
        {"a cookie file too large",
         {QStringLiteral("--ignore-config"), QStringLiteral("--cookies"), QString::fromStdString(large), Address},
         QStringLiteral("the cookie file \"") + QString::fromStdString(large) + QStringLiteral("\" is larger than ")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CommandLine commandLine;
        ASSERT_EQ(commandLine.parse(QStringList{QStringLiteral("velmora-downloader")} + row.arguments),
                  CommandLine::Mode::Error);
        EXPECT_TRUE(commandLine.errorText().startsWith(row.message)) << commandLine.errorText().toStdString();
    }
}

TEST(ConfigFile, OnlyAFileOfTheUsersOwnThatNoOneElseMayChangeIsRead)
{
    struct Row
    {
        mode_t mode;
        bool read;
    };
    // A file is read only when neither its group nor others may write to it. For example, 0644 and
    // 0604 are read, 0664 is refused for its group write bit, and 0602 for its others write bit;
    // read and execute bits do not matter.
    const Row rows[] = {
        {0600, true}, {0400, true}, {0644, true}, {0604, true}, {0700, true},
        {0620, false}, {0602, false}, {0664, false}, {0646, false}, {0666, false}, {0622, false}, {0777, false},
    };
    // Both ways of reaching the file must apply the same rule: the default location and a path
    // given with --config-location.
    for (const bool named : {false, true}) {
        for (const Row &row : rows) {
            // Shows the mode as four octal digits: arg with field width 4, base 8 and fill '0'
            // turns 0644 (decimal 420) into "0644".
            const QString mode = QStringLiteral("%1").arg(row.mode, 4, 8, QLatin1Char('0'));
            SCOPED_TRACE((named ? "--config-location, mode " : "the default file, mode ") + mode.toStdString());
            // An --exec line makes a read file visible in execCommand, which is also what a file
            // that others can write could use to run commands.
            const ConfigHome config("--exec touch /nonexistent/INJECTED\n");
            ASSERT_EQ(::chmod(config.file().c_str(), row.mode), 0);
            const QString path = QString::fromStdString(config.file());
            QStringList arguments{QStringLiteral("velmora-downloader"), Address};
            // Inserted at index 1, after the program's name and before the address.
            if (named)
                arguments.insert(1, QStringLiteral("--config-location=") + path);
            CommandLine commandLine;
            const CommandLine::Mode parsed = commandLine.parse(arguments);
            if (row.read) {
                EXPECT_EQ(parsed, CommandLine::Mode::Headless) << commandLine.errorText().toStdString();
                EXPECT_EQ(commandLine.options().execCommand, QStringLiteral("touch /nonexistent/INJECTED"));
            } else {
                EXPECT_EQ(parsed, CommandLine::Mode::Error);
                EXPECT_EQ(commandLine.errorText(),
                          QStringLiteral("the configuration file \"%1\" may be changed by others (mode %2); it can "
                                         "run commands, so it is read only when no one else may write to it "
                                         "(chmod go-w)")
                              .arg(path, mode));
                // A refused file gives no option at all, not even the lines before the refusal.
                EXPECT_TRUE(commandLine.options().execCommand.isEmpty());
            }
        }
    }
}

TEST(ConfigFile, AnotherUsersFileIsRefused)
{
    // As root: a file given to nobody. As another user: a file root owns, which every
    // system has.
    TempDir dir;
    std::string file;
    // Effective uid 0 owns root's files, so a file owned by someone else has to be made: it is
    // given to nobody.
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "running as root, and there is no user nobody to give a file to";
        file = dir.file("config");
        velmora::WriteFileAtomically(file, "--cbz\n");
        ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        // 0644 passes the write check, so only the owner check can refuse this file.
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    } else {
        // Takes the first of these files that exists, belongs to a uid other than the effective
        // one and can be read.
        for (const char *candidate : {"/etc/passwd", "/etc/hostname", "/etc/os-release"}) {
            struct stat info {};
            if (::stat(candidate, &info) == 0 && info.st_uid != ::geteuid() && ::access(candidate, R_OK) == 0) {
                file = candidate;
                break;
            }
        }
        if (file.empty())
            GTEST_SKIP() << "not root, and no readable file of another user was found to try";
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits of st_mode, leaving the permission, setuid,
    // setgid and sticky bits, which is the form the message prints.
    const QString mode = QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    CommandLine commandLine;
    ASSERT_EQ(commandLine.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--config-location"),
                                 QString::fromStdString(file), Address}),
              CommandLine::Mode::Error);
    // The expected text stops at the opening parenthesis, so what the message says after it is not
    // pinned.
    const QString expected = QStringLiteral("the configuration file \"%1\" (mode %2) belongs to another user (")
                                 .arg(QString::fromStdString(file), mode);
    EXPECT_TRUE(commandLine.errorText().startsWith(expected)) << commandLine.errorText().toStdString();
}

TEST(ConfigFile, BreakOnExistingNeedsTheArchive)
{
    // An empty configuration file, so the error can come only from the command line and not from
    // an option set by a file.
    const ConfigHome config("");
    CommandLine alone;
    ASSERT_EQ(alone.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--break-on-existing"), Address}),
              CommandLine::Mode::Error);
    EXPECT_EQ(alone.errorText(), QStringLiteral("--break-on-existing needs --download-archive"));
}

} // namespace
