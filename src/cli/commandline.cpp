#include "cli/commandline.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "cli/shellcompletion.h"

namespace velmora {

namespace {

// Page numbers the naming rules can name: four-digit page names.
constexpr int LowestPage = 0;
constexpr int HighestPage = 9999;

const char *const Description =
    "Downloads magazine issues from the Velmora阅读 reading site and saves every page\n"
    "as one JPEG. Without an address it opens the window. With addresses (reader page\n"
    "addresses such as http://<main host>/magazine/reader_547882.html) it works without\n"
    "a window or display: for each address in order it initialises, downloads the page\n"
    "range with the refill until every page is there or the refill gives up, and then\n"
    "packs the books asked for. Later addresses are still tried when one fails.\n"
    "\n"
    "Pages go to DIR/<issue folder>/0001.jpg ..., the reader page to DIR/index.html and\n"
    "the books to DIR/<issue folder>.cbz and .pdf; DIR is --output or the current\n"
    "directory. Without an address, --cbz and --pdf make the window pack each issue\n"
    "beside its folder once 组图完毕 shows.";

const char *const Epilogue =
    "\n"
    "Progress:\n"
    "  On a terminal one live line per issue shows on stderr: title, status text,\n"
    "  pages done of the range, tiles fetched, tiles per second and the time left.\n"
    "  Otherwise one plain line per stage is written. Errors always go to stderr.\n"
    "\n"
    "Exit status:\n"
    "  0    every page of every address is complete (and packed when asked)\n"
    "  1    some page is still missing after the refill gave up (stderr names the\n"
    "       pages), or a download or a book failed\n"
    "  2    a usage error, an empty page range, an output directory that cannot be\n"
    "       created, or an address that could not be initialised\n"
    "  130  stopped by Ctrl+C (SIGINT) or SIGTERM; finished pages stay, nothing is\n"
    "       left half-written, and running the same command again goes on; a\n"
    "       second signal ends the program at once\n"
    "  With several addresses the highest status of them is returned.\n"
    "\n"
    "Environment:\n"
    "  VELMORA_MAIN_HOST     host[:port] of reader pages and the page-layout query\n"
    "                        (default www.velmora.example)\n"
    "  VELMORA_PICTURE_HOST  host[:port] of the page tiles (default pic.velmora.example)\n";

} // namespace

CommandLine::CommandLine()
    : m_first(QStringLiteral("first"),
              QStringLiteral("First page of the range (default 1)."), QStringLiteral("N"))
    , m_last(QStringLiteral("last"),
             QStringLiteral("Last page of the range (default: the issue's page count - 1, "
                            "as the window after 初始化)."),
             QStringLiteral("N"))
    , m_proxy(QStringLiteral("proxy"),
              QStringLiteral("Fetch the tiles through the system proxy (the window's 使用IE代理 box)."))
    , m_cbz(QStringLiteral("cbz"),
            QStringLiteral("Pack each complete issue into <issue folder>.cbz (pages stored "
                           "in order, ComicInfo.xml)."))
    , m_pdf(QStringLiteral("pdf"),
            QStringLiteral("Pack each complete issue into <issue folder>.pdf (one page per "
                           "image, JPEGs embedded unchanged)."))
    , m_output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
               QStringLiteral("Write index.html, the issue folders and the books into DIR "
                              "(default: the current directory; created when missing)."),
               QStringLiteral("DIR"))
    , m_input(QStringList{QStringLiteral("i"), QStringLiteral("input")},
              QStringLiteral("Read more addresses from FILE, one a line, after those given as "
                             "arguments; blank lines and lines starting with # are skipped. "
                             "- reads standard input."),
              QStringLiteral("FILE"))
    , m_quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
              QStringLiteral("Print nothing but errors."))
    // For the test suite only, hidden from --help: the fixed pauses (1000 ms after each
    // tile request, 2000 ms before each automatic press, ...) shrink to almost nothing.
    , m_testPauses(QStringLiteral("test-pauses"))
    , m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Show this help and exit."))
    , m_version(QStringLiteral("version"), QStringLiteral("Show the version and exit."))
    // Hidden: the build makes the bash and zsh completion scripts with it.
    , m_completion(QStringLiteral("completion"), QString(), QStringLiteral("SHELL"))
{
    m_testPauses.setFlags(QCommandLineOption::HiddenFromHelp);
    m_completion.setFlags(QCommandLineOption::HiddenFromHelp);
    m_parser.setApplicationDescription(QString::fromUtf8(Description));
    m_listed = {m_first, m_last, m_proxy, m_cbz, m_pdf, m_output, m_input, m_quiet,
                m_testPauses, m_help, m_version, m_completion};
    m_parser.addOptions(m_listed);
    m_parser.addPositionalArgument(QStringLiteral("URL"),
                                   QStringLiteral("Reader page address of an issue."),
                                   QStringLiteral("[URL...]"));
}

