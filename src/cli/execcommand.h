#pragma once

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>

namespace velmora {

// The --exec command run after each finished issue.
class ExecCommand
{
    Q_DECLARE_TR_FUNCTIONS(velmora::ExecCommand)

public:
    // What the placeholders stand for.
    struct Values
    {
        QString folder;  // {}
        QString cbz;     // {cbz}, {pdf}, {epub}: the books written, empty when not
        QString pdf;
        QString epub;
        QString title;   // {title}
    };

    // The values for an issue in `saveDir` whose books are `books` (their paths).
    static Values forIssue(const std::string &saveDir, const std::vector<std::string> &books,
                           const QString &title);

    // `command` with every {}, {cbz}, {pdf}, {epub} and {title} replaced by its value
    // quoted for the shell, in one pass: what a value holds is never read as a
    // placeholder or as shell syntax.
    static QString expand(const QString &command, const Values &values);

    // `text` as one word for /bin/sh: in single quotes, each ' written '\''.
    static QString shellQuoted(const QString &text);

    // Runs `command` through /bin/sh -c, its output going to ours, and waits for it.
    // Returns an empty string when it exits with status 0, else why it failed.
    static QString run(const QString &command);
};

} // namespace velmora
