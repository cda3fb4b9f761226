#pragma once

#include <optional>

#include <QString>
#include <QThread>

#include "core/error.h"

namespace velmora {

// A worker thread of the actions: runs Execute() once and reports on the two status
// panels. A failure stays in the worker (what it should have produced is then missing,
// and the refill makes it again), except a DiskError, which it keeps for the window
// thread to read: fetching or stitching again cannot mend a folder that takes no files.
// Its end is signalled by QThread::finished on every path, so connect to that before
// start().
class StatusWorker : public QThread
{
    Q_OBJECT

public:
    explicit StatusWorker(uint stackSize);

    // The write failure that ended Execute, if one did. Read it once the thread has finished.
    const std::optional<DiskError> &diskError() const { return m_diskError; }

signals:
    // A text for status panel 0 or 1; connect with a queued connection.
    void statusText(int panel, const QString &text);

protected:
    void run() final;
    virtual void Execute() = 0;

private:
    std::optional<DiskError> m_diskError;
};

} // namespace velmora
