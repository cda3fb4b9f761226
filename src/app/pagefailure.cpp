#include "app/pagefailure.h"

#include <cstdlib>
#include <initializer_list>

#include <QCoreApplication>

#include "app/errormessage.h"
#include "core/error.h"

namespace velmora {

namespace {

constexpr int ListedPages = 10;

bool anyPartIs(const Error &error, std::initializer_list<ErrorKind> kinds)
{
    for (const ErrorPart &part : error.parts())
        for (const ErrorKind kind : kinds)
            if (part.kind == kind)
                return true;
    return false;
}

} // namespace

PageFailure PageFailure::fromError(const std::exception &error, const std::string &tile)
{
    PageFailure failure;
    failure.tile = tile;
    const auto *coreError = dynamic_cast<const Error *>(&error);
    if (!coreError) {
        failure.detail = ErrorMessage(error).toStdString();
        return failure;
    }
    const ErrorPart &cause = coreError->parts().back();
    if (dynamic_cast<const DiskError *>(&error)) {
        failure.kind = Kind::Disk;
        failure.detail = ErrorMessage(error).toStdString();
    } else if (anyPartIs(*coreError, {ErrorKind::IncompleteJpeg, ErrorKind::NoStartMarker,
                                      ErrorKind::NoEndMarker, ErrorKind::UnreadableHeader,
                                      ErrorKind::TileNotJpeg, ErrorKind::TileNoPixels,
                                      ErrorKind::TileUnreadableBecause})) {
        failure.kind = Kind::NotJpeg;
    } else if (cause.kind == ErrorKind::TooSlow || cause.kind == ErrorKind::TooSlowFrom) {
        failure.kind = Kind::TooSlow;
    } else if (cause.kind == ErrorKind::PageTooLarge && cause.values.size() >= 2) {
        failure.kind = Kind::TooLarge;
        failure.width = std::atoi(cause.values[0].c_str());
        failure.height = std::atoi(cause.values[1].c_str());
    } else if (cause.kind == ErrorKind::HttpStatus) {
        failure.kind = Kind::HttpStatus;
        failure.status = coreError->code();
    } else if (!tile.empty()) {
        // The network library's reason, without the step it happened in.
        failure.kind = Kind::Connection;
        failure.detail = ErrorMessage(Error(cause.kind, cause.values, coreError->code())).toStdString();
    } else {
        failure.detail = ErrorMessage(error).toStdString();
    }
    return failure;
}

QString PageFailure::text() const
{
    const QString tileName = QString::fromStdString(tile);
    const QString what = QString::fromStdString(detail);
    QString reason;
    switch (kind) {
    case Kind::HttpStatus:
        reason = tr("HTTP %1").arg(status);
        break;
    case Kind::TooSlow:
        reason = tr("too slow");
        break;
    case Kind::NotJpeg:
        reason = tr("not a complete JPEG");
        break;
    case Kind::TooLarge:
        return tr("image too large (%1×%2)").arg(QString::number(width), QString::number(height));
    case Kind::Connection:
        reason = tr("connection failed: %1").arg(what);
        break;
    case Kind::Disk:
        return tr("disk error: %1").arg(what);
    case Kind::Other:
        reason = what;
        break;
    }
    return tileName.isEmpty() ? reason : tr("tile %1: %2").arg(tileName, reason);
}

void PageReports::record(int page, PageFailure failure)
{
    const std::lock_guard lock(m_mutex);
    m_failures[page] = std::move(failure);
}

std::map<int, PageFailure> PageReports::all() const
{
    const std::lock_guard lock(m_mutex);
    return m_failures;
}

void PageReports::recordJoin(int page, bool lossless)
{
    const std::lock_guard lock(m_mutex);
    m_joins[page] = lossless;
}

std::map<int, bool> PageReports::joins() const
{
    const std::lock_guard lock(m_mutex);
    return m_joins;
}

QStringList MissingPageLines(const QList<int> &missing, const std::map<int, PageFailure> &failures)
{
    QStringList lines;
    for (int i = 0; i < missing.size() && i < ListedPages; ++i) {
        const auto found = failures.find(missing[i]);
        const QString reason = found == failures.end()
                                   ? PageFailure::tr("no tile of it failed; it could not be stitched")
                                   : found->second.text();
        lines << PageFailure::tr("page %1: %2").arg(QString::number(missing[i]), reason);
    }
    if (missing.size() > ListedPages)
        lines << PageFailure::tr("and %1 more pages").arg(missing.size() - ListedPages);
    return lines;
}

} // namespace velmora
