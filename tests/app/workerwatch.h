#pragma once

#include <QList>
#include <QPointer>
#include <QThread>

namespace velmora {
class Actions;
}

// The worker threads the watched actions start, so that a test can let them all end
// before its folder, its site or the program goes away. A thread still running when the
// program ends would go on using Qt while the application object is destroyed.
class WorkerWatch
{
public:
    WorkerWatch() = default;
    explicit WorkerWatch(velmora::Actions &actions);
    // Waits for the workers: declared before the actions it watches, it ends after them.
    ~WorkerWatch();
    WorkerWatch(const WorkerWatch &) = delete;
    WorkerWatch &operator=(const WorkerWatch &) = delete;

    void watch(velmora::Actions &actions);

    // Waits until every worker seen has ended. Call it once the actions are gone, so that
    // no handler starts another worker meanwhile; the workers keep what they use alive.
    void waitForAll();

private:
    QList<QPointer<QThread>> m_workers;
};
