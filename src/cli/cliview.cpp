#include "cli/cliview.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace velmora {

namespace {

const QString NoProxyText = QStringLiteral("你的IE没有使用的代理服务器");
const QString ReadyText = QStringLiteral("已获取下载参数，可以点击下载");

// Stages whose panel text is worth a line of its own: those that end a run or start the
// next one. The label's texts are shown anyway ("下载完毕" is the label's too, and it has
// said so already); the stops come with their error.
bool showsPanelText(RunStage stage)
{
    switch (stage) {
    case RunStage::AssemblyComplete:
    case RunStage::RefillStarted:
    case RunStage::RefillGaveUp:
        return true;
    case RunStage::DownloadStarted:
    case RunStage::DownloadFinished:
    case RunStage::DownloadStopped:
    case RunStage::AssemblyStopped:
        break;
    }
    return false;
}

} // namespace

CliView::CliView(bool proxyTicked)
    : m_boxes{{Box::ISBN, QString()},
              {Box::Edit4, QStringLiteral("1")},
              {Box::Edit7, QStringLiteral("5")},
              {Box::Edit1, QStringLiteral("12")}}
    , m_enabled{{Button::Button1, true}, {Button::Downpic, true}, {Button::Button3, true}}
    , m_proxyTicked(proxyTicked)
{
}

QString CliView::boxText(Box box) const
{
    return m_boxes.at(box);
}

void CliView::setBoxText(Box box, const QString &text)
{
    m_boxes[box] = text;
}

void CliView::reportStage(const QString &text)
{
    if (onStage)
        onStage(text);
}

void CliView::setLabelToolTip(const QString &text)
{
    m_labelToolTip = text;
}

void CliView::setLabel(const QString &text)
{
    m_label = text;
    m_labelToolTip.clear();
    // Without --system-proxy nobody asked for a proxy, so its absence is no news; the
    // window replaces this text at once anyway. The invitation to click is the window's;
    // the command line says what Initialise found instead.
    if ((text == NoProxyText && !m_proxyTicked) || text == ReadyText)
        return;
    reportStage(text);
}

void CliView::setPanel(int index, const QString &text)
{
    if (index < 0 || index > 1)
        return;
    m_panels[index] = text;
}

void CliView::stageReached(RunStage stage)
{
    if (showsPanelText(stage))
        reportStage(m_panels[1]);
    if (m_outcome == Outcome::Running) {
        if (stage == RunStage::AssemblyComplete)
            m_outcome = Outcome::Complete;
        else if (stage == RunStage::RefillGaveUp)
            m_outcome = Outcome::GaveUp;
    }
    if (onStageReached)
        onStageReached(stage);
}

void CliView::tileFetched(int page, int tile)
{
    if (onTileFetched)
        onTileFetched(page, tile);
}

void CliView::pageStitched(int page, bool written)
{
    if (onPageStitched)
        onPageStitched(page, written);
}

void CliView::setButtonEnabled(Button button, bool enabled)
{
    m_enabled[button] = enabled;
}

bool CliView::isButtonEnabled(Button button) const
{
    return m_enabled.at(button);
}

bool CliView::proxyTicked() const
{
    return m_proxyTicked;
}

void CliView::setCounterMinimum(int value)
{
    m_counter.setMinimum(value);
}

void CliView::setCounterMaximum(int value)
{
    m_counter.setMaximum(value);
}

void CliView::setCounterStep(int value)
{
    m_counter.setStep(value);
}

void CliView::setCounterPosition(int value)
{
    m_counter.setPosition(value);
}

void CliView::stepCounter()
{
    m_counter.stepIt();
}

int CliView::counterPosition() const
{
    return m_counter.position();
}

void CliView::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CliView::waitWithMessages(int ms)
{
    waitProcessingEvents(ms);
}

void CliView::showError(const QString &message)
{
    if (m_outcome == Outcome::Running) {
        m_outcome = Outcome::Failed;
        m_error = message;
    }
    if (onError)
        onError(message);
}

} // namespace velmora
