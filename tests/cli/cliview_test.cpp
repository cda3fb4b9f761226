// How an issue ended, for the exit status, comes from the stages the actions report, never
// from the texts shown beside them: a text changed or shown without its stage changes nothing.

#include "cli/cliview.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using velmora::CliView;
using velmora::RunStage;

namespace {

// One action as the view would see it: a text for a panel and, if it has one, the stage it stands
// for; a step without a stage only sets the text.
struct Step
{
    int panel;
    QString text;
    std::optional<RunStage> stage;
};

// Each case replays its steps on a fresh view, then checks the outcome and the texts given to
// onStage. The expected lists show that only some stages reach onStage: DownloadFinished and the
// two stop stages pass nothing, while AssemblyComplete and both refill stages pass the panel text
// set just before them.
TEST(CliView, TheOutcomeFollowsTheReportedStageNotTheText)
{
    using Outcome = CliView::Outcome;
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        Outcome outcome;
        QStringList stagesShown;
    };
    const Case cases[] = {
        {"complete run",
         {{1, QStringLiteral("下载完毕"), RunStage::DownloadFinished},
          {1, QStringLiteral("组图完毕"), RunStage::AssemblyComplete}},
         Outcome::Complete,
         {QStringLiteral("组图完毕")}},
        {"refill given up",
         {{1, QStringLiteral("补图开始"), RunStage::RefillStarted},
          {1, QStringLiteral("补图停止"), RunStage::RefillGaveUp}},
         Outcome::GaveUp,
         {QStringLiteral("补图开始"), QStringLiteral("补图停止")}},
        {"the texts alone end nothing",
         {{1, QStringLiteral("组图完毕"), std::nullopt},
          {0, QStringLiteral("组图完毕"), std::nullopt},
          {1, QStringLiteral("补图停止"), std::nullopt}},
         Outcome::Running,
         {}},
        {"a changed text ends the run all the same",
         {{1, QStringLiteral("Assembly complete"), RunStage::AssemblyComplete}},
         Outcome::Complete,
         {QStringLiteral("Assembly complete")}},
        {"the first end counts",
         {{1, QStringLiteral("补图停止"), RunStage::RefillGaveUp},
          {1, QStringLiteral("组图完毕"), RunStage::AssemblyComplete}},
         Outcome::GaveUp,
         {QStringLiteral("补图停止"), QStringLiteral("组图完毕")}},
        {"a stop is no end of its own: its error follows",
         {{1, QStringLiteral("组图停止"), RunStage::AssemblyStopped},
          {1, QStringLiteral("下载停止"), RunStage::DownloadStopped}},
         Outcome::Running,
         {}},
        {"page texts are not stages",
         {{1, QStringLiteral("第3页下载完毕"), std::nullopt},
          {1, QStringLiteral("第3页组合成功"), std::nullopt}},
         Outcome::Running,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no outcome or recorded text carries over from the case
        // before.
        CliView view(false);
        QStringList shown;
        // Records every text the view reports as a stage, in order; a case expecting an empty list
        // requires that the view never calls this.
        view.onStage = [&shown](const QString &text) { shown << text; };
        for (const Step &step : c.steps) {
            view.setPanel(step.panel, step.text);
            // The stage comes after its text, as the program reports it, so the text recorded for
            // a stage is the one just set; in the changed-text case that is the English text.
            if (step.stage)
                view.stageReached(*step.stage);
        }
        EXPECT_EQ(view.outcome(), c.outcome);
        EXPECT_EQ(shown, c.stagesShown);
    }
}

// After the first error, neither a later AssemblyComplete nor a second error changes the outcome
// or replaces the first text.
TEST(CliView, AnErrorEndsTheRunOnceWithItsText)
{
    CliView view(false);
    view.showError(QStringLiteral("first"));
    view.stageReached(RunStage::AssemblyComplete);
    view.showError(QStringLiteral("second"));
    EXPECT_EQ(view.outcome(), CliView::Outcome::Failed);
    EXPECT_EQ(view.errorText(), QStringLiteral("first"));
}

} // namespace
