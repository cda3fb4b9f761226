#include "cli/commandline.h"

#include <cstdio>

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "cli/browsercookieoption.h"
#include "cli/cacertificatefile.h"
#include "cli/configfile.h"
#include "cli/cookiefile.h"
#include "cli/shellcompletion.h"
#include "core/siteconfig.h"

namespace velmora {

namespace {

// Page numbers the naming rules can name: four-digit page names.
constexpr int LowestPage = 0;
constexpr int HighestPage = 9999;

// The longest line an --input list may hold, without its line break.
constexpr qint64 MaxInputLineBytes = 64 * 1024;

const char *const Description = QT_TRANSLATE_NOOP(
    "velmora::CommandLine",
    "Downloads magazine issues from the Velmora阅读 reading site and saves every page\n"
    "as one JPEG. Without an address it opens the window. With addresses (reader page\n"
    "addresses such as http://<main host>/magazine/reader_547882.html) it works without\n"
    "a window or display: for each address in order it initialises, downloads the page\n"
    "range with the refill until every page is there or the refill gives up, and then\n"
    "packs the books asked for. Later addresses are still tried when one fails.\n"
    "\n"
    "Pages go to DIR/<issue folder>/0001.jpg ... and the books to DIR/<issue folder>.cbz,\n"
    ".pdf and .epub; DIR is --output or the current directory. The reader page is kept in\n"
    "$XDG_CACHE_HOME/velmora-downloader/<item id>/index.html. Without an address, --cbz,\n"
    "--pdf and --epub make the window pack each issue beside its folder once 组图完毕\n"
    "shows. The same pages always give the same books, byte for byte.");

const char *const Epilogue = QT_TRANSLATE_NOOP(
    "velmora::CommandLine",
    "Progress:\n"
    "  On a terminal one live line per issue shows on stderr: title, status text,\n"
    "  pages fetched (all tiles on disk) and stitched of the range, tiles per second\n"
    "  and the time left at the rate of the last minute. Otherwise one plain line per\n"
    "  stage is written. A page still missing at the end is named with the reason its\n"
    "  last tile or stitch failed. Errors always go to stderr.\n"
    "\n"
    "Exit status:\n"
    "  0    every page of every address is complete (and packed when asked)\n"
    "  1    some page is still missing after the refill gave up (stderr names the\n"
    "       pages and why), or a download, a book, an --exec command or the\n"
    "       --download-archive record failed\n"
    "  2    a usage error: an option, a page range that is empty or reaches past the\n"
    "       issue's pages, a --proxy that is no proxy address, an output directory\n"
    "       that cannot be created\n"
    "  3    an address that could not be read: network, TLS, HTTP status, not a\n"
    "       reader page, or no usable page-layout answer\n"
    "  130  stopped by Ctrl+C (SIGINT) or SIGTERM; finished pages stay, nothing is\n"
    "       left half-written, and running the same command again goes on; a\n"
    "       second signal ends the program at once\n"
    "  With several addresses the highest status of them is returned.\n"
    "\n"
    "Environment:\n"
    "  VELMORA_MAIN_HOST     host[:port] of reader pages and the page-layout query\n"
    "                        (default www.velmora.example)\n"
    "  VELMORA_PICTURE_HOST  host[:port] of the page tiles (default pic.velmora.example)\n"
    "  SSL_CERT_FILE         the CA certificates HTTPS sites are checked with, in place\n"
    "                        of the system's bundle (/etc/ssl/certs/ca-certificates.crt)\n"
    "  SSL_CERT_DIR          the folders of CA certificates, in place of /etc/ssl/certs\n"
    "  XDG_CACHE_HOME        where the reader pages are kept (default ~/.cache)\n"
    "  SOURCE_DATE_EPOCH     the time written into the books (ZIP entries, the EPUB's\n"
    "                        date), in seconds since 1970; without it the first day of\n"
    "                        the issue's month (or year) its title names, else\n"
    "                        1980-01-01\n");

const char *const ConfigEpilogue = QT_TRANSLATE_NOOP(
    "velmora::CommandLine",
    "Configuration file:\n"
    "  $XDG_CONFIG_HOME/velmora-downloader/config (else ~/.config/velmora-downloader/\n"
    "  config) is read before the command line, whose options win; --config-location\n"
    "  reads another file, --ignore-config none. One option a line as on the command\n"
    "  line, its value after a blank or =; blank lines and # comments are skipped.\n"
    "  The window takes --cbz, --pdf, --epub, --cookies, --cookies-from-browser,\n"
    "  --ca-certificate and --no-check-certificate from it. For example:\n"
    "    # every issue packed, into one folder, once\n"
    "    --cbz\n"
    "    --output ~/Magazines\n"
    "    --download-archive ~/Magazines/archive.txt\n"
    "    --cookies ~/.config/velmora-downloader/cookies.txt\n"
    "\n"
    "Signed-in issues:\n"
    "  Issues the site keeps for signed-in readers need the browser's session.\n"
    "  --cookies-from-browser firefox (or chromium, chrome, brave, edge, vivaldi; a\n"
    "  profile after a colon: \"chrome:Profile 1\") reads it from the browser's own\n"
    "  store, even while the browser runs: a private copy of the store with its -wal\n"
    "  log, only the cookies of the site's hosts, kept in memory. Chromium's values\n"
    "  are decrypted, those marked v11 with the browser's password from the desktop\n"
    "  keyring; values without it are skipped with a warning. Or export the site's\n"
    "  cookies in the Netscape format (\"# Netscape HTTP Cookie File\", seven\n"
    "  tab-separated fields a line, #HttpOnly_ lines taken) and give the file to\n"
    "  --cookies. An address the site refuses (HTTP 401 or 403) ends with status 3.\n"
    "\n"
    "HTTPS sites:\n"
    "  An https:// address is read over HTTPS throughout: reader page, page-layout\n"
    "  query and tiles. The site's certificate is checked against the system's CA\n"
    "  certificates and those of --ca-certificate; an expired certificate, one for\n"
    "  another host name or from an unknown issuer ends the address with status 3\n"
    "  before any tile is fetched. Through --proxy or the desktop's proxy the\n"
    "  connection goes by CONNECT, so the proxy sees the host, never the pages.\n"
    "\n"
    "After each issue:\n"
    "  --exec 'cp {cbz} /media/reader/' runs once an issue is complete (and packed when\n"
    "  asked), through /bin/sh -c; {} is the issue folder, {cbz}, {pdf}, {epub} the\n"
    "  books and {title} the title. Each is its value, as one word, bare or inside\n"
    "  '...' or \"...\": the shell never reads it as commands. Scripts find the values\n"
    "  in VELMORA_FOLDER, VELMORA_CBZ, VELMORA_PDF, VELMORA_EPUB and VELMORA_TITLE. Its\n"
    "  output goes to ours; a failure is reported, makes the status 1, and the queue\n"
    "  goes on; Ctrl+C ends it and the program.\n");

// The words QCommandLineParser itself writes into the help and its errors; translated
// with ours, so a Chinese command line has no English headings.
[[maybe_unused]] const char *const ParserTexts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Usage: %1"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Arguments:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Missing value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unexpected value after '%1'."),
};

} // namespace

