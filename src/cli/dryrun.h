#pragma once

#include <QCoreApplication>
#include <QString>

#include "app/appstate.h"
#include "cli/commandline.h"

namespace velmora {

// What --simulate reports of an initialised issue: address, title, pages, tiles per
// page, folder and the books a run would write. Nothing is fetched or written for it.
class DryRun
{
    Q_DECLARE_TR_FUNCTIONS(velmora::DryRun)

public:
    // `first`..`last` is the range asked for; `probeFirst`/`probeLast` say that page 0 /
    // page `pageCount` would be asked of the site first.
    static QString report(const AppState &state, const CliOptions &options, int pageCount,
                          int first, int last, bool probeFirst, bool probeLast);
};

} // namespace velmora
