// The --cookies file as browser export add-ons and curl write it, checked line by line
// before libcurl's cookie engine reads it.

#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QString>

#include "cli/cookiefile.h"
#include "core/atomicfile.h"
#include "support/tempdir.h"

namespace {

TEST(CookieFile, NetscapeLinesPassAndEveryOtherLineIsNamed)
{
    // A Netscape cookie line's seven tab-separated fields: domain, subdomain flag, path, secure
    // flag, expiry, name and value.
    const std::string good = "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc";
    struct Row
    {
        const char *name;
        std::string text;
        int badLine;          // 0: the file passes
        const char *because;  // part of the message
    };
    // Line numbers count every line, including the header, blank lines and comments. The
    // Set-Cookie line is 4 after two cookies and a blank line, and "six fields" cuts the line at
    // its last tab. An empty value and an expiry of 0 both pass.
    const Row rows[] = {
        {"header and one cookie", "# Netscape HTTP Cookie File\n" + good + "\n", 0, ""},
        {"no header", good + "\n", 0, ""},
        {"no line end at the end", good, 0, ""},
        {"HttpOnly prefix", "#HttpOnly_" + good + "\n", 0, ""},
        {"CR LF line ends", "# Netscape HTTP Cookie File\r\n\r\n" + good + "\r\n", 0, ""},
        {"session cookie and a dated one",
         good + "\n.example.org\tTRUE\t/x\tTRUE\t2145916800\tid\t\n", 0, ""},
        {"lower-case flags", "127.0.0.1\tfalse\t/\ttrue\t0\tn\tv\n", 0, ""},
        {"blanks and comments", "\n   \n# a comment\n" + good + "\n", 0, ""},
        {"blanks instead of tabs", "# Netscape HTTP Cookie File\n127.0.0.1 FALSE / FALSE 0 session abc\n", 2,
         "expected 7 fields separated by tabs"},
        {"six fields", good.substr(0, good.rfind('\t')) + "\n", 1, "found 6"},
        {"eight fields", good + "\textra\n", 1, "found 8"},
        {"expiry is no number", "127.0.0.1\tFALSE\t/\tFALSE\ttomorrow\tn\tv\n", 1, "the expiry \"tomorrow\""},
        {"negative expiry", "127.0.0.1\tFALSE\t/\tFALSE\t-1\tn\tv\n", 1, "the expiry \"-1\""},
        {"subdomain flag", "127.0.0.1\tyes\t/\tFALSE\t0\tn\tv\n", 1, "(subdomains) is \"yes\""},
        {"secure flag", "127.0.0.1\tFALSE\t/\t1\t0\tn\tv\n", 1, "(secure) is \"1\""},
        {"path", "127.0.0.1\tFALSE\tx\tFALSE\t0\tn\tv\n", 1, "the path \"x\""},
        {"no domain", "\tFALSE\t/\tFALSE\t0\tn\tv\n", 1, "the domain is empty"},
        {"no name", "127.0.0.1\tFALSE\t/\tFALSE\t0\t\tv\n", 1, "no name"},
        {"a bad line after good ones", good + "\n" + good + "\n\nSet-Cookie: a=b\n", 4, "found 1"},
        {"JSON export", "[{\"name\": \"session\"}]\n", 1, "found 1"},
    };
    TempDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The same path for every row; each write replaces the file before it is checked.
        const std::string path = dir.file("cookies.txt");
        velmora::WriteFileAtomically(path, row.text);
        const QString problem = velmora::CookieFile::check(QString::fromStdString(path));
        if (row.badLine == 0) {
            EXPECT_EQ(problem, QString());
            continue;
        }
        const QString expected = QStringLiteral("cookie file \"%1\", line %2: not a cookie line: ")
                                     .arg(QString::fromStdString(path))
                                     .arg(row.badLine);
        EXPECT_TRUE(problem.startsWith(expected)) << problem.toStdString();
        // Each bad row names only a part of its reason, such as the number of fields found, so the
        // wording around it is free.
        EXPECT_TRUE(problem.contains(QString::fromUtf8(row.because))) << problem.toStdString();
    }
}

TEST(CookieFile, AFileThatCannotBeReadIsNamed)
{
    TempDir dir;
    const QString missing = QString::fromStdString(dir.file("missing.txt"));
    EXPECT_TRUE(velmora::CookieFile::check(missing).startsWith(
        QStringLiteral("cannot read the cookie file \"%1\": ").arg(missing)));
}

// A warning is given exactly when group or others may read the file: 0640 and 0604 are warned
// about, while 0600 and 0400 are not.
TEST(CookieFile, OnlyAFileOthersMayReadIsWarnedAbout)
{
    TempDir dir;
    const std::string path = dir.file("cookies.txt");
    // An empty file, so only the mode can decide whether a warning is given.
    velmora::WriteFileAtomically(path, "");
    const QString file = QString::fromStdString(path);
    struct Row
    {
        mode_t mode;
        bool warned;
    };
    for (const Row row : {Row{0600, false}, Row{0400, false}, Row{0640, true}, Row{0604, true}, Row{0644, true}}) {
        SCOPED_TRACE(row.mode);
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        const QString warning = velmora::CookieFile::exposureWarning(file);
        EXPECT_EQ(!warning.isEmpty(), row.warned) << warning.toStdString();
        if (row.warned) {
            EXPECT_TRUE(warning.contains(file));
        }
    }
}

} // namespace