CommandLine::CommandLine()
    : m_first(QStringLiteral("first"),
              tr("First page of the range (see --last)."), QStringLiteral("N"))
    , m_last(QStringLiteral("last"),
             tr("Last page of the range. Without --first and --last the range is "
                "the whole issue: pages 1 to N-1 for 共N页, and page 0 and page N "
                "when the site serves them (one request each finds out)."),
             QStringLiteral("N"))
    , m_proxy(QStringLiteral("proxy"),
              tr("Send every request (reader page, layout query, tiles) through the "
                 "HTTP proxy URL, http://[user:password@]host:port; the "
                 "credentials go to the proxy only."),
              QStringLiteral("URL"))
    , m_systemProxy(QStringLiteral("system-proxy"),
                    tr("Fetch the tiles through the desktop's proxy (the window's "
                       "使用IE代理 box)."))
    , m_archive(QStringLiteral("download-archive"),
                tr("Skip, without a request, every address whose item id is listed "
                   "in FILE; append the item id and title of each issue that ends "
                   "complete (and packed when asked). Created when missing."),
                QStringLiteral("FILE"))
    , m_errorFile(QStringLiteral("error-file"),
                  tr("Append every address that did not end complete to FILE, after "
                     "a # line with its exit status and reason, so FILE can be given "
                     "to --input later."),
                  QStringLiteral("FILE"))
    , m_simulate(QStringLiteral("simulate"),
                 tr("Initialise each address and print what a run would do (title, "
                    "pages, tiles per page, folder, books) without fetching a tile "
                    "or making the issue folder."))
    , m_writeInfo(QStringLiteral("write-info"),
                  tr("Write <issue folder>/info.json once the issue is complete: "
                     "title, address, ids, the series and number the title names, "
                     "pages, and per page and per book its size and SHA-256."))
    , m_cbz(QStringLiteral("cbz"),
            tr("Pack each complete issue into <issue folder>.cbz (pages stored "
                           "in order, ComicInfo.xml)."))
    , m_pdf(QStringLiteral("pdf"),
            tr("Pack each complete issue into <issue folder>.pdf (one page per "
                           "image, JPEGs embedded unchanged)."))
    , m_epub(QStringLiteral("epub"),
             tr("Pack each complete issue into <issue folder>.epub (EPUB 3 fixed "
                "layout for e-readers, one page per image, JPEGs stored unchanged)."))
    , m_output(QStringList() << QStringLiteral("o") << QStringLiteral("output"),
               tr("Write the issue folders and the books into DIR "
                  "(default: the current directory; created when missing)."),
               QStringLiteral("DIR"))
    , m_input(QStringList() << QStringLiteral("i") << QStringLiteral("input"),
              tr("Read more addresses from FILE, one a line, after those given as "
                             "arguments; blank lines and lines starting with # are skipped. "
                             "- reads standard input."),
              QStringLiteral("FILE"))
    , m_quiet(QStringList() << QStringLiteral("q") << QStringLiteral("quiet"),
              tr("Print nothing but errors."))
    , m_verbose(QStringList() << QStringLiteral("v") << QStringLiteral("verbose"),
                tr("After each issue, also print where its time went: initialise, "
                   "probes, download, assembly, refill."))
    // For the test suite only, hidden from --help: the fixed pauses (1000 ms after each
    // tile request, 2000 ms before each automatic press, ...) shrink to almost nothing.
    , m_testPauses(QStringLiteral("test-pauses"))
    , m_help(QStringList() << QStringLiteral("h") << QStringLiteral("help"),
             tr("Show this help and exit."))
    , m_version(QStringLiteral("version"), tr("Show the version and exit."))
    // Hidden: the build makes the bash and zsh completion scripts with it.
    , m_completion(QStringLiteral("completion"), QString(), QStringLiteral("SHELL"))
    , m_cookies(QStringLiteral("cookies"),
                tr("Send the cookies of the Netscape cookie FILE (as browser export "
                   "add-ons write it) with the reader page, the layout query and every "
                   "tile, each by its domain, path, secure flag and expiry; FILE is read, "
                   "never written. For issues kept for signed-in readers."),
                QStringLiteral("FILE"))
    , m_cookiesFromBrowser(QStringLiteral("cookies-from-browser"),
                           tr("Send the site's cookies from the store of BROWSER (firefox, "
                              "chromium, chrome, brave, edge, vivaldi), its default profile or "
                              "PROFILE (a name or a folder), as --cookies does. A private copy of "
                              "the store is read; the browser's files are never written and the "
                              "cookies stay in memory."),
                           QStringLiteral("BROWSER[:PROFILE]"))
    , m_exec(QStringLiteral("exec"),
             tr("Run COMMAND with /bin/sh after each issue that ends complete (and packed "
                "when asked): {} is the issue folder, {cbz}, {pdf}, {epub} the books, "
                "{title} the title, each its value as one word however it is quoted. A failure "
                "makes the status 1."),
             QStringLiteral("COMMAND"))
    , m_breakOnExisting(QStringLiteral("break-on-existing"),
                        tr("With --download-archive, stop the queue at the first address "
                           "already in the archive (for lists with the newest issue first)."))
    , m_configLocation(QStringLiteral("config-location"),
                       tr("Read the options of FILE instead of the configuration file "
                          "(see below)."),
                       QStringLiteral("FILE"))
    , m_ignoreConfig(QStringLiteral("ignore-config"), tr("Read no configuration file."))
    , m_caCertificate(QStringLiteral("ca-certificate"),
                      tr("Trust the CA certificates of the PEM FILE too, besides the "
                         "system's, when checking HTTPS sites (reader page, layout query, "
                         "tiles): for a site whose certificate comes from your own CA."),
                      QStringLiteral("FILE"))
    , m_noCheckCertificate(QStringLiteral("no-check-certificate"),
                           tr("Do not check the certificates of HTTPS sites (a warning says "
                              "so on every run). Anyone between here and the site can then "
                              "read and change what is fetched."))
{
    m_testPauses.setFlags(QCommandLineOption::HiddenFromHelp);
    m_completion.setFlags(QCommandLineOption::HiddenFromHelp);
    m_parser.setApplicationDescription(tr(Description));
    m_listed = {m_first, m_last, m_proxy, m_systemProxy, m_cbz, m_pdf, m_epub, m_writeInfo,
                m_output, m_input, m_archive, m_errorFile, m_simulate, m_quiet,
                m_verbose, m_testPauses, m_help, m_version, m_completion};
    // Sign-in, settings and what follows an issue.
    m_listed += {m_cookies, m_cookiesFromBrowser, m_exec, m_breakOnExisting, m_configLocation, m_ignoreConfig};
    // HTTPS sites.
    m_listed += {m_caCertificate, m_noCheckCertificate};
    m_parser.addOptions(m_listed);
    m_parser.addPositionalArgument(QStringLiteral("URL"),
                                   tr("Reader page address of an issue."),
                                   QStringLiteral("[URL...]"));
}