CommandLine::Mode CommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments)) {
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
        m_error = QStringLiteral("--completion: '%1' is not bash or zsh").arg(m_parser.value(m_completion));
        return Mode::Error;
    }

    m_options.addresses = m_parser.positionalArguments();
    m_options.proxy = m_parser.isSet(m_proxy);
    m_options.books.cbz = m_parser.isSet(m_cbz);
    m_options.books.pdf = m_parser.isSet(m_pdf);
    m_options.quiet = m_parser.isSet(m_quiet);
    m_options.testPauses = m_parser.isSet(m_testPauses);
    m_options.outputDir = m_parser.isSet(m_output) ? m_parser.value(m_output) : QDir::currentPath();
    if (m_options.outputDir.isEmpty()) {
        m_error = QStringLiteral("--output needs a directory");
        return Mode::Error;
    }
    if (!pageOption(m_first, m_options.first) || !pageOption(m_last, m_options.last))
        return Mode::Error;
    if (m_options.first && m_options.last && *m_options.first > *m_options.last) {
        m_error = QStringLiteral("--first %1 lies after --last %2: the range is empty")
                      .arg(*m_options.first)
                      .arg(*m_options.last);
        return Mode::Error;
    }

    const bool hasInput = m_parser.isSet(m_input);
    for (const QString &file : m_parser.values(m_input)) {
        if (!readInputFile(file))
            return Mode::Error;
    }

    if (m_options.addresses.isEmpty()) {
        if (hasInput) {
            m_error = QStringLiteral("no address to download: %1 holds none")
                          .arg(m_parser.values(m_input).join(QStringLiteral(", ")));
            return Mode::Error;
        }
        // The window has boxes for everything else; only packing goes beyond it.
        for (const QCommandLineOption *option : {&m_first, &m_last, &m_proxy, &m_output, &m_quiet}) {
            if (m_parser.isSet(*option)) {
                m_error = QStringLiteral("--%1 needs an address to download; without one the "
                                         "window opens, where only --cbz and --pdf apply")
                              .arg(option->names().constLast());
                return Mode::Error;
            }
        }
        return Mode::Window;
    }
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
        m_error = QStringLiteral("--%1: '%2' is not a page number (%3 to %4)")
                      .arg(option.names().constLast(), text)
                      .arg(LowestPage)
                      .arg(HighestPage);
        return false;
    }
    value = page;
    return true;
}

bool CommandLine::readInputFile(const QString &file)
{
    QFile in(file);
    const bool opened = file == QStringLiteral("-") ? in.open(stdin, QIODevice::ReadOnly)
                                                    : in.open(QIODevice::ReadOnly);
    if (!opened) {
        m_error = QStringLiteral("cannot read the address list \"%1\": %2").arg(file, in.errorString());
        return false;
    }
    QTextStream text(&in);
    QString line;
    while (text.readLineInto(&line)) {
        const QString address = line.trimmed();
        if (address.isEmpty() || address.startsWith(QLatin1Char('#')))
            continue;
        m_options.addresses << address;
    }
    return true;
}

QString CommandLine::helpText() const
{
    return m_parser.helpText() + QString::fromUtf8(Epilogue);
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
