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
    // Until it is deleted: the handler of its end may still start more work.
    m_workers.removeAll(QPointer<QThread>());
    return !m_workers.isEmpty();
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