CommandLine::Mode CommandLine::parse(const QStringList &givenArguments)
{
    if (!m_parser.parse(givenArguments)) {
        m_error = m_parser.errorText();
        return Mode::Error;
    }
    if (m_parser.isSet(m_help))
        return Mode::Help;
    if (m_parser.isSet(m_version))
        return Mode::Version;
    if (m_parser.isSet(m_completion)) {
        if (isCompletionShell(m_parser.value(m_completion)))
            return Mode::Completion;
        m_error = tr("--completion: '%1' is not bash or zsh").arg(m_parser.value(m_completion));
        return Mode::Error;
    }
    QStringList arguments = givenArguments;
    if (!withConfigFile(arguments))
        return Mode::Error;
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return Mode::Error;
    }
    if (!signInAndFollowUpOptions() || !certificateOptions())
        return Mode::Error;

    m_options.addresses = m_parser.positionalArguments();
    m_options.systemProxy = m_parser.isSet(m_systemProxy);
    m_options.archiveFile = m_parser.value(m_archive);
    m_options.errorFile = m_parser.value(m_errorFile);
    m_options.simulate = m_parser.isSet(m_simulate);
    m_options.writeInfo = m_parser.isSet(m_writeInfo);
    if (!proxyOption())
        return Mode::Error;
    m_options.books.cbz = m_parser.isSet(m_cbz);
    m_options.books.pdf = m_parser.isSet(m_pdf);
    m_options.books.epub = m_parser.isSet(m_epub);
    m_options.quiet = m_parser.isSet(m_quiet);
    m_options.verbose = m_parser.isSet(m_verbose);
    m_options.testPauses = m_parser.isSet(m_testPauses);
    m_options.outputDir = m_parser.isSet(m_output) ? m_parser.value(m_output) : QDir::currentPath();
    if (m_options.outputDir.isEmpty()) {
        m_error = tr("--output needs a directory");
        return Mode::Error;
    }
    if (!pageOption(m_first, m_options.first) || !pageOption(m_last, m_options.last))
        return Mode::Error;
    if (m_options.first && m_options.last && *m_options.first > *m_options.last) {
        m_error = tr("--first %1 lies after --last %2: the range is empty")
                      .arg(QString::number(*m_options.first), QString::number(*m_options.last));
        return Mode::Error;
    }

    const bool hasInput = m_parser.isSet(m_input);
    for (const QString &file : m_parser.values(m_input)) {
        if (!readInputFile(file))
            return Mode::Error;
    }

    if (m_options.addresses.isEmpty()) {
        if (hasInput) {
            m_error = tr("no address to download: %1 holds none")
                          .arg(m_parser.values(m_input).join(QStringLiteral(", ")));
            return Mode::Error;
        }
        // The window has boxes for everything else; only packing goes beyond it.
        // What the configuration file says for runs without a window is left for them.
        for (const QCommandLineOption *option :
             {&m_first, &m_last, &m_proxy, &m_systemProxy, &m_output, &m_quiet, &m_verbose,
              &m_archive, &m_errorFile, &m_simulate, &m_writeInfo, &m_exec, &m_breakOnExisting}) {
            if (m_givenHere.contains(option->names().constLast())) {
                m_error = tr("--%1 needs an address to download; without one the "
                             "window opens, where only --cbz, --pdf, --epub, --cookies, "
                             "--cookies-from-browser, --ca-certificate and --no-check-certificate apply")
                              .arg(option->names().constLast());
                return Mode::Error;
            }
        }
        if (!browserCookiesOption())
            return Mode::Error;
        return Mode::Window;
    }
    if (!browserCookiesOption())
        return Mode::Error;
    return Mode::Headless;
}

