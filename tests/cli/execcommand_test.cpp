// The --exec command: a placeholder is its value, whatever the site's text holds and
// however the command quotes it; the shell parses nothing of the value.

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <QProcess>
#include <QString>

#include "cli/execcommand.h"
#include "core/atomicfile.h"
#include "downloaderrun.h"
#include "site/fakesite.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

using velmora::ExecCommand;

std::string readIfThere(const std::string &file)
{
    // A text no expected value can equal, so a command that wrote nothing fails visibly instead of
    // matching an empty expectation.
    return fs::exists(file) ? velmora::ReadWholeFile(file) : std::string("<no file>");
}

// Whether process `pid` ends (or has ended) within ten seconds: a process killed is gone
// only once the kernel has dealt with the signal, a moment after kill() returns.
bool processEnds(pid_t pid)
{
    // A pidfd becomes readable once the process has ended. If opening it fails with ESRCH the
    // process is already gone, which counts as ended; any other failure counts as not ended.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    // poll returns 1 once the process has ended and 0 after 10000 ms without that.
    const bool done = ::poll(&ended, 1, 10000) == 1;
    ::close(fd);
    return done;
}

TEST(ExecCommand, EveryQuotingFormGivesTheValueByteForByteAndRunsNothing)
{
    TempDir dir;
    // Any value the shell executed as code would create this file, which is checked after every
    // run.
    const std::string marker = dir.file("X");
    const QString m = QString::fromStdString(marker);
    // The values cover command substitution in both forms, both quote kinds, backslashes, a
    // newline, parameter expansions, a glob, an option-like -n, text that looks like placeholders,
    // non-ASCII text, blanks and tabs, and the empty string.
    const QString values[] = {
        QStringLiteral("$(touch %1)").arg(m),
        QStringLiteral("`touch %1`").arg(m),
        QStringLiteral("it's"),
        QStringLiteral("'; touch %1; echo '").arg(m),
        QStringLiteral("say \"hi\"; touch %1; \"").arg(m),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("\\\"; touch %1 #").arg(m),
        QStringLiteral("line one\nline two"),
        QStringLiteral("$HOME ${HOME} $1 $@ $_"),
        QStringLiteral("*"),
        QStringLiteral("-n"),
        QStringLiteral("{} {title} %1 %2"),
        QStringLiteral("Pwn $(touch %1) 2011年第5期").arg(m),
        QStringLiteral("  spaced\tand tabbed  "),
        QString(),
    };
    struct Form
    {
        const char *name;
        const char *command; // writes what it got into "$out"
        const char *before;  // what the command adds around the value
        const char *after;
    };
    // Each form writes with printf '%s' into the file named by $out. before and after are the text
    // it adds around the value; in the backslash form, for example, a title of "x" must come out
    // as \x.
    const Form forms[] = {
        {"bare", "printf '%s' {title} > \"$out\"", "", ""},
        {"bare with text either side", "printf '%s' a{title}b > \"$out\"", "a", "b"},
        {"in double quotes", "printf '%s' \"{title}\" > \"$out\"", "", ""},
        {"in double quotes with text", "printf '%s' \"done: {title}.\" > \"$out\"", "done: ", "."},
        {"after a backslash in double quotes", "printf '%s' \"\\{title}\" > \"$out\"", "\\", ""},
        {"in single quotes", "printf '%s' '{title}' > \"$out\"", "", ""},
        {"in single quotes with text", "printf '%s' 'done: {title}.' > \"$out\"", "done: ", "."},
        {"in $( ) in double quotes", "printf '%s' \"$(printf '%s' {title})\" > \"$out\"", "", ""},
        {"in single quotes in $( )", "printf '%s' \"$(printf '%s' '<{title}>')\" > \"$out\"", "<", ">"},
        {"after a comment with a quote", "# it's a comment\nprintf '%s' {title} > \"$out\"", "", ""},
        {"after an escaped quote", "printf '%s' \\'{title} > \"$out\"", "'", ""},
        {"through a shell function", "f() { printf '%s' \"$1{title}\"; }; f x > \"$out\"", "x", ""},
    };
    for (const Form &form : forms) {
        for (const QString &value : values) {
            SCOPED_TRACE(std::string(form.name) + " with the value: " + value.toStdString());
            const std::string out = dir.file("out.txt");
            // The file is removed first, so a run that writes nothing cannot pass on an earlier
            // run's output.
            fs::remove(out);
            ExecCommand::Values given;
            given.title = value;
            // The first line sets out to the quoted path; the form's own command follows on the
            // next line.
            const QString command = QStringLiteral("out=%1\n").arg(ExecCommand::shellQuoted(QString::fromStdString(out)))
                                    + QString::fromUtf8(form.command);
            const ExecCommand::Outcome outcome = ExecCommand::run(command, given);
            EXPECT_TRUE(outcome.succeeded()) << outcome.reason.toStdString() << "\n"
                                             << ExecCommand::expand(command).toStdString();
            EXPECT_EQ(readIfThere(out), form.before + value.toStdString() + form.after)
                << ExecCommand::expand(command).toStdString();
            EXPECT_FALSE(fs::exists(marker));
            // Removed after a failure as well, so one value that ran does not make every later
            // check fail.
            fs::remove(marker);
        }
    }
}

