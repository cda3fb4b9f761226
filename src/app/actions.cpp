#include "app/actions.h"

#include "app/errormessage.h"

#include <exception>
#include <string>
#include <thread>

#include "app/actionsprivate.h"
#include "app/statusworker.h"
#include "core/error.h"
#include "core/naming.h"

namespace velmora {

namespace {

// The start-page box as the first page of a range: a page that has a name.
int startPageFrom(const QString &box)
{
    const int start = StrToInt(box.toStdString());
    if (start < 0 || start > MaxPageNumber)
        throw RangeError(ErrorKind::StartPageOutOfRange, {std::to_string(start), std::to_string(MaxPageNumber)});
    return start;
}

// The total-pages box: the range ends one below it, at a page that has a name.
int totalPagesFrom(const QString &box)
{
    const int total = StrToInt(box.toStdString());
    if (total < 0 || total > MaxPageNumber + 1)
        throw RangeError(ErrorKind::TotalPagesOutOfRange,
                         {std::to_string(total), std::to_string(MaxPageNumber + 1), std::to_string(MaxPageNumber)});
    return total;
}

} // namespace

Actions::Actions(AppState &state, MainView &view, SiteConfig site, Pauses pauses, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
    , m_state(state)
    , m_view(view)
    , m_site(std::move(site))
    , m_pauses(pauses)
    , m_proxyTicked(std::make_shared<std::atomic_bool>(false))
{
    d->stitchers = std::make_shared<StitcherPool>(
        PageStitcher::Pauses{m_pauses.afterPageSave, m_pauses.beforeTileRemoval});
}

Actions::~Actions() = default;

void Actions::reportErrors(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        m_view.showError(ErrorMessage(e));
    } catch (...) {
        m_view.showError(tr("An unknown error occurred."));
    }
}

bool Actions::startWorker(StatusWorker *worker, WorkerEnd onEnd, quint64 run)
{
    return startWorker(worker, [this, onEnd, run](const std::optional<DiskError> &failure) {
        (this->*onEnd)(run, failure);
    });
}

bool Actions::startWorker(StatusWorker *worker,
                          std::function<void(const std::optional<DiskError> &)> onEnd)
{
    connect(worker, &StatusWorker::statusText, this,
            [this](int panel, const QString &text) { m_view.setPanel(panel, text); });
    // Attached before the start, so the end is seen however early it comes. The worker
    // is deleted later than this runs (that call is queued after this one), but the
    // handler may process messages, so its failure is taken first.
    connect(worker, &QThread::finished, this, [this, worker, onEnd = std::move(onEnd)] {
        const std::optional<DiskError> failure = worker->diskError();
        reportErrors([&onEnd, &failure] { onEnd(failure); });
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    if (!worker->isRunning() && !worker->isFinished()) {
        delete worker;
        return false;
    }
    emit workerStarted(worker);
    return true;
}

void Actions::setProxyTicked(bool ticked)
{
    m_proxyTicked->store(ticked);
}

void Actions::setConnectionReuse(bool reuse)
{
    d->reuseConnections = reuse;
}

void Actions::setJoinWhileDownloading(bool join)
{
    d->joinWhileDownloading = join;
}

void Actions::cancelTransfers()
{
    d->transfersCancelled->store(true);
}

void Actions::runOffWindowThread(const std::function<void()> &work)
{
    std::exception_ptr failure;
    bool ended = false;
    std::thread thread([this, &work, &failure, &ended] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Last thing the thread does: the wait below ends on this call.
        QMetaObject::invokeMethod(this, [&ended] { ended = true; }, Qt::QueuedConnection);
    });
    const struct Join
    {
        std::thread &thread;
        ~Join() { thread.join(); }
    } join{thread};
    m_view.waitWithMessagesUntil([&ended] { return ended; });
    if (failure)
        std::rethrow_exception(failure);
}

void Actions::readPageRange()
{
    m_state.StartPage = startPageFrom(m_view.boxText(MainView::Box::Edit4));
    m_state.LastPage = totalPagesFrom(m_view.boxText(MainView::Box::Edit7)) - 1;
}

int Actions::startPageBox() const
{
    return startPageFrom(m_view.boxText(MainView::Box::Edit4));
}

int Actions::totalPagesBox() const
{
    return totalPagesFrom(m_view.boxText(MainView::Box::Edit7));
}

std::map<int, PageFailure> Actions::pageFailures() const
{
    return d->pageReports->all();
}

std::map<int, bool> Actions::pageJoins() const
{
    return d->pageReports->joins();
}

bool Actions::HasMissingPage(int firstPage, int lastPage) const
{
    // Counted wide, so that a last page of INT_MAX ends the loop instead of overflowing.
    for (long long page = firstPage; page <= lastPage; ++page) {
        // -1: no such file; 0: an empty one, such as an interrupted save left.
        if (GetFileSize(PageImage(m_state.SaveDir, static_cast<int>(page))) <= 0)
            return true;
    }
    return false;
}

} // namespace velmora