bool CommandLine::pageOption(const QCommandLineOption &option, std::optional<int> &value)
{
    if (!m_parser.isSet(option))
        return true;
    const QString text = m_parser.value(option);
    bool ok = false;
    const int page = text.trimmed().toInt(&ok);
    if (!ok || page < LowestPage || page > HighestPage) {
        m_error = tr("--%1: '%2' is not a page number (%3 to %4)")
                      .arg(option.names().constLast(), text, QString::number(LowestPage),
                           QString::number(HighestPage));
        return false;
    }
    value = page;
    return true;
}

bool CommandLine::proxyOption()
{
    if (!m_parser.isSet(m_proxy))
        return true;
    const QString text = m_parser.value(m_proxy).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const bool isProxy = url.isValid() && url.scheme() == QStringLiteral("http")
                         && !url.host().isEmpty() && url.port() > 0
                         && (url.path().isEmpty() || url.path() == QStringLiteral("/"))
                         && !url.hasQuery() && !url.hasFragment();
    if (!isProxy) {
        m_error = tr("--proxy: '%1' is not a proxy address "
                     "(http://[user:password@]host:port)")
                      .arg(m_parser.value(m_proxy));
        return false;
    }
    m_options.proxyUrl = url.toString(QUrl::RemovePath | QUrl::FullyEncoded);
    return true;
}

