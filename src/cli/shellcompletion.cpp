/*
 * Turns the program's command-line options into a bash or zsh completion script. shellCompletion
 * first drops options hidden from help. The chosen builder then writes each option's spellings and
 * picks what its value completes from the value name: DIR completes folders, FILE files, a name
 * starting with BROWSER the known browser names, and any other value nothing. Any shell name but
 * zsh gets the bash script; isCompletionShell tells which names are meant.
 */
#include "cli/shellcompletion.h"

#include <QStringList>

#include "core/browsercookies.h"

namespace velmora {

namespace {

const char *const Program = "velmora-downloader";

// One-letter names take one dash, others two: "o" gives "-o", "output" gives "--output".
QString written(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QList<QCommandLineOption> shown(const QList<QCommandLineOption> &options)
{
    QList<QCommandLineOption> result;
    for (const QCommandLineOption &option : options) {
        if (!(option.flags() & QCommandLineOption::HiddenFromHelp))
            result << option;
    }
    return result;
}

// The first sentence of the help text, the length a completion menu shows.
QString summary(const QCommandLineOption &option)
{
    QString text = option.description().simplified();
    // Cuts only at a dot followed by a blank, so a dot inside a word such as a file extension
    // stays; e.g. "Save here. Made if missing." gives "Save here".
    const qsizetype end = text.indexOf(QStringLiteral(". "));
    if (end >= 0)
        text.truncate(end);
    // A one-sentence description has no ". " and keeps its final dot, which is dropped here.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Whether the option's value is a browser's name (with a profile after a colon).
bool takesBrowser(const QCommandLineOption &option)
{
    return option.valueName().startsWith(QStringLiteral("BROWSER"));
}

QString browserNames()
{
    QStringList names;
    for (const std::string &name : BrowserNames())
        names << QString::fromStdString(name);
    return names.join(QLatin1Char(' '));
}

QString bashScript(const QList<QCommandLineOption> &options)
{
    QStringList words;
    QStringList dirOptions;
    QStringList fileOptions;
    QStringList otherValueOptions;
    QStringList browserOptions;
    // Each option lands in at most one value list, tested in this order, while all its spellings
    // go into the words offered as option names.
    for (const QCommandLineOption &option : options) {
        QStringList names;
        for (const QString &name : option.names())
            names << written(name);
        words << names;
        if (option.valueName() == QStringLiteral("DIR"))
            dirOptions << names;
        else if (option.valueName() == QStringLiteral("FILE"))
            fileOptions << names;
        else if (takesBrowser(option))
            browserOptions << names;
        else if (!option.valueName().isEmpty())
            otherValueOptions << names;
    }
    // The case on the previous word runs first, so after an option that takes a value the script
    // returns with that value's candidates before offering option names.
    QString script = QStringLiteral(
        "# bash completion for %1, made by `%1 --completion bash`.\n"
        "_velmora_downloader()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    COMPREPLY=()\n"
        "    case $prev in\n")
                         .arg(QString::fromLatin1(Program));
    if (!dirOptions.isEmpty())
        script += QStringLiteral("        %1) mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"); return ;;\n")
                      .arg(dirOptions.join(QLatin1Char('|')));
    if (!fileOptions.isEmpty())
        script += QStringLiteral("        %1) mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); return ;;\n")
                      .arg(fileOptions.join(QLatin1Char('|')));
    if (!browserOptions.isEmpty())
        script += QStringLiteral("        %1) mapfile -t COMPREPLY < <(compgen -W '%2' -- \"$cur\"); return ;;\n")
                      .arg(browserOptions.join(QLatin1Char('|')), browserNames());
    // These return with no candidates, so a free value such as a number is not completed as an
    // option name.
    if (!otherValueOptions.isEmpty())
        script += QStringLiteral("        %1) return ;;\n").arg(otherValueOptions.join(QLatin1Char('|')));
    // Option names are offered only for a word starting with '-'; other words get no candidates.
    script += QStringLiteral(
                  "    esac\n"
                  "    if [[ $cur == -* ]]; then\n"
                  "        mapfile -t COMPREPLY < <(compgen -W '%1' -- \"$cur\")\n"
                  "    fi\n"
                  "}\n"
                  "complete -o filenames -F _velmora_downloader %2\n")
                  .arg(words.join(QLatin1Char(' ')), QString::fromLatin1(Program));
    return script;
}

// Text inside a single-quoted zsh word and an _arguments description.
QString zshDescription(QString text)
{
    // The backslash is doubled first; done later, it would double the backslashes added before
    // brackets and colons. A quote becomes '\'', which ends the single-quoted word, adds a literal
    // quote and reopens it.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('['), QStringLiteral("\\["));
    text.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return text;
}

QString zshScript(const QList<QCommandLineOption> &options)
{
    // -s lets one-letter options be stacked, and -S makes -- end the options.
    QString script = QStringLiteral("#compdef %1\n"
                                    "# zsh completion for %1, made by `%1 --completion zsh`.\n"
                                    "_arguments -s -S \\\n")
                         .arg(QString::fromLatin1(Program));
    for (const QCommandLineOption &option : options) {
        QStringList names;
        for (const QString &name : option.names())
            names << written(name);
        const QString value = option.valueName();
        QString action;
        if (value == QStringLiteral("DIR"))
            action = QStringLiteral(":%1:_files -/").arg(value);
        else if (value == QStringLiteral("FILE"))
            action = QStringLiteral(":%1:_files").arg(value);
        else if (takesBrowser(option))
            action = QStringLiteral(":BROWSER:(%1)").arg(browserNames());
        else if (!value.isEmpty())
            action = QStringLiteral(":%1: ").arg(value);
        const QString description = QStringLiteral("[%1]").arg(zshDescription(summary(option)));
        // Several spellings of one option exclude each other: once -o is given, --output is no
        // longer offered.
        const QString exclusion = names.size() > 1
                                      ? QStringLiteral("(%1)").arg(names.join(QLatin1Char(' ')))
                                      : QString();
        for (const QString &name : names) {
            // -o DIR and -oDIR; --output DIR and --output=DIR.
            const QString suffix = value.isEmpty() ? QString()
                                   : name.startsWith(QStringLiteral("--")) ? QStringLiteral("=")
                                                                           : QStringLiteral("+");
            script += QStringLiteral("  '%1%2%3%4%5' \\\n")
                          .arg(exclusion, name, suffix, description, action);
        }
    }
    // The last spec completes each remaining argument as a URL.
    script += QStringLiteral("  '*:URL:_urls'\n");
    return script;
}

} // namespace

bool isCompletionShell(const QString &shell)
{
    return shell == QStringLiteral("bash") || shell == QStringLiteral("zsh");
}

QString shellCompletion(const QString &shell, const QList<QCommandLineOption> &options)
{
    return shell == QStringLiteral("zsh") ? zshScript(shown(options)) : bashScript(shown(options));
}

} // namespace velmora
