#pragma once

#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "app/actions.h"
#include "app/appstate.h"

namespace velmora {

// Whether the site serves one page of an issue, asked with one paced request for the
// page's first tile (kept when it comes). Pages 0 and N belong to an issue only when the
// site serves them.
class PageProbe
{
    Q_DECLARE_TR_FUNCTIONS(velmora::PageProbe)

public:
    // Gives up its request at once when `cancelled` is raised.
    PageProbe(const AppState &state, const Pauses &pauses, bool systemProxy,
              std::shared_ptr<const std::atomic_bool> cancelled);

    // Whether the site serves `page`. A failure that may pass (a 5xx status, a body cut
    // short, a reset connection, an answer too slow) is tried again, and after the last
    // attempt the page is kept; only an answer that the page is not there (a 4xx status,
    // an empty body or one that is no JPEG at all) says no. `why` tells, but for a plain
    // "no such page" (HTTP 404 or 410), where it stays empty. Throws DiskError when the
    // tile cannot be written, and the transfer's Error when it was cancelled.
    bool serves(int page, QString &why) const;

private:
    const AppState &m_state;
    Pauses m_pauses;
    bool m_systemProxy;
    std::shared_ptr<const std::atomic_bool> m_cancelled;
};

// What asking for both ends of an issue found: the range they leave, and a note on each
// end asked about, page 0's first.
struct EndProbes
{
    int first = 0;
    int last = 0;
    QStringList notes;    // end pages kept although the site's answer was a failure, and why
    QStringList leftOut;  // end pages the site does not serve, and why when it is more than "no such page"
};

// Asks `probe` about page 0 (when `probeFirst`) and page `pageCount` (when `probeLast`),
// both at once, and narrows first..last to the pages the site serves. Throws DiskError,
// and the transfer's Error when the probe was cancelled.
EndProbes ProbeEnds(const PageProbe &probe, int first, int last, int pageCount, bool probeFirst,
                    bool probeLast);

} // namespace velmora
