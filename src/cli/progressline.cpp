/*
 * Reports one issue's progress on stderr in the style styleFor picks: Live rewrites a single line
 * in place with a carriage return and an erase to the line's end, Plain prints one line per new
 * stage, and Quiet prints only errors. Callers feed it the name, range, stage text, run stage,
 * each fetched tile and the page counts, and draw() rebuilds the live text from those fields
 * whenever setName, stage, a message or refresh() calls it. error() and note() clear the live line
 * before printing and redraw it after. Once finish() or discard() has run, draw() writes nothing
 * more.
 */
#include "cli/progressline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

#include <QList>

#include "core/terminaltext.h"

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// The rate is taken over the tiles of the last minute: it follows changes without
// jumping with every pause of the site.
constexpr auto RateWindow = std::chrono::seconds(60);

// Width of the terminal behind stderr; 80 when stderr is no terminal or reports zero columns.
int terminalColumns()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Code points in these ranges count as two columns; all others, combining marks included, count as
// one.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E)
           || (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF)
           || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF)
           || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
           || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
           || (c >= 0x20000 && c <= 0x3FFFD);
}

// `value` (0 to 59) with two digits.
QString twoDigits(long long value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// m:ss below an hour, h:mm:ss from then on: 75 gives 1:15 and 3725 gives 1:02:05.
QString duration(long long seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3").arg(QString::number(seconds / 3600), twoDigits(seconds / 60 % 60),
                                              twoDigits(seconds % 60));
    return QStringLiteral("%1:%2").arg(QString::number(seconds / 60), twoDigits(seconds % 60));
}

} // namespace

void writeStderr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString terminalSafe(const QString &text)
{
    return QString::fromStdString(EscapeForTerminal(text.toStdString()));
}

ProgressLine::Style ProgressLine::styleFor(bool quiet)
{
    if (quiet)
        return Style::Quiet;
    const char *term = std::getenv("TERM");
    if (::isatty(STDERR_FILENO) && !(term && std::strcmp(term, "dumb") == 0))
        return Style::Live;
    return Style::Plain;
}

ProgressLine::ProgressLine(Style style)
    : m_style(style)
    , m_started(Clock::now())
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

int ProgressLine::displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

QString ProgressLine::cutToWidth(const QString &text, int columns)
{
    if (displayWidth(text) <= columns)
        return text;
    QString out;
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const int w = isWide(c) ? 2 : 1;
        // One column is kept for the ellipsis: "abcdef" cut to 4 gives "abc…". A wide character
        // that would cross the limit is dropped, so the result can be one column short.
        if (width + w > columns - 1)
            break;
        width += w;
        out += QString::fromUcs4(&c, 1);
    }
    return out + QStringLiteral("…");
}

void ProgressLine::setName(const QString &name)
{
    m_name = terminalSafe(name);
    draw();
}

void ProgressLine::setRange(int pages, int tilesPerPage)
{
    m_pages = pages;
    m_tilesPerPage = tilesPerPage;
}

void ProgressLine::stage(const QString &shown)
{
    const QString text = terminalSafe(shown);
    // An unchanged text returns before printing, so Plain writes one line per change of stage
    // rather than one per call.
    if (text == m_stage)
        return;
    m_stage = text;
    if (m_style == Style::Plain) {
        QString line = m_name + QStringLiteral(": ") + text;
        // Pages fetched (every tile on disk, or joined already) and joined are told apart:
        // "2/3" alone read as a page missing while the third was only waiting for its join.
        if (m_pages > 0 && m_tilesPresent >= 0)
            line += QLatin1Char(' ')
                    + tr("(%1/%2 pages fetched, %3 joined)")
                          .arg(QString::number(m_pagesFetched), QString::number(m_pages), QString::number(m_pagesDone));
        else if (m_pages > 0)
            line += QLatin1Char(' ')
                    + tr("(%1/%2 pages joined)").arg(QString::number(m_pagesDone), QString::number(m_pages));
        writeStderr(line + QLatin1Char('\n'));
    }
    draw();
}

void ProgressLine::reached(RunStage stage)
{
    // Any other stage hides the rate and the ETA. A new download start forgets earlier tiles, so
    // the rate counts this run only.
    m_downloading = stage == RunStage::DownloadStarted;
    if (m_downloading) {
        m_downloadStarted = Clock::now();
        m_recentTiles.clear();
    }
}

void ProgressLine::tileFetched()
{
    ++m_tiles;
    const auto now = Clock::now();
    m_recentTiles.push_back(now);
    // Tiles older than RateWindow are dropped on each fetch. Times come from a steady clock, so
    // the deque stays sorted for the binary search in tilesPerSecond().
    while (!m_recentTiles.empty() && now - m_recentTiles.front() > RateWindow)
        m_recentTiles.pop_front();
}

void ProgressLine::setPagesFetched(int pages, long long tiles)
{
    m_pagesFetched = pages;
    m_tilesPresent = tiles;
}

void ProgressLine::setPagesDone(int pages)
{
    // The first count reported is the baseline. Pages done before then had no tiles fetched here,
    // so the ETA never subtracts tiles for them.
    if (m_pagesDoneAtStart < 0)
        m_pagesDoneAtStart = pages;
    m_pagesDone = pages;
}

