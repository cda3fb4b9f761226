#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/mainview.h"
#include "core/completioncounter.h"

// A view that keeps what the actions show and logs every change, in order, as
// "label: …", "panel1: …", "enabled downpic: 0", "wait: 20", "error: …".
class RecordingView : public velmora::MainView
{
public:
    RecordingView();

    QString boxText(Box box) const override { return boxes.at(box); }
    void setBoxText(Box box, const QString &text) override;
    void setLabel(const QString &text) override;
    void setLabelToolTip(const QString &text) override { labelToolTip = text; }
    void setPanel(int index, const QString &text) override;
    void stageReached(velmora::RunStage stage) override { stages.push_back(stage); }
    void tileFetched(int page, int tile) override { fetchedTiles.emplace(page, tile); }
    void pageStitched(int page, bool written) override { stitchedPages.emplace_back(page, written); }
    void setButtonEnabled(Button button, bool enabled) override;
    bool isButtonEnabled(Button button) const override { return enabled.at(button); }
    bool proxyTicked() const override { return ticked; }
    void setCounterMinimum(int value) override { counter.setMinimum(value); }
    void setCounterMaximum(int value) override { counter.setMaximum(value); }
    void setCounterStep(int value) override { counter.setStep(value); }
    void setCounterPosition(int value) override { counter.setPosition(value); }
    void stepCounter() override { counter.stepIt(); }
    int counterPosition() const override { return counter.position(); }
    void processPendingEvents() override;
    void waitWithMessages(int ms) override;
    void showError(const QString &message) override;

    // Runs the event loop until `done` holds or `timeout` passes; false on time-out.
    static bool runUntil(const std::function<bool()> &done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // The log entries that start with `prefix`.
    QStringList entries(const QString &prefix) const;
    // Whether an entry of `history` from position `from` on starts with one of `prefixes`.
    bool loggedSince(qsizetype from, const QStringList &prefixes) const;

    // Called after every panel text, with the panel and the text.
    std::function<void(int, const QString &)> onPanel;

    std::map<Box, QString> boxes;
    std::map<Button, bool> enabled;
    QString label;
    QString labelToolTip;
    QString panels[2];
    bool ticked = false;
    velmora::CompletionCounter counter;
    QStringList log;
    // Every entry `log` ever got, in order. Tests clear `log` but never this, so its size
    // marks a moment: an entry found beyond the mark was made after it, not left over.
    QStringList history;
    QStringList errors;
    // What the actions reported as values, apart from the log, in order.
    std::vector<velmora::RunStage> stages;
    std::set<std::pair<int, int>> fetchedTiles;
    std::vector<std::pair<int, bool>> stitchedPages;

private:
    // Appends `entry` to `log` and `history`.
    void record(const QString &entry);
};
