/*
 * Marks, in milliseconds on one clock started at construction, when each stage of an issue's run
 * began or ended, and turns the marks into one translated line of seconds. Every mark holds -1
 * until it is set. The plain setters overwrite on each call, while reached() keeps the first
 * download and assembly ends it sees. line() can be read at any time, taking now as the end while
 * ended() has not been called.
 */
#include "cli/issuetimings.h"

#include <algorithm>

namespace velmora {

IssueTimings::IssueTimings()
{
    m_clock.start();
}

void IssueTimings::initialiseEnded()
{
    m_initialised = m_clock.elapsed();
}

void IssueTimings::probesStarted()
{
    m_probesStarted = m_clock.elapsed();
}

void IssueTimings::probesEnded()
{
    m_probesEnded = m_clock.elapsed();
}

void IssueTimings::downloadStarted()
{
    m_downloadStarted = m_clock.elapsed();
}

void IssueTimings::reached(RunStage stage)
{
    const qint64 now = m_clock.elapsed();
    switch (stage) {
    case RunStage::DownloadFinished:
        if (m_downloadEnded < 0)
            m_downloadEnded = now;
        break;
    case RunStage::RefillStarted:
        if (m_refillStarted < 0)
            m_refillStarted = now;
        // A refill starting also closes assembly if nothing closed it yet, so assembly's span
        // stops where the first refill begins.
        [[fallthrough]];
    case RunStage::AssemblyComplete:
    case RunStage::RefillGaveUp:
        if (m_assemblyEnded < 0)
            m_assemblyEnded = now;
        break;
    case RunStage::DownloadStarted:
    case RunStage::DownloadStopped:
    case RunStage::AssemblyStopped:
        break;
    }
}

void IssueTimings::ended()
{
    m_ended = m_clock.elapsed();
}

QString IssueTimings::seconds(qint64 ms)
{
    // Two decimals: 1234 ms gives "1.23".
    return QString::number(ms / 1000.0, 'f', 2);
}

QString IssueTimings::line() const
{
    const qint64 end = m_ended >= 0 ? m_ended : m_clock.elapsed();
    // A stage that never began took no time; one that never ended lasted to the end.
    const auto span = [end](qint64 from, qint64 to) -> qint64 {
        if (from < 0)
            return 0;
        return (to >= 0 ? to : end) - from;
    };
    return tr("time: initialise %1 s, probes %2 s, download %3 s, assembly %4 s, refill %5 s, "
              "whole issue %6 s")
        .arg(seconds(std::max<qint64>(m_initialised, 0)),
             seconds(span(m_probesStarted, m_probesEnded)),
             seconds(span(m_downloadStarted, m_downloadEnded)),
             seconds(span(m_downloadEnded, m_assemblyEnded)),
             seconds(span(m_refillStarted, m_ended)),
             seconds(end));
}

} // namespace velmora