TEST(ExecCommand, EveryPlaceholderAndItsVariable)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    ExecCommand::Values values;
    values.folder = QStringLiteral("/out/it's \"here\"");
    values.cbz = QStringLiteral("/out/$(a).cbz");
    values.epub = QStringLiteral("/out/`b`.epub");
    values.title = QStringLiteral("样刊 {cbz}");
    // Each placeholder appears once, then its variable, so the two halves of the output must
    // match. pdf is unset and gives an empty field, and the {cbz} inside the title stays as text.
    const QString command =
        QStringLiteral("printf '%s|' {} \"{cbz}\" '{pdf}' {epub} {title} \"$VELMORA_FOLDER\" \"$VELMORA_CBZ\" "
                       "\"$VELMORA_PDF\" \"$VELMORA_EPUB\" \"$VELMORA_TITLE\" > ")
        + ExecCommand::shellQuoted(QString::fromStdString(out));
    ASSERT_TRUE(ExecCommand::run(command, values).succeeded());
    const std::string once = "/out/it's \"here\"|/out/$(a).cbz||/out/`b`.epub|样刊 {cbz}|";
    EXPECT_EQ(velmora::ReadWholeFile(out), once + once);
}

TEST(ExecCommand, AnEscapedBraceIsNoPlaceholder)
{
    // A backslash before the brace keeps {} as written. A # right after a placeholder starts no
    // comment, while a # after a blank does, and a {} inside that comment is left alone.
    EXPECT_EQ(ExecCommand::expand(QStringLiteral("echo \\{} {}")), QStringLiteral("echo \\{} \"$VELMORA_FOLDER\""));
    EXPECT_EQ(ExecCommand::expand(QStringLiteral("echo {}# {}")),
              QStringLiteral("echo \"$VELMORA_FOLDER\"# \"$VELMORA_FOLDER\""));
    EXPECT_EQ(ExecCommand::expand(QStringLiteral("echo {} #{}")), QStringLiteral("echo \"$VELMORA_FOLDER\" #{}"));
}

TEST(ExecCommand, AFailureSaysHow)
{
    const ExecCommand::Values none;
    EXPECT_TRUE(ExecCommand::run(QStringLiteral("exit 0"), none).succeeded());
    const ExecCommand::Outcome failed = ExecCommand::run(QStringLiteral("exit 7"), none);
    EXPECT_EQ(failed.kind, ExecCommand::Outcome::Kind::Failed);
    EXPECT_EQ(failed.reason, QStringLiteral("it exited with status 7"));
    // kill -9 $$ kills the shell itself, so the outcome is the signal and not an exit status.
    EXPECT_EQ(ExecCommand::run(QStringLiteral("kill -9 $$"), none).reason, QStringLiteral("it was ended by a signal"));
}

