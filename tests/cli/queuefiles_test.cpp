// The archive and the error file: a record is whole or absent, however the disk ends.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "cli/downloadarchive.h"
#include "cli/queuefiles.h"
#include "core/atomicfile.h"
#include "support/tempdir.h"

namespace {

using velmora::AppendLines;
using velmora::DownloadArchive;

// AppendLines(file, text) in a child process whose files cannot grow past `limit` bytes
// (SIGXFSZ ignored, so a write past it fails with EFBIG as a full disk fails with
// ENOSPC). Returns its reason, empty when it appended.
std::string appendWithSizeLimit(const std::string &file, const std::string &text, rlim_t limit)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const QByteArray reason =
            AppendLines(QString::fromStdString(file), QByteArray::fromStdString(text)).toUtf8();
        const ssize_t written = ::write(pipe[1], reason.constData(), static_cast<std::size_t>(reason.size()));
        ::_exit(written == reason.size() ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string reason;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        reason.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process failed";
    return reason;
}

TEST(QueueFiles, AnAppendIsWholeOrAbsent)
{
    const std::string base = std::string(4093, 'x') + "\n"; // 4,094 bytes of whole lines
    const std::string torn = std::string(4091, 'x') + "\n61"; // cut short by another program
    const std::string line = "612399 样刊周报\n";
    const rlim_t unlimited = RLIM_INFINITY;
    struct Row
    {
        const char *name;
        const char *before; // "": no file; else one of the keys below
        rlim_t limit;
        std::string expected; // the file afterwards
        bool fails;
    };
    const auto contentOf = [&](const std::string &key) {
        return key == "base" ? base : key == "torn" ? torn : std::string();
    };
    const Row rows[] = {
        {"no file yet", "", unlimited, line, false},
        {"room for all of it", "base", unlimited, base + line, false},
        {"room for exactly all of it", "base", base.size() + line.size(), base + line, false},
        {"one byte short", "base", base.size() + line.size() - 1, base, true},
        {"two bytes of room (the issue's full disk)", "base", 4096, base, true},
        {"no room at all", "base", base.size(), base, true},
        {"a torn line: ended first", "torn", unlimited, torn + "\n" + line, false},
        {"a torn line: room for exactly its newline and the line", "torn", torn.size() + 1 + line.size(),
         torn + "\n" + line, false},
        {"a torn line: room for its newline only", "torn", torn.size() + 1, torn, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string file = dir.file("archive.txt");
        if (*row.before)
            velmora::WriteFileAtomically(file, contentOf(row.before));
        const std::string reason = appendWithSizeLimit(file, line, row.limit);
        if (row.fails)
            EXPECT_EQ(reason, std::strerror(EFBIG)); // the real error, not "no space left"
        else
            EXPECT_EQ(reason, "");
        EXPECT_EQ(velmora::ReadWholeFile(file), row.expected);
    }
}

TEST(QueueFiles, OnlyWholeLinesAreRecords)
{
    struct Row
    {
        const char *name;
        std::string content;
        const char *itemId;
        bool held;
    };
    const Row rows[] = {
        {"a whole line", "612399 样刊周报\n", "612399", true},
        {"a line with no title", "612399\n", "612399", true},
        {"CR LF", "612399 样刊周报\r\n", "612399", true},
        {"a last line without its newline", "1 a\n612399 样刊周报", "612399", false},
        {"a prefix of an id", "61 a\n", "612399", false},
        {"an id that is a prefix", "612399 a\n", "61", false},
        {"the id only in the title", "1 612399\n", "612399", false},
        {"an empty file", "", "612399", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string file = dir.file("archive.txt");
        velmora::WriteFileAtomically(file, row.content);
        EXPECT_EQ(DownloadArchive(QString::fromStdString(file)).holds(QString::fromUtf8(row.itemId)), row.held);
    }
    EXPECT_FALSE(DownloadArchive(QStringLiteral("/nonexistent/archive.txt")).holds(QStringLiteral("1")));
}

TEST(QueueFiles, TheArchiveSetSeesWhatOthersAppendAndReplace)
{
    TempDir dir;
    const std::string file = dir.file("archive.txt");
    const QString path = QString::fromStdString(file);
    DownloadArchive archive(path);
    EXPECT_FALSE(archive.holds(QStringLiteral("1"))); // no file yet

    ASSERT_EQ(AppendLines(path, "1 a\n"), QString());
    EXPECT_TRUE(archive.holds(QStringLiteral("1")));
    EXPECT_FALSE(archive.holds(QStringLiteral("2")));
    // Another program appends a line: the file grows, and it is read again.
    ASSERT_EQ(AppendLines(path, "2 b\n"), QString());
    EXPECT_TRUE(archive.holds(QStringLiteral("2")));
    // Another file put in its place, of the same size.
    velmora::WriteFileAtomically(file, "3 c\n4 d\n");
    EXPECT_FALSE(archive.holds(QStringLiteral("1")));
    EXPECT_TRUE(archive.holds(QStringLiteral("3")));
    // Removed: it lists nothing.
    std::remove(file.c_str());
    EXPECT_FALSE(archive.holds(QStringLiteral("3")));
}

} // namespace
