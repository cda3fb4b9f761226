#pragma once

#include <QString>

namespace velmora {

// The folder where the command line keeps an issue's reader page, a working copy that
// does not belong among the issues: $XDG_CACHE_HOME/velmora-downloader/<item id>, or
// .../other for an id that is no plain name. Not created here.
QString ReaderCacheFolder(const QString &itemId);

// Makes `folder` (a ReaderCacheFolder) when missing and removes what a run that was killed
// while writing there left: its temporary files whose writer is gone (see
// RemoveOrphanedTemporaryFiles; another run's file at work stays). False when the folder
// cannot be made.
bool MakeReaderCacheFolder(const QString &folder);

} // namespace velmora
