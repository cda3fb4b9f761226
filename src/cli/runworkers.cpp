#include "cli/runworkers.h"

namespace velmora {

RunWorkers::RunWorkers()
    : m_cancelled(std::make_shared<std::atomic_bool>(false))
{
}

void RunWorkers::add(QThread *worker)
{
    m_workers << worker;
}

bool RunWorkers::anyAlive()
{
    // Until it has finished. Its deletion is no measure: a deferred delete posted while
    // no event loop runs (the command line waits with processEvents) is never carried
    // out, so a finished thread would count as alive for ever and hide a stall. The
    // handler of its end may still start more work, but that comes within moments.
    m_workers.removeAll(QPointer<QThread>());
    for (const QPointer<QThread> &worker : std::as_const(m_workers)) {
        if (worker && !worker->isFinished())
            return true;
    }
    return false;
}

void RunWorkers::cancel()
{
    m_cancelled->store(true);
}

void RunWorkers::stopAll()
{
    for (const QPointer<QThread> &worker : std::as_const(m_workers)) {
        if (worker)
            worker->requestInterruption();
    }
    // Their deferred deletions need this thread, so the pointers stay good meanwhile.
    for (const QPointer<QThread> &worker : std::as_const(m_workers)) {
        if (worker)
            worker->wait();
    }
    m_workers.clear();
}

} // namespace velmora
