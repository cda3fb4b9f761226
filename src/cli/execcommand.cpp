#include "cli/execcommand.h"

#include <cstdio>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

namespace velmora {

namespace {

// How often a run that can be stopped looks at its flag, and how long the command's
// group has after SIGTERM before SIGKILL: together well under a second.
constexpr int StopPollMs = 50;
constexpr int TermGraceMs = 500;

struct Placeholder
{
    QLatin1StringView name;
    QLatin1StringView variable;
    QString ExecCommand::Values::*value;
};

const Placeholder placeholders[] = {
    {QLatin1StringView("{}"), QLatin1StringView("VELMORA_FOLDER"), &ExecCommand::Values::folder},
    {QLatin1StringView("{cbz}"), QLatin1StringView("VELMORA_CBZ"), &ExecCommand::Values::cbz},
    {QLatin1StringView("{pdf}"), QLatin1StringView("VELMORA_PDF"), &ExecCommand::Values::pdf},
    {QLatin1StringView("{epub}"), QLatin1StringView("VELMORA_EPUB"), &ExecCommand::Values::epub},
    {QLatin1StringView("{title}"), QLatin1StringView("VELMORA_TITLE"), &ExecCommand::Values::title},
};

// The placeholder that starts at `at` in `command`, or null.
const Placeholder *placeholderAt(const QString &command, qsizetype at)
{
    for (const Placeholder &placeholder : placeholders) {
        if (QStringView(command).mid(at).startsWith(placeholder.name))
            return &placeholder;
    }
    return nullptr;
}

// What the shell is reading at a place of the command: plain words (the command itself,
// or the inside of $( )), the inside of `...`, of "..." or of '...'.
enum class Quoting { Plain, Backtick, Double, Single };

struct Frame
{
    Quoting quoting;
    int parens = 0; // ( ) opened in this frame, so that only the ) of $( ) ends it
};

// Whether a # at `at` starts a comment: it begins a word.
bool startsWord(const QString &command, qsizetype at)
{
    if (at == 0)
        return true;
    const QChar before = command[at - 1];
    return before.isSpace() || QStringView(u";&|()<>").contains(before);
}

} // namespace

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

QString ExecCommand::expand(const QString &command)
{
    std::vector<Frame> frames{{Quoting::Plain}};
    QString out;
    const qsizetype size = command.size();
    for (qsizetype i = 0; i < size;) {
        Frame &frame = frames.back();
        const QChar c = command[i];
        const QChar next = i + 1 < size ? command[i + 1] : QChar();
        if (frame.quoting == Quoting::Single) {
            if (const Placeholder *p = placeholderAt(command, i)) {
                // Out of the quotes, the value as one word, into them again.
                out += QStringLiteral("'\"$") + p->variable + QStringLiteral("\"'");
                i += p->name.size();
                continue;
            }
            if (c == QLatin1Char('\''))
                frames.pop_back();
            out += c;
            ++i;
            continue;
        }
        if (const Placeholder *p = placeholderAt(command, i)) {
            if (frame.quoting == Quoting::Double)
                out += QStringLiteral("${") + p->variable + QLatin1Char('}');
            else
                out += QStringLiteral("\"$") + p->variable + QLatin1Char('"');
            i += p->name.size();
            continue;
        }
        if (frame.quoting == Quoting::Double) {
            if (c == QLatin1Char('\\')) {
                if (QStringView(u"$`\"\\\n").contains(next) && !next.isNull()) {
                    out += c;
                    out += next;
                    i += 2;
                } else {
                    // A backslash that stands for itself, written so that it cannot
                    // escape the $ of a reference that may follow it.
                    out += QStringLiteral("\\\\");
                    ++i;
                }
                continue;
            }
            if (c == QLatin1Char('"'))
                frames.pop_back();
            else if (c == QLatin1Char('$') && next == QLatin1Char('(')) {
                out += QStringLiteral("$(");
                i += 2;
                frames.push_back({Quoting::Plain});
                continue;
            } else if (c == QLatin1Char('`'))
                frames.push_back({Quoting::Backtick});
            out += c;
            ++i;
            continue;
        }
        // Plain words, or the inside of `...`.
        if (c == QLatin1Char('\\')) {
            out += c;
            if (!next.isNull())
                out += next;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('#') && startsWord(command, i)) {
            const qsizetype end = command.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? size : end;
            out += QStringView(command).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('$') && next == QLatin1Char('(')) {
            out += QStringLiteral("$(");
            i += 2;
            frames.push_back({Quoting::Plain});
            continue;
        }
        if (c == QLatin1Char('\''))
            frames.push_back({Quoting::Single});
        else if (c == QLatin1Char('"'))
            frames.push_back({Quoting::Double});
        else if (c == QLatin1Char('`')) {
            if (frame.quoting == Quoting::Backtick)
                frames.pop_back();
            else
                frames.push_back({Quoting::Backtick});
        } else if (frame.quoting == Quoting::Plain && c == QLatin1Char('('))
            ++frame.parens;
        else if (frame.quoting == Quoting::Plain && c == QLatin1Char(')')) {
            if (frame.parens > 0)
                --frame.parens;
            else if (frames.size() > 1)
                frames.pop_back(); // the end of $( )
        }
        out += c;
        ++i;
    }
    return out;
}

QProcessEnvironment ExecCommand::environment(const Values &values)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const Placeholder &placeholder : placeholders)
        environment.insert(placeholder.variable, values.*placeholder.value);
    return environment;
}

ExecCommand::Outcome ExecCommand::run(const QString &command, const Values &values,
                                      const std::atomic_bool *stop)
{
    // What we wrote so far comes before what the command writes.
    std::fflush(nullptr);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProcessEnvironment(environment(values));
    // A group of its own, so a stop ends whatever the command started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), expand(command)});
    if (!process.waitForStarted(-1))
        return {Outcome::Kind::Failed, tr("/bin/sh could not be started: %1").arg(process.errorString())};
    const qint64 group = process.processId();
    while (!process.waitForFinished(stop ? StopPollMs : -1) && process.state() != QProcess::NotRunning) {
        if (!stop || !stop->load())
            continue;
        ::kill(static_cast<pid_t>(-group), SIGTERM);
        process.waitForFinished(TermGraceMs);
        // Whatever of the group outlived the grace (or ignores SIGTERM).
        ::kill(static_cast<pid_t>(-group), SIGKILL);
        process.waitForFinished(-1);
        return {Outcome::Kind::Stopped, {}};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {Outcome::Kind::Failed, tr("it was ended by a signal")};
    if (process.exitCode() != 0)
        return {Outcome::Kind::Failed, tr("it exited with status %1").arg(process.exitCode())};
    return {};
}

} // namespace velmora
