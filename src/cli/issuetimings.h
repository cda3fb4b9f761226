#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include "app/mainview.h"

namespace velmora {

// Where the time of one issue went, from the stages of its run: Initialise, the
// probes of the range's ends, the download of the range, the assembly after it and the
// refills. Stages that overlap (the probes run while the range downloads) each keep
// their own span.
class IssueTimings
{
    Q_DECLARE_TR_FUNCTIONS(velmora::IssueTimings)

public:
    // Starts the issue's clock.
    IssueTimings();

    void initialiseEnded();
    void probesStarted();
    void probesEnded();
    void downloadStarted();
    // A stage the run has reached.
    void reached(RunStage stage);
    // The issue's run is over.
    void ended();

    // One line: "initialise 0.12 s, probes 1.00 s, download 60.03 s, ...".
    QString line() const;

private:
    static QString seconds(qint64 ms);

    QElapsedTimer m_clock;
    qint64 m_initialised = -1;
    qint64 m_probesStarted = -1;
    qint64 m_probesEnded = -1;
    qint64 m_downloadStarted = -1;
    qint64 m_downloadEnded = -1;
    qint64 m_assemblyEnded = -1;
    qint64 m_refillStarted = -1;
    qint64 m_ended = -1;
};

} // namespace velmora
