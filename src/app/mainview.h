#pragma once

#include <functional>

#include <QString>

namespace velmora {

// How far a run of the actions has got, reported as a value beside the status text the
// window shows for it, so that nothing needs to read the text back.
enum class RunStage {
    DownloadStarted,  // "下载中": the tiles of the range are being fetched
    DownloadFinished, // "下载完毕": every tile has been tried; the assembly follows
    DownloadStopped,  // "下载停止": a file could not be written; the error follows
    AssemblyComplete, // "组图完毕": every page of the range has its image
    AssemblyStopped,  // "组图停止": a page image could not be written; the error follows
    RefillStarted,    // "补图开始": pages are missing, their tiles are fetched again
    RefillGaveUp,     // "补图停止": refills stopped adding pages; the label names those missing
};

// What the actions need of the window. The real window implements it with widgets;
// tests implement it with a recording object. Every call is made on the window thread.
class MainView
{
public:
    enum class Box { ISBN, Edit4, Edit7, Edit1 };
    enum class Button { Button1, Downpic, Button3 };

    virtual ~MainView() = default;

    virtual QString boxText(Box box) const = 0;
    virtual void setBoxText(Box box, const QString &text) = 0;

    // The red status label.
    virtual void setLabel(const QString &text) = 0;
    // More about the label's text, such as why each missing page is missing; cleared by
    // the next setLabel. For a view with no place for it, nothing.
    virtual void setLabelToolTip(const QString &text) { (void)text; }
    // Panel 0 (what a worker is busy with) or 1 (what has finished) of the status bar.
    virtual void setPanel(int index, const QString &text) = 0;
    // The run has reached `stage`; called right after the status text that says so.
    virtual void stageReached(RunStage stage) { (void)stage; }
    // A tile worker has fetched tile `tile` of `page` into its file (or found it there).
    virtual void tileFetched(int page, int tile) { (void)page, (void)tile; }
    // A page worker has used the tiles of `page`, which are gone now: its image written
    // (`written`), or its stitch failed and the refill fetches the tiles again.
    virtual void pageStitched(int page, bool written) { (void)page, (void)written; }

    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual bool isButtonEnabled(Button button) const = 0;

    // Whether the "use the system proxy" box is ticked.
    virtual bool proxyTicked() const = 0;

    // The completion counter; setCounterMinimum/Maximum throw RangeError for a bad range.
    virtual void setCounterMinimum(int value) = 0;
    virtual void setCounterMaximum(int value) = 0;
    virtual void setCounterStep(int value) = 0;
    virtual void setCounterPosition(int value) = 0;
    virtual void stepCounter() = 0;
    virtual int counterPosition() const = 0;

    // Dispatch what is queued for the window thread (clicks, ends of workers) and return.
    virtual void processPendingEvents() = 0;
    // Return after about `ms` milliseconds, the window staying responsive meanwhile.
    virtual void waitWithMessages(int ms) = 0;
    // Return once `done` holds, the window staying responsive meanwhile. `done` is asked
    // after every pass of message processing; whatever makes it true must do so from an
    // event it posts to the window thread (a queued call), which also wakes the wait.
    virtual void waitWithMessagesUntil(const std::function<bool()> &done);
    // The critical error box: message, the application title as caption, OK.
    virtual void showError(const QString &message) = 0;

protected:
    // waitWithMessages for views whose messages are this thread's Qt events: sleeps in
    // the event dispatcher between events, woken by a timer at the deadline.
    void waitProcessingEvents(int ms);
};

} // namespace velmora
