#pragma once

// Chooses Qt's window platform before the application object exists. A Wayland session
// without X11 (WAYLAND_DISPLAY set, DISPLAY not) gets the Wayland platform, where Qt would
// otherwise try X11 alone and stop. A QT_QPA_PLATFORM of the user's is left as it is;
// with both displays set, Qt follows the session type as it always does.
void chooseWindowPlatform();
