/*
 * Stands in for the window in tests: each setter stores its value in a public field, and label,
 * panel, button, wait and error changes also go through record into both log and history, in call
 * order. Tests read the fields directly, drive the Qt event loop with runUntil until a field
 * reaches a wanted state, and may react in the middle of a run through the onPanel hook.
 */
#include "recordingview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using velmora::MainView;

RecordingView::RecordingView()
{
    // boxText and isButtonEnabled use at(), so a box or button left out of these defaults throws
    // instead of reading empty.
    boxes = {{Box::ISBN, QString()}, {Box::Edit4, "1"}, {Box::Edit7, "5"}, {Box::Edit1, "12"}};
    enabled = {{Button::Button1, true}, {Button::Downpic, true}, {Button::Button3, true}};
}

void RecordingView::setBoxText(Box box, const QString &text)
{
    boxes[box] = text;
}

void RecordingView::setLabel(const QString &text)
{
    label = text;
    // A new label drops any earlier tool tip.
    labelToolTip.clear();
    record("label: " + text);
}

void RecordingView::setPanel(int index, const QString &text)
{
    panels[index] = text;
    record(QStringLiteral("panel%1: ").arg(index) + text);
    // The hook runs after the panel is stored and logged, so it already sees the new text and may
    // change boxes mid-run.
    if (onPanel)
        onPanel(index, text);
}

void RecordingView::setButtonEnabled(Button button, bool on)
{
    enabled[button] = on;
    // Indexed by the button's enumerator value, so this order has to follow the Button
    // enumerators.
    static const char *names[] = {"Button1", "downpic", "Button3"};
    record(QStringLiteral("enabled %1: %2").arg(names[static_cast<int>(button)]).arg(on ? 1 : 0));
}

void RecordingView::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RecordingView::waitWithMessages(int ms)
{
    record(QStringLiteral("wait: %1").arg(ms));
    QElapsedTimer timer;
    timer.start();
    // The do-while processes events at least once even for a wait of 0 ms; the 1 ms sleep keeps
    // the loop from spinning.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

void RecordingView::showError(const QString &message)
{
    errors << message;
    record("error: " + message);
}

bool RecordingView::runUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    // done is checked before the clock, so a condition that already holds returns true even with a
    // zero timeout.
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}

QStringList RecordingView::entries(const QString &prefix) const
{
    QStringList out;
    for (const QString &entry : log)
        if (entry.startsWith(prefix))
            out << entry;
    return out;
}

bool RecordingView::loggedSince(qsizetype from, const QStringList &prefixes) const
{
    // Scans history rather than log, so entries that a test cleared from log still count.
    for (qsizetype i = from; i < history.size(); ++i)
        for (const QString &prefix : prefixes)
            if (history[i].startsWith(prefix))
                return true;
    return false;
}

void RecordingView::record(const QString &entry)
{
    log << entry;
    history << entry;
}