TEST(ExecCommand, AStopEndsTheCommandAndWhatItStarted)
{
    struct Row
    {
        const char *name;
        const char *command; // starts a sleep, writes its pid into the pipe "$1", waits
    };
    // The second command ignores SIGTERM, so only a later, stronger signal can end it; in both,
    // the sleep runs in the background as a child of the shell.
    const Row rows[] = {
        {"a command that ends on SIGTERM", "sleep 60 & echo $! > \"$VELMORA_FOLDER\"; wait"},
        {"a command that ignores SIGTERM", "trap '' TERM; sleep 60 & echo $! > \"$VELMORA_FOLDER\"; wait; wait"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string pipe = dir.file("started");
        // A named pipe, passed as the folder value, through which the command hands over its
        // sleep's pid.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::atomic_bool stop{false};
        pid_t sleeper = 0;
        // Opening the pipe waits for the command to open it: then the sleep runs.
        std::thread stopper([&] {
            std::ifstream started(pipe);
            started >> sleeper;
            stop = true;
        });
        ExecCommand::Values values;
        values.folder = QString::fromStdString(pipe);
        const ExecCommand::Outcome outcome = ExecCommand::run(QString::fromUtf8(row.command), values, &stop);
        stopper.join();
        EXPECT_TRUE(outcome.stopped()) << outcome.reason.toStdString();
        ASSERT_GT(sleeper, 0);
        // The whole group had SIGKILL at the latest.
        EXPECT_TRUE(processEnds(sleeper));
    }
}

// The title holds command substitutions and both quote kinds. The working folder is home, so a
// relative touch run from the title would create its file there, where the test looks.
TEST(ExecCommand, ASitesTitleRunsNothingHoweverTheCommandQuotesIt)
{
    velmora::site::Issue issue;
    issue.pageCount = 1;
    issue.tileWidth = 20;
    issue.tileHeight = 20;
    issue.title = "Pwn $(touch PWNED) `touch PWNED2` it's \"x\" 2011年第5期";
    velmora::site::Scenario scenario;
    scenario.issues = {issue};
    velmora::site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir home;
    const std::string out = home.file("exec.log");
    const QString log = ExecCommand::shellQuoted(QString::fromStdString(out));
    const QString commands[] = {
        QStringLiteral("echo \"finished: {title}\" >> %1").arg(log),
        QStringLiteral("echo 'finished: {title}' >> %1").arg(log),
        QStringLiteral("echo finished: {title} >> %1").arg(log),
        QStringLiteral("echo \"finished: $VELMORA_TITLE\" >> %1").arg(log),
    };
    for (const QString &command : commands) {
        SCOPED_TRACE(command.toStdString());
        // Both the cache and the working folder are home, and no configuration home is given, so
        // no configuration file is read.
        const DownloaderRun run = runDownloader(
            fakeSite, DownloaderHome(home.path(), {}, home.path()),
            {QStringLiteral("--exec"), command, QStringLiteral("-o"), QString::fromStdString(home.file("out")),
             QString::fromStdString(fakeSite.readerUrl())});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // Each command appends one line and the file is removed afterwards, so exactly one line
        // with the title as the site gave it is expected.
        EXPECT_EQ(readIfThere(out), "finished: " + issue.title + "\n");
        EXPECT_FALSE(fs::exists(home.file("PWNED")));
        EXPECT_FALSE(fs::exists(home.file("PWNED2")));
        fs::remove(out);
    }
}

TEST(ExecCommand, CtrlCWhileTheCommandRunsEndsItAndTheProgram)
{
    velmora::site::Issue issue;
    issue.pageCount = 1;
    issue.tileWidth = 20;
    issue.tileHeight = 20;
    velmora::site::Scenario scenario;
    scenario.issues = {issue};
    velmora::site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    TempDir home;
    const std::string pipe = home.file("started");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    QProcess program;
    startDownloader(program, fakeSite, DownloaderHome(home.path()),
                    {QStringLiteral("--exec"),
                     QStringLiteral("sleep 60 & echo $! > %1; wait").arg(ExecCommand::shellQuoted(QString::fromStdString(pipe))),
                     QStringLiteral("-o"), QString::fromStdString(home.file("out")),
                     QString::fromStdString(fakeSite.readerUrl())});
    pid_t sleeper = 0;
    {
        // Opening the pipe waits for the command to open it.
        std::ifstream started(pipe);
        // The read waits until the command writes its pid, so the signal below goes out while the
        // command is surely running.
        started >> sleeper;
    }
    ASSERT_GT(sleeper, 0);
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    const DownloaderRun run = finishDownloader(program);
    EXPECT_EQ(run.exitCode, 130) << run.errors;
    EXPECT_NE(run.errors.find("stopped; finished pages are kept"), std::string::npos) << run.errors;
    // The command's background sleep must be ended along with the program.
    EXPECT_TRUE(processEnds(sleeper));
}

TEST(ExecCommand, TheBooksWrittenFillTheirPlaceholders)
{
    // The trailing slash of the folder is dropped, each written book fills the placeholder of its
    // kind, and the cbz placeholder, with no book of its own, stays empty.
    const ExecCommand::Values values =
        ExecCommand::forIssue("/out/Issue/", {"/out/Issue.pdf", "/out/Issue.epub"}, QStringLiteral("T"));
    EXPECT_EQ(values.folder, QStringLiteral("/out/Issue"));
    EXPECT_EQ(values.cbz, QString());
    EXPECT_EQ(values.pdf, QStringLiteral("/out/Issue.pdf"));
    EXPECT_EQ(values.epub, QStringLiteral("/out/Issue.epub"));
    EXPECT_EQ(values.title, QStringLiteral("T"));
}

} // namespace
