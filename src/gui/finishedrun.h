#pragma once

#include "gui/desktopnotifier.h"

class TForm1;

// Where a run's pages went and that it ended, without a control of its own: the status
// bar's right panel shows the issue folder as its tooltip and opens it in the file
// manager on a double-click (and names it as its accessible description); a run that ends,
// complete ("组图完毕") or with the refill given up ("补图停止"), while the window is not
// the active one is also told by a desktop notification.
void attachFinishedRun(TForm1 &form, DesktopNotifier notifier = DesktopNotifier());
