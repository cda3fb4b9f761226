#pragma once

#include <functional>
#include <map>

#include <QString>

#include "app/mainview.h"
#include "core/completioncounter.h"

namespace velmora {

// The view the actions talk to when there is no window: it keeps the boxes, buttons and
// the completion counter as plain values, and turns the stages the actions report into
// the outcome of the issue and into progress reports. Every call is made on the main thread.
class CliView : public MainView
{
public:
    // How the run has ended so far.
    enum class Outcome {
        Running,
        Complete,  // every page of the range has its image
        GaveUp,    // the refill stopped with pages missing; label() names them
        Failed,    // an action ended with an error; errorText() holds it
    };

    explicit CliView(bool proxyTicked);

    Outcome outcome() const { return m_outcome; }
    QString label() const { return m_label; }
    // Why each missing page is missing, one line a page, when the run gave up.
    QString labelToolTip() const { return m_labelToolTip; }
    QString errorText() const { return m_error; }

    // A status text that marks a stage: label texts and the run texts of panel 1.
    std::function<void(const QString &)> onStage;
    // A stage the actions reported, right after its text.
    std::function<void(RunStage)> onStageReached;
    // A tile worker has fetched a tile of a page.
    std::function<void(int page, int tile)> onTileFetched;
    // A page worker has used the tiles of a page: its image written, or not.
    std::function<void(int page, bool written)> onPageStitched;
    // An action ended with this error.
    std::function<void(const QString &)> onError;

    // MainView
    QString boxText(Box box) const override;
    void setBoxText(Box box, const QString &text) override;
    void setLabel(const QString &text) override;
    void setLabelToolTip(const QString &text) override;
    void setPanel(int index, const QString &text) override;
    void stageReached(RunStage stage) override;
    void tileFetched(int page, int tile) override;
    void pageStitched(int page, bool written) override;
    void setButtonEnabled(Button button, bool enabled) override;
    bool isButtonEnabled(Button button) const override;
    bool proxyTicked() const override;
    void setCounterMinimum(int value) override;
    void setCounterMaximum(int value) override;
    void setCounterStep(int value) override;
    void setCounterPosition(int value) override;
    void stepCounter() override;
    int counterPosition() const override;
    void processPendingEvents() override;
    void waitWithMessages(int ms) override;
    void showError(const QString &message) override;

private:
    void reportStage(const QString &text);

    std::map<Box, QString> m_boxes;
    std::map<Button, bool> m_enabled;
    bool m_proxyTicked;
    QString m_label;
    QString m_labelToolTip;
    QString m_panels[2];
    CompletionCounter m_counter;
    Outcome m_outcome = Outcome::Running;
    QString m_error;
};

} // namespace velmora
