#include "cli/execcommand.h"

#include <cstdio>

#include <QProcess>
#include <QStringList>

namespace velmora {

ExecCommand::Values ExecCommand::forIssue(const std::string &saveDir, const std::vector<std::string> &books,
                                          const QString &title)
{
    Values values;
    values.folder = QString::fromStdString(saveDir);
    while (values.folder.size() > 1 && values.folder.endsWith(QLatin1Char('/')))
        values.folder.chop(1);
    for (const std::string &book : books) {
        const QString path = QString::fromStdString(book);
        if (path.endsWith(QStringLiteral(".cbz")))
            values.cbz = path;
        else if (path.endsWith(QStringLiteral(".pdf")))
            values.pdf = path;
        else if (path.endsWith(QStringLiteral(".epub")))
            values.epub = path;
    }
    values.title = title;
    return values;
}

QString ExecCommand::shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ExecCommand::expand(const QString &command, const Values &values)
{
    const std::pair<QString, const QString *> placeholders[] = {
        {QStringLiteral("{}"), &values.folder},   {QStringLiteral("{cbz}"), &values.cbz},
        {QStringLiteral("{pdf}"), &values.pdf},   {QStringLiteral("{epub}"), &values.epub},
        {QStringLiteral("{title}"), &values.title},
    };
    QString expanded;
    for (qsizetype i = 0; i < command.size();) {
        bool replaced = false;
        for (const auto &[name, value] : placeholders) {
            if (QStringView(command).mid(i).startsWith(name)) {
                expanded += shellQuoted(*value);
                i += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            expanded += command[i++];
    }
    return expanded;
}

QString ExecCommand::run(const QString &command)
{
    // What we wrote so far comes before what the command writes.
    std::fflush(nullptr);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForStarted(-1))
        return tr("/bin/sh could not be started: %1").arg(process.errorString());
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return tr("it was ended by a signal");
    if (process.exitCode() != 0)
        return tr("it exited with status %1").arg(process.exitCode());
    return {};
}

} // namespace velmora
