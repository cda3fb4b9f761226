// The --exec command: placeholders become shell-quoted words, whatever the site's text holds.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QString>

#include "cli/execcommand.h"
#include "core/atomicfile.h"
#include "support/tempdir.h"

namespace {

using velmora::ExecCommand;

TEST(ExecCommand, HostileValuesReachTheCommandAsTheyAreAndRunNothing)
{
    TempDir dir;
    const QString marker = QString::fromStdString(dir.file("pwned"));
    const QString rows[] = {
        QStringLiteral("$(touch %1)").arg(marker),
        QStringLiteral("`touch %1`").arg(marker),
        QStringLiteral("a'; touch %1; echo '").arg(marker),
        QStringLiteral("\"; touch %1; \"").arg(marker),
        QStringLiteral("x\\' || touch %1 #").arg(marker),
        QStringLiteral("{} {title} {cbz}"),
        QStringLiteral("样刊 周报\t2011\nnext line"),
        QString(),
    };
    for (const QString &hostile : rows) {
        SCOPED_TRACE(hostile.toStdString());
        ExecCommand::Values values;
        values.folder = hostile + QStringLiteral("/folder");
        values.title = hostile;
        values.cbz = QStringLiteral("/b/it's.cbz");
        const QString out = QString::fromStdString(dir.file("out.txt"));
        const QString command = ExecCommand::expand(
            QStringLiteral("printf '%s|' {title} {} {cbz} {pdf} {epub} > ") + ExecCommand::shellQuoted(out), values);
        ASSERT_EQ(ExecCommand::run(command), QString()) << command.toStdString();
        EXPECT_EQ(QString::fromStdString(velmora::ReadWholeFile(out.toStdString())),
                  hostile + QLatin1Char('|') + values.folder + QStringLiteral("|/b/it's.cbz|||"));
        EXPECT_FALSE(std::filesystem::exists(marker.toStdString()));
    }
}

TEST(ExecCommand, AFailureSaysHow)
{
    EXPECT_EQ(ExecCommand::run(QStringLiteral("exit 0")), QString());
    EXPECT_EQ(ExecCommand::run(QStringLiteral("exit 7")), QStringLiteral("it exited with status 7"));
    EXPECT_EQ(ExecCommand::run(QStringLiteral("kill -9 $$")), QStringLiteral("it was ended by a signal"));
}

TEST(ExecCommand, TheBooksWrittenFillTheirPlaceholders)
{
    const ExecCommand::Values values =
        ExecCommand::forIssue("/out/Issue/", {"/out/Issue.pdf", "/out/Issue.epub"}, QStringLiteral("T"));
    EXPECT_EQ(values.folder, QStringLiteral("/out/Issue"));
    EXPECT_EQ(values.cbz, QString());
    EXPECT_EQ(values.pdf, QStringLiteral("/out/Issue.pdf"));
    EXPECT_EQ(values.epub, QStringLiteral("/out/Issue.epub"));
    EXPECT_EQ(values.title, QStringLiteral("T"));
}

} // namespace