bool CommandLine::withConfigFile(QStringList &arguments)
{
    for (const QCommandLineOption &option : std::as_const(m_listed)) {
        if (m_parser.isSet(option))
            m_givenHere << option.names().constLast();
    }
    if (m_parser.isSet(m_ignoreConfig))
        return true;
    const bool elsewhere = m_parser.isSet(m_configLocation);
    const QString path = elsewhere ? m_parser.value(m_configLocation) : ConfigFile::defaultPath();
    // Everything but what picks the file or makes the program only print something.
    QList<QCommandLineOption> allowed;
    for (const QCommandLineOption &option : std::as_const(m_listed)) {
        const QString name = option.names().constLast();
        if (name != m_help.names().constLast() && name != m_version.names().constLast()
            && name != m_completion.names().constLast() && name != m_configLocation.names().constLast()
            && name != m_ignoreConfig.names().constLast())
            allowed << option;
    }
    QStringList fromFile;
    if (!ConfigFile::read(path, allowed, elsewhere, fromFile, m_error))
        return false;
    arguments = arguments.mid(0, 1) + fromFile + arguments.mid(1);
    return true;
}

bool CommandLine::signInAndFollowUpOptions()
{
    if (m_parser.isSet(m_cookies)) {
        m_options.cookieFile = m_parser.value(m_cookies);
        const QString problem = CookieFile::check(m_options.cookieFile);
        if (!problem.isEmpty()) {
            m_error = problem;
            return false;
        }
        const QString warning = CookieFile::exposureWarning(m_options.cookieFile);
        if (!warning.isEmpty())
            m_warnings << warning;
    }
    if (m_parser.isSet(m_exec)) {
        m_options.execCommand = m_parser.value(m_exec);
        if (m_options.execCommand.trimmed().isEmpty()) {
            m_error = tr("--exec needs a command");
            return false;
        }
    }
    m_options.breakOnExisting = m_parser.isSet(m_breakOnExisting);
    if (m_options.breakOnExisting && !m_parser.isSet(m_archive)) {
        m_error = tr("--break-on-existing needs --download-archive");
        return false;
    }
    return true;
}

