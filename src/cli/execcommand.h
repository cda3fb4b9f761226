#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QString>

namespace velmora {

// The --exec command run after each finished issue.
//
// The values never become shell text. They go to /bin/sh in environment variables
// (VELMORA_FOLDER, VELMORA_CBZ, VELMORA_PDF, VELMORA_EPUB, VELMORA_TITLE), and each
// placeholder of the command becomes a reference to its variable written for the quoting
// it stands in, so the shell expands it to exactly the value, as one word, and parses
// nothing of it: {} bare becomes "$VELMORA_FOLDER", inside "..." ${VELMORA_FOLDER},
// inside '...' '"$VELMORA_FOLDER"' (the quote closed and opened again).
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

    // How a run of the command ended.
    struct Outcome
    {
        enum class Kind { Succeeded, Failed, Stopped };
        Kind kind = Kind::Succeeded;
        QString reason; // why it failed; empty otherwise

        bool succeeded() const { return kind == Kind::Succeeded; }
        bool stopped() const { return kind == Kind::Stopped; }
    };

    // The values for an issue in `saveDir` whose books are `books` (their paths).
    static Values forIssue(const std::string &saveDir, const std::vector<std::string> &books,
                           const QString &title);

    // `command` with every {}, {cbz}, {pdf}, {epub} and {title} replaced, in one pass, by
    // a reference to its variable written for the shell quoting at that place. The
    // quoting is followed as /bin/sh reads it: '...', "...", backslash escapes, $( ) and
    // `...` (each quoting anew inside) and # comments. An escaped brace (\{} outside
    // quotes) is no placeholder.
    static QString expand(const QString &command);

    // The environment the command runs in: this process's, with the variables that hold
    // `values`.
    static QProcessEnvironment environment(const Values &values);

    // Runs `command` (expanded) through /bin/sh -c with `values` in its environment, its
    // output going to ours, in a process group of its own, and waits for it. When `stop`
    // becomes true meanwhile the group is sent SIGTERM, SIGKILL after a short grace, and
    // the outcome is Stopped within about a second.
    static Outcome run(const QString &command, const Values &values,
                       const std::atomic_bool *stop = nullptr);

    // `text` as one word for /bin/sh: in single quotes, each ' written '\''.
    static QString shellQuoted(const QString &text);
};

} // namespace velmora
