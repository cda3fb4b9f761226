#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QThread>

#include "app/appstate.h"
#include "app/pagefailure.h"
#include "app/mainview.h"
#include "core/error.h"
#include "core/siteconfig.h"

namespace velmora {

class StatusWorker;

// The fixed pauses and time budgets of the program. Tests shorten them; the product keeps
// these values.
struct Pauses
{
    std::chrono::milliseconds afterTileRequest{1000};
    std::chrono::milliseconds afterPageSave{100};
    std::chrono::milliseconds beforeTileRemoval{200};
    int beforeAutoPressMs = 2000;
    // How long Initialise goes on fetching the reader page, repeats included: the last
    // attempt's connect and stall limits are cut to what is left of it.
    std::chrono::seconds readerPageBudget{30};

    // No pause at all and automatic presses after 20 ms: for tests, which would otherwise
    // wait seconds for nothing. The budgets keep their values.
    static Pauses shortened()
    {
        Pauses pauses;
        pauses.afterTileRequest = std::chrono::milliseconds(0);
        pauses.afterPageSave = std::chrono::milliseconds(0);
        pauses.beforeTileRemoval = std::chrono::milliseconds(0);
        pauses.beforeAutoPressMs = 20;
        return pauses;
    }
};

// The three actions of the window (Initialise, Download, Assemble) and the end-of-worker
// handlers, talking to the window only through MainView. Everything here runs on the
// window thread. The click handlers throw; the window's click entry points report what
// escapes them (see reportErrors), and a handler pressed from code lets its error pass
// up to whoever pressed it.
class Actions : public QObject
{
    Q_OBJECT

public:
    Actions(AppState &state, MainView &view, SiteConfig site = SiteConfig::fromEnvironment(),
            Pauses pauses = {}, QObject *parent = nullptr);
    ~Actions() override;

    // Initialise: reader page, page-layout query, output folder. The two transfers run
    // off the window thread while the window goes on processing its messages; a click
    // on Initialise meanwhile is ignored.
    void Button1Click();
    // Download: the first batch of the range; later batches follow from the ends of workers.
    void downpicClick();
    // Assemble: one page worker per page without an image.
    void Button3Click();

    // Runs `handler` and shows whatever it throws in the view's error box. For entry
    // points from the event loop: clicks and ends of workers.
    void reportErrors(const std::function<void()> &handler);

    // Mirror of the "use the system proxy" box, read by tile workers on their threads.
    void setProxyTicked(bool ticked);

    // Whether the tile fetches of a download run share their connections (the default).
    // Off, every tile opens a connection of its own: only for measuring what sharing saves.
    void setConnectionReuse(bool reuse);

    // Whether a download run joins each page as soon as all its tiles are on disk, with
    // the single assembly permit and the stitcher's own pauses, while the later pages are
    // still being fetched. Off (the window's order), the whole range is fetched first and
    // assembled after. On, the Assemble press that ends the run waits for those joins and
    // finds only the pages still unjoined; the refill and its reasons are the same.
    void setJoinWhileDownloading(bool join);
    // With joins while downloading, for a front-end that learns only after Download was
    // pressed which pages the range holds. While held, a run that has fetched its range
    // waits before its assembly. fetchAlongside fetches the tiles of pages first..last
    // beside the current run's range, on its permits, and joins each page once its tiles
    // are in; the run's end waits for them too. The boxes must name the whole range by
    // the time the hold is released.
    void setDownloadEndHeld(bool held);
    void fetchAlongside(int firstPage, int lastPage);

    // Gives up every transfer of these actions at once (Initialise's reader page and
    // layout query, every tile fetch under way) and makes every later one fail as it
    // starts: for a front-end that ends the issue or the process. Workers then end
    // within about a second, their files whole or absent. Cannot be undone.
    void cancelTransfers();

    const Pauses &pauses() const { return m_pauses; }
    const SiteConfig &site() const { return m_site; }

    // The last reason each page failed since Initialise: a tile of it or its stitch.
    std::map<int, PageFailure> pageFailures() const;
    // For each page stitched since Initialise, whether it was joined losslessly.
    std::map<int, bool> pageJoins() const;

    // Whether a page of the range is missing: no image, or an empty one.
    bool HasMissingPage(int firstPage, int lastPage) const;

signals:
    // A tile or page worker has just been started; it deletes itself once it has ended.
    // For a front-end that has to stop workers before the process ends.
    void workerStarted(QThread *worker);

private:
    // Download, as pressed by the user or by the refill.
    void startDownload();
    void dothread(int batch);
    // Schedules every tile of pages first..last; stops when a press made meanwhile has
    // started another run or the batch has moved on.
    void scheduleBatch(long long first, long long last, int batch);
    void ScheduleTile(int page, int tile);
    void countDownloadTile();
    void DownloadThreadDone(quint64 run, const std::optional<DiskError> &failure);
    // A tile worker of `page` has ended: with joins while downloading, starts the page's
    // join once every tile of it is on disk.
    void tileEnded(quint64 run, int page, const std::optional<DiskError> &failure);
    void joinWhenTilesAreIn(int page);
    // A tile worker of `page` in download run `run` has ended.
    void tileWorkerGone(quint64 run, int page);
    // Starts the tile worker of (page, tile) for the current run, left in `started` when
    // given; false when it could not.
    bool startTileWorker(int page, int tile,
                         std::function<void(const std::optional<DiskError> &)> onEnd,
                         QThread **started = nullptr);
    void alongsideTileEnded(quint64 run, int page, const std::optional<DiskError> &failure);
    void earlyJoinEnded(quint64 run, const std::optional<DiskError> &failure);
    // Ends the download run after a file of it could not be written; throws the report.
    [[noreturn]] void stopDownload(const DiskError &failure);
    void CheckBatchComplete();
    void FinishDownload();
    void countAssembledPage();
    void AssemblyThreadDone(quint64 run, const std::optional<DiskError> &failure);
    // Ends the assembly run after a page image could not be written; throws the report.
    [[noreturn]] void stopAssembly(const DiskError &failure);
    void finishAssembly();
    // StartPage and LastPage from the boxes; a range reaching past the pages a name can
    // be given to is refused with RangeError.
    void readPageRange();
    // The start-page and total-pages boxes, each converted and checked as above.
    int startPageBox() const;
    int totalPagesBox() const;
    // Wires a worker's status texts and its end (`onEnd` for `run`, on this thread, with
    // the write failure that ended it, if any) and starts it. False, with the worker
    // deleted, when no thread could be made for it.
    using WorkerEnd = void (Actions::*)(quint64, const std::optional<DiskError> &);
    bool startWorker(StatusWorker *worker, WorkerEnd onEnd, quint64 run);
    bool startWorker(StatusWorker *worker, std::function<void(const std::optional<DiskError> &)> onEnd);
    // Runs `work` on a thread of its own and waits for it with the window processing its
    // messages; what `work` throws passes out here.
    void runOffWindowThread(const std::function<void()> &work);

    struct Private;
    std::unique_ptr<Private> d;
    AppState &m_state;
    MainView &m_view;
    SiteConfig m_site;
    Pauses m_pauses;
    std::shared_ptr<std::atomic_bool> m_proxyTicked;
};

} // namespace velmora
