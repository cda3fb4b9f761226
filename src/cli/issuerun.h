#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "app/actions.h"
#include "app/appstate.h"
#include "cli/cliview.h"
#include "cli/commandline.h"
#include "cli/downloadarchive.h"
#include "cli/issuetimings.h"
#include "cli/pageprobe.h"
#include "cli/progressline.h"
#include "cli/runworkers.h"

namespace velmora {

// One address of the queue, from the archive check to its --exec, as stages: archive
// check, Initialise, range and probes, download and joins, packing, records, follow-up.
// Each stage either lets the next one begin or ends the address with its exit status.
// The threads the run has under way (tile and page workers, the probes) are all known
// to one RunWorkers, which the stop, the stall check and the end ask.
// Needs a QCoreApplication; everything runs on its thread.
class IssueRun : public QObject
{
    Q_OBJECT

public:
    enum class Stage { ArchiveCheck, Initialise, Range, Download, Packing, Records, FollowUp, Over };

    // `archive` is the run's --download-archive, which outlives this object.
    IssueRun(const CliOptions &options, DownloadArchive &archive, const QString &address,
             QObject *parent = nullptr);
    // Stops whatever of the issue is still under way and waits for it.
    ~IssueRun() override;

    // Runs the stages; the address's exit status (ExitStopped once a stop has come).
    int exec();

    Stage stage() const { return m_stage; }
    // Why the address did not end complete, for the error file.
    QString reason() const { return m_reason; }
    // --break-on-existing met this archived address: the queue ends after it.
    bool queueEnds() const { return m_queueEnds; }
    // The --exec command failed (the issue itself is complete).
    bool followUpFailed() const { return m_followUpFailed; }

    // A stop has come: every transfer of the issue is given up at once. In the download
    // stage the caller then ends the process through stopWorkers(); every other stage
    // looks at the stop when its step returns, which is within about a second.
    void cancelTransfers();
    // Stops every thread of the issue and waits for them: afterwards nothing of it is
    // being written and nothing will be. Ends the progress line.
    void stopWorkers();

private:
    using StageEnd = std::optional<int>;

    StageEnd checkArchive();
    StageEnd initialise();
    StageEnd planRange();
    StageEnd download();
    StageEnd pack();
    StageEnd record();
    void followUp();

    // Ends the address with `status`, the error printed and kept as the reason.
    int fail(int status, const QString &text);
    void wireView();
    // Prints what Initialise found and the probes said, with the range they leave.
    void announceRange();
    void startProbes();
    void probesAnswered(const EndProbes &found, const QString &failure);
    void releaseHeldStages();
    void checkStall();
    // What the issue's folder holds of the range: pages with their image and the tiles of
    // the others. Looked at once; the workers' reports keep it up to date.
    void findPagesOnDisk();
    // Gives the progress line the counts of pages and tiles of the range.
    void countPagesDone();

    const CliOptions &m_options;
    DownloadArchive &m_archive;
    QString m_address;
    Stage m_stage = Stage::ArchiveCheck;
    QString m_reason;
    bool m_queueEnds = false;
    bool m_followUpFailed = false;

    AppState m_state;
    CliView m_view;
    ProgressLine m_progress;
    RunWorkers m_workers;
    // Dropped when the download ends, and with it the ends of workers still queued for
    // it, so a run that failed cannot start a refill while the next issue runs.
    std::unique_ptr<Actions> m_actions;
    IssueTimings m_timings;

    QString m_itemId;
    QString m_title;
    QString m_name; // the address, then the title
    int m_pageCount = 0;
    int m_first = 0;
    int m_last = -1;
    bool m_probeFirst = false;
    bool m_probeLast = false;
    // The pages certain to be in the range, downloaded while the ends are probed.
    int m_innerFirst = 0;
    int m_innerLast = -1;
    bool m_probing = false;
    EndProbes m_ends;
    std::optional<QString> m_probeFailure;
    // Pages of the range with their image, and the tiles on disk of the others, as the
    // folder held them at the start and the workers have reported since.
    std::set<int> m_pagesDone;
    std::map<int, std::set<int>> m_tilesOnDisk;
    // Whether first..last is the range announced; until then the progress line is given
    // no count, as its pages are not known.
    bool m_rangeKnown = false;
    // A stage text set before the probes have answered, and the pages that had their
    // image then: it is printed with the count it was set with once the range is known.
    struct HeldStage
    {
        QString text;
        std::set<int> pagesDone;
        std::map<int, std::set<int>> tilesOnDisk;
    };
    std::vector<HeldStage> m_heldStages;
    bool m_holdStages = false;

    QTimer m_refresh;
    QElapsedTimer m_idle;
    std::map<int, bool> m_joins;
    std::vector<std::string> m_books;
};

} // namespace velmora
