#include "cli/readercache.h"

#include <QRegularExpression>
#include <QStandardPaths>

namespace velmora {

QString ReaderCacheFolder(const QString &itemId)
{
    static const QRegularExpression plainId(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/velmora-downloader/")
        + (plainId.match(itemId).hasMatch() ? itemId : QStringLiteral("other"));
}

} // namespace velmora
