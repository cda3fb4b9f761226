#include "gui/windowplatform.h"

#include <QByteArray>
#include <QtGlobal>

void chooseWindowPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // XWayland may still come up later in the session; X11 remains the fallback.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("wayland;xcb"));
}
