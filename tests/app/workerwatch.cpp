#include "workerwatch.h"

#include "app/actions.h"

WorkerWatch::WorkerWatch(velmora::Actions &actions)
{
    watch(actions);
}

WorkerWatch::~WorkerWatch()
{
    waitForAll();
}

void WorkerWatch::watch(velmora::Actions &actions)
{
    QObject::connect(&actions, &velmora::Actions::workerStarted, &actions,
                     [this](QThread *worker) { m_workers.append(worker); });
}

void WorkerWatch::waitForAll()
{
    // A worker is deleted (deleteLater) only by this thread's event loop, which does not
    // run here, so a pointer still set stays valid while it is waited for.
    for (const QPointer<QThread> &worker : std::as_const(m_workers)) {
        if (worker)
            worker->wait();
    }
    m_workers.clear();
}