bool CommandLine::browserCookiesOption()
{
    if (!m_parser.isSet(m_cookiesFromBrowser))
        return true;
    m_options.cookiesFromBrowser = m_parser.value(m_cookiesFromBrowser);
    const SiteConfig site = SiteConfig::fromEnvironment();
    QStringList hosts{QString::fromStdString(site.mainHost), QString::fromStdString(site.pictureHost)};
    for (const QString &address : std::as_const(m_options.addresses)) {
        const QString host = QUrl(address).host();
        if (!host.isEmpty() && !hosts.contains(host))
            hosts << host;
    }
    return BrowserCookieOption::read(m_options.cookiesFromBrowser, hosts, m_options.browserCookies, m_error,
                                     m_warnings);
}

bool CommandLine::certificateOptions()
{
    m_options.checkCertificates = !m_parser.isSet(m_noCheckCertificate);
    if (!m_options.checkCertificates)
        m_warnings << CaCertificateFile::noCheckWarning();
    if (m_parser.isSet(m_caCertificate)) {
        m_options.caCertificate = m_parser.value(m_caCertificate);
        const QString problem = CaCertificateFile::check(m_options.caCertificate);
        if (!problem.isEmpty()) {
            m_error = problem;
            return false;
        }
    }
    return true;
}

bool CommandLine::readInputFile(const QString &file)
{
    QFile in(file);
    // Standard input by its descriptor: read through a FILE*, a line would end at its
    // first zero byte.
    const bool opened = file == QStringLiteral("-")
                            ? in.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
                            : in.open(QIODevice::ReadOnly);
    if (!opened) {
        m_error = tr("cannot read the address list \"%1\": %2").arg(file, in.errorString());
        return false;
    }
    // Read a bounded line at a time: a list that never ends a line (a device, a stuck
    // pipe) is refused at its first 64 KiB instead of filling memory.
    for (int number = 1;; ++number) {
        QByteArray line = in.readLine(MaxInputLineBytes + 2);
        if (line.isEmpty())
            break;
        const bool ended = line.endsWith('\n');
        if (ended)
            line.chop(1);
        if (line.endsWith('\r')) {
            line.chop(1);
            // A line of the longest length ended by CR LF leaves its LF for the next read.
            char next = 0;
            if (!ended && in.peek(&next, 1) == 1 && next == '\n')
                in.getChar(&next);
        }
        if (line.size() > MaxInputLineBytes) {
            m_error = tr("the address list \"%1\" has a line longer than 64 KiB (line %2): "
                          "it holds one address a line")
                          .arg(file, QString::number(number));
            return false;
        }
        const QString address = QString::fromUtf8(line).trimmed();
        if (address.isEmpty() || address.startsWith(QLatin1Char('#')))
            continue;
        m_options.addresses << address;
    }
    return true;
}

QString CommandLine::helpText() const
{
    return m_parser.helpText() + QLatin1Char('\n') + tr(Epilogue) + QLatin1Char('\n') + tr(ConfigEpilogue);
}

QString CommandLine::completionText() const
{
    return shellCompletion(m_parser.value(m_completion), m_listed);
}

QString CommandLine::versionText()
{
    return QStringLiteral("velmora-downloader %1\n").arg(QStringLiteral(VELMORA_VERSION));
}

} // namespace velmora
