#pragma once

#include <QString>

namespace velmora {

// The folder where the command line keeps an issue's reader page, a working copy that
// does not belong among the issues: $XDG_CACHE_HOME/velmora-downloader/<item id>, or
// .../other for an id that is no plain name. Not created here.
QString ReaderCacheFolder(const QString &itemId);

} // namespace velmora
