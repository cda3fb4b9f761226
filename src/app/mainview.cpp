#include "app/mainview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace velmora {

void MainView::waitWithMessagesUntil(const std::function<bool()> &done)
{
    processPendingEvents();
    // Sleeps in the event dispatcher until something is posted; the event that makes
    // `done` true is one of those, so no pass is wasted and none is missed.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void MainView::waitProcessingEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    processPendingEvents();
    for (;;) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return;
        wakeUp.start(static_cast<int>(left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace velmora
