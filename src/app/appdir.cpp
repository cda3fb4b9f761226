#include "app/appdir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velmora {

namespace {

QString withTrailingSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Permission bits do not settle this (root writes through them, ACLs and read-only
// mounts override them), so create a file and remove it again.
bool canCreateFilesIn(const QString &dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".velmora-write-probe-XXXXXX")));
    return probe.open();
}

// Installed programs live in the "bin" folder of a prefix, shared with every other
// program there: pages and issue folders do not belong in it, even when it is writable.
bool isInstallBinFolder(const QString &dir)
{
    const QFileInfo info(QDir::cleanPath(dir));
    const QString canonical = info.canonicalFilePath();
    return QFileInfo(canonical.isEmpty() ? info.filePath() : canonical).fileName()
           == QStringLiteral("bin");
}

} // namespace

std::string chooseAppDir(const QString &programDir)
{
    if (!isInstallBinFolder(programDir) && canCreateFilesIn(programDir))
        return withTrailingSlash(programDir).toStdString();

    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    const QString dir = QDir::cleanPath(base + QStringLiteral("/velmora-downloader"));
    QDir().mkpath(dir);
    return withTrailingSlash(dir).toStdString();
}

} // namespace velmora
