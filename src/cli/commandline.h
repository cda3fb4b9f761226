#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "app/issuebooks.h"

namespace velmora {

// What the command line asks for, once parsed.
struct CliOptions
{
    QStringList addresses;     // from the arguments, then from every --input file
    std::optional<int> first;  // --first
    std::optional<int> last;   // --last
    bool systemProxy = false;  // --system-proxy: the 使用IE代理 box
    QString proxyUrl;          // --proxy: every request through this proxy
    QString archiveFile;       // --download-archive
    QString errorFile;         // --error-file
    bool simulate = false;     // --simulate
    bool writeInfo = false;    // --write-info
    BookChoice books;          // --cbz, --pdf, --epub
    QString outputDir;         // --output, or the current directory
    bool quiet = false;
    bool verbose = false;      // --verbose: where each issue's time went
    bool testPauses = false;   // hidden --test-pauses

    // Sign-in, settings and what follows an issue.
    QString cookieFile;        // --cookies: a checked Netscape cookie file
    QString cookiesFromBrowser; // --cookies-from-browser BROWSER[:PROFILE]
    std::vector<std::string> browserCookies; // its cookies of the site's hosts, Netscape lines
    QString caCertificate;     // --ca-certificate: a checked PEM file of CAs to trust too
    bool checkCertificates = true; // false with --no-check-certificate
    QString execCommand;       // --exec
    bool breakOnExisting = false; // --break-on-existing
};

// The exit statuses of the program.
enum ExitStatus {
    ExitComplete = 0,    // every page of every address is there
    ExitIncomplete = 1,  // some page is still missing, or a book or the archive line was not written
    ExitUsage = 2,       // a usage error: option, page range, output folder
    ExitUnreadable = 3,  // an address that could not be read: network, HTTP, not a reader page
    ExitStopped = 130,   // stopped by SIGINT or SIGTERM
};

// The options of velmora-downloader, parsed with QCommandLineParser.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(velmora::CommandLine)

public:
    enum class Mode {
        Window,    // no address: open the window (only --cbz, --pdf, --epub, the cookies and
                   // the certificate options apply)
        Headless,  // addresses to work through without a window
        Help,      // --help
        Version,   // --version
        Completion, // hidden --completion SHELL: print the shell's completion script
        Error,     // a usage error; errorText() says which
    };

    CommandLine();

    // Parses the program's arguments (the first is the program itself). Reads --input
    // files, so it can fail on them too. Needs no application object, but the messages
    // are in the language of the translations in place when the object was made.
    Mode parse(const QStringList &arguments);

    const CliOptions &options() const { return m_options; }
    QString errorText() const { return m_error; }
    // Warnings to show whatever the mode: a cookie file others may read, cookies of a
    // browser that were skipped, certificates not checked.
    QStringList warnings() const { return m_warnings; }
    // The whole --help text: usage, options, exit codes, environment. Needs the
    // application object (for the program's name).
    QString helpText() const;
    static QString versionText();
    // The completion script --completion asked for, made from the options --help lists.
    QString completionText() const;

private:
    bool readInputFile(const QString &file);
    bool pageOption(const QCommandLineOption &option, std::optional<int> &value);
    bool proxyOption();
    // Puts the configuration file's options before those of `arguments`; false with
    // m_error on a bad file. Fills m_givenHere with the options the command line names.
    bool withConfigFile(QStringList &arguments);
    bool signInAndFollowUpOptions();
    // Reads --cookies-from-browser's store for the site's hosts and those of the addresses.
    bool browserCookiesOption();
    bool certificateOptions();

    QCommandLineParser m_parser;
    QCommandLineOption m_first;
    QCommandLineOption m_last;
    QCommandLineOption m_proxy;
    QCommandLineOption m_systemProxy;
    QCommandLineOption m_archive;
    QCommandLineOption m_errorFile;
    QCommandLineOption m_simulate;
    QCommandLineOption m_writeInfo;
    QCommandLineOption m_cbz;
    QCommandLineOption m_pdf;
    QCommandLineOption m_epub;
    QCommandLineOption m_output;
    QCommandLineOption m_input;
    QCommandLineOption m_quiet;
    QCommandLineOption m_verbose;
    QCommandLineOption m_testPauses;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_completion;
    QCommandLineOption m_cookies;
    QCommandLineOption m_cookiesFromBrowser;
    QCommandLineOption m_exec;
    QCommandLineOption m_breakOnExisting;
    QCommandLineOption m_configLocation;
    QCommandLineOption m_ignoreConfig;
    QCommandLineOption m_caCertificate;
    QCommandLineOption m_noCheckCertificate;
    QStringList m_givenHere; // names of the options the command line itself sets
    QStringList m_warnings;
    QList<QCommandLineOption> m_listed; // every option, in --help's order
    CliOptions m_options;
    QString m_error;
};

} // namespace velmora
