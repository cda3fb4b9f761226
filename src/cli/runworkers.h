#pragma once

#include <atomic>
#include <memory>

#include <QList>
#include <QPointer>
#include <QThread>

namespace velmora {

// Everything one issue's run has under way on other threads: the actions' tile and page
// workers and the run's own side threads (the probes of the range's ends). The run's
// stop, its stall check and its end all ask this one object, so no thread of the run
// goes unseen by any of them.
class RunWorkers
{
public:
    RunWorkers();

    // A thread of the run, started; it deletes itself once it has ended.
    void add(QThread *worker);
    // Whether a thread of the run is still running: one with a transfer under way counts.
    bool anyAlive();
    // Raised by cancel(): the transfers of the run's own threads give up at once.
    std::shared_ptr<const std::atomic_bool> cancelFlag() const { return m_cancelled; }
    // Gives up the transfers of the run's own threads (the actions' are given up by
    // Actions::cancelTransfers).
    void cancel();
    // Asks every thread to stop and waits for each: a worker not yet fetching ends
    // without touching a file; one fetching or stitching ends with its file whole or
    // absent. Afterwards no file of the run is being written and none will be.
    void stopAll();

private:
    QList<QPointer<QThread>> m_workers;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

} // namespace velmora
