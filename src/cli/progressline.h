#pragma once

#include <chrono>
#include <deque>
#include <string>

#include <QCoreApplication>
#include <QString>

#include "app/mainview.h"

namespace velmora {

// What the command line tells the user about one issue on stderr. On a terminal a live
// line, redrawn in place; otherwise one plain line per stage; quiet: errors only.
class ProgressLine
{
    Q_DECLARE_TR_FUNCTIONS(velmora::ProgressLine)

public:
    enum class Style { Live, Plain, Quiet };

    // Live when stderr is a terminal (and TERM is not "dumb"), else Plain; Quiet when asked.
    static Style styleFor(bool quiet);

    explicit ProgressLine(Style style);
    ~ProgressLine();

    // The name the issue goes by: its address until Initialise has read its title.
    void setName(const QString &name);
    // The range once known, and the tiles one page has.
    void setRange(int pages, int tilesPerPage);
    // A status text of the window that marks a stage ("下载中", "组图完毕", ...).
    void stage(const QString &text);
    // The stage the text above announced: the rate and the time left are shown while
    // tiles are being downloaded.
    void reached(RunStage stage);
    // One tile has come (a tile worker finished its fetch).
    void tileFetched();
    // How many pages of the range have their image now.
    void setPagesDone(int pages);
    // How many pages of the range have all their tiles on disk or their image, and how
    // many tiles of the range that makes (a page with its image counts all of its tiles).
    void setPagesFetched(int pages, long long tiles);
    // Redraws the live line now; for a timer.
    void refresh();

    // An error, printed at once (the live line is cleared first and drawn again after).
    void error(const QString &text);
    // A plain message such as a written book; not shown when quiet.
    void note(const QString &text);
    // Ends the live line with its last state.
    void finish();
    // Ends the live line by removing it: an error says everything.
    void discard();

    // Columns `text` takes on a terminal: East Asian wide characters take two.
    static int displayWidth(const QString &text);
    // `text` cut to at most `columns` columns.
    static QString cutToWidth(const QString &text, int columns);

private:
    // The live line, at most `columns` wide.
    QString liveText(int columns) const;
    void clearLive();
    void draw();
    double tilesPerSecond() const;

    Style m_style;
    QString m_name;
    QString m_stage;
    int m_pages = 0;
    int m_tilesPerPage = 0;
    int m_pagesDone = 0;
    int m_pagesDoneAtStart = -1;
    int m_pagesFetched = 0;
    long long m_tilesPresent = -1;
    long long m_tiles = 0;
    std::deque<std::chrono::steady_clock::time_point> m_recentTiles;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_downloadStarted;
    bool m_downloading = false;
    bool m_drawn = false;
    bool m_finished = false;
};

// Writes `text` (UTF-8) to stderr and flushes.
void writeStderr(const QString &text);

// `text` with every control character and bidirectional override written out as an
// escape ("\x1b"), so that what a site sent cannot steer the terminal. ProgressLine
// passes every text it is given through this.
QString terminalSafe(const QString &text);

} // namespace velmora
