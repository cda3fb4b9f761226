#pragma once

#include <QFrame>
#include <QLabel>

// The raised panel that holds the window's controls. Screen readers take it for a group
// of controls inside the window, not for a window of its own: a plain QFrame is exposed
// as a frame, and screen readers then treat it as the (never active) window and drop
// the focus changes inside it.
class GroupPanel : public QFrame
{
    Q_OBJECT

public:
    using QFrame::QFrame;
};

// The status label. Screen readers see it as a notification and read each new text
// (see announceTextChange) without the focus moving to it.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};

// Registers the accessible interfaces of the window's own control classes; once per
// process, before the first window is shown.
void installWindowAccessibility();

// Tells screen readers that the status label shows a new text, so they read it out.
void announceTextChange(StatusLabel *label);

// Keeps a D-Bus Properties.GetAll call on an accessible object from crashing the program:
// Qt 6.4's AT-SPI bridge reads a second argument that GetAll does not have. Such a call is
// answered with an error instead; everything else reaches the bridge as before. Call once,
// after the application object exists; it takes effect whenever the bridge comes up.
void guardAccessibilityBridge();
