#include "app/mainview.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace velmora {

void MainView::waitWithMessagesUntil(const std::function<bool()> &done)
{
    processPendingEvents();
    // Sleeps in the event dispatcher until something is posted; the event that makes
    // `done` true is one of those, so no pass is wasted and none is missed.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace velmora
