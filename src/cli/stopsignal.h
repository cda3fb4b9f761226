#pragma once

#include <atomic>

#include <QObject>

class QSocketNotifier;

namespace velmora {

// Turns SIGINT and SIGTERM into a flag that any thread can read and a Qt signal on the
// main thread (through a socket pair, the one way a signal handler may talk to Qt).
// A second signal while the first is being handled ends the process at once with 130.
// One instance at a time.
class StopSignal : public QObject
{
    Q_OBJECT

public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

    // Set from the signal handler; stays set.
    static const std::atomic_bool &flag();

signals:
    // Delivered by the event loop, nested loops included.
    void stopRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace velmora
