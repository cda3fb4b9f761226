/*
 * Builds an item's reader cache path under the generic cache location and, when making the folder,
 * clears temporary files left by killed writers.
 */
#include "cli/readercache.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include "core/leftovers.h"

namespace velmora {

QString ReaderCacheFolder(const QString &itemId)
{
    // Ids outside 1 to 64 letters, digits, '_' or '-' share "other", so no id adds a slash or '..'
    // to the path.
    static const QRegularExpression plainId(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/velmora-downloader/")
        + (plainId.match(itemId).hasMatch() ? itemId : QStringLiteral("other"));
}

bool MakeReaderCacheFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    RemoveOrphanedTemporaryFiles(QFile::encodeName(folder).toStdString());
    return true;
}

} // namespace velmora