double ProgressLine::tilesPerSecond() const
{
    // Over the tiles of the current download run within the last few seconds.
    const auto now = Clock::now();
    // The window starts at the later of the download's start and one RateWindow ago. Less than a
    // second of it gives 0, so no rate shows just after a start.
    const auto since = std::max(m_downloadStarted, now - RateWindow);
    const auto span = std::chrono::duration<double>(now - since).count();
    if (span < 1.0 || m_recentTiles.empty())
        return 0.0;
    // Tiles at or after the window's start: 90 of them over 30 s give 3.0 tiles/s.
    const auto counted = m_recentTiles.end()
                         - std::lower_bound(m_recentTiles.begin(), m_recentTiles.end(), since);
    return static_cast<double>(counted) / span;
}

QString ProgressLine::liveText(int columns) const
{
    QString figures;
    if (!m_stage.isEmpty())
        figures += QStringLiteral("  ") + m_stage;
    if (m_pages > 0 && m_tilesPresent >= 0 && m_pagesDone < m_pages)
        figures += QStringLiteral("  ")
                   + tr("%1 fetched, %2 stitched of %3 pages")
                         .arg(QString::number(m_pagesFetched), QString::number(m_pagesDone), QString::number(m_pages));
    else if (m_pages > 0)
        figures += QStringLiteral("  ") + tr("%1/%2 pages").arg(QString::number(m_pagesDone), QString::number(m_pages));
    if (m_tiles > 0)
        figures += QStringLiteral("  ") + tr("%1 tiles").arg(m_tiles);
    if (m_pages > 0 && m_pagesDone == m_pages) {
        const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_started);
        figures += QStringLiteral("  ") + tr("in %1").arg(duration(took.count()));
    } else if (m_downloading) {
        const double rate = tilesPerSecond();
        if (rate > 0) {
            figures += QStringLiteral("  ") + tr("%1 tiles/s").arg(rate, 0, 'f', 1);
            // Tiles of the range not on disk yet, when they were counted there; else the
            // tiles of the pages still missing, less those fetched for them already.
            long long left = 0;
            if (m_tilesPresent >= 0) {
                // With 10 pages of 20 tiles and 150 on disk, 50 are left; at 2.0 tiles/s the ETA
                // reads 0:25.
                left = std::max(0LL, static_cast<long long>(m_pages) * m_tilesPerPage - m_tilesPresent);
            } else {
                // With 10 pages of 20 tiles, 4 done at the start and 6 now, and 50 tiles fetched:
                // 80 are missing, 40 of the fetched went to the 2 new pages, and 70 are left.
                const long long missing = static_cast<long long>(m_pages - m_pagesDone) * m_tilesPerPage;
                const long long forDonePages =
                    static_cast<long long>(m_pagesDone - std::max(0, m_pagesDoneAtStart)) * m_tilesPerPage;
                left = std::max(0LL, missing - std::max(0LL, m_tiles - forDonePages));
            }
            figures += QStringLiteral("  ") + tr("ETA %1").arg(duration(static_cast<long long>(left / rate + 0.5)));
        }
    }
    // The figures matter most; the name gives way when the terminal is narrow.
    const int nameColumns = std::max(8, columns - displayWidth(figures));
    return cutToWidth(cutToWidth(m_name, nameColumns) + figures, columns);
}

void ProgressLine::clearLive()
{
    if (m_style == Style::Live && m_drawn) {
        writeStderr(QStringLiteral("\r\x1b[K"));
        m_drawn = false;
    }
}

void ProgressLine::draw()
{
    // Nothing is drawn before a name is set, so figures never appear without their issue.
    if (m_style != Style::Live || m_finished || m_name.isEmpty())
        return;
    // One column narrower than the terminal, so the text never reaches its last column.
    writeStderr(QStringLiteral("\r") + liveText(terminalColumns() - 1)
                + QStringLiteral("\x1b[K"));
    m_drawn = true;
}

void ProgressLine::refresh()
{
    draw();
}

void ProgressLine::error(const QString &text)
{
    clearLive();
    // Errors print in every style, Quiet included, under the program's name rather than the
    // issue's.
    writeStderr(QStringLiteral("velmora-downloader: ") + terminalSafe(text) + QLatin1Char('\n'));
    draw();
}

void ProgressLine::note(const QString &text)
{
    if (m_style == Style::Quiet)
        return;
    clearLive();
    writeStderr(m_name + QStringLiteral(": ") + terminalSafe(text) + QLatin1Char('\n'));
    draw();
}

void ProgressLine::finish()
{
    if (m_finished)
        return;
    // The last state is drawn once more before the newline. m_finished is set only after this,
    // because draw() does nothing once it is set.
    if (m_style == Style::Live && m_drawn) {
        draw();
        writeStderr(QStringLiteral("\n"));
        m_drawn = false;
    }
    m_finished = true;
}

void ProgressLine::discard()
{
    // No newline, unlike finish(): the line is erased, and the destructor's finish() then does
    // nothing.
    clearLive();
    m_finished = true;
}

} // namespace velmora
