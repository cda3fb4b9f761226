#include "app/pagefailure.h"

#include <cstdio>
#include <string_view>

#include <QCoreApplication>

#include "core/error.h"

namespace velmora {

namespace {

constexpr int ListedPages = 10;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The reason after the context the core puts first ("while fetching tile X: reason").
std::string reasonOf(const std::string &message)
{
    const std::size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("PageFailure", text);
}

} // namespace

PageFailure PageFailure::fromError(const std::exception &error, const std::string &tile)
{
    PageFailure failure;
    failure.tile = tile;
    const std::string message = error.what();
    const auto *coreError = dynamic_cast<const Error *>(&error);
    const long code = coreError ? coreError->code() : 0;
    int width = 0;
    int height = 0;
    const std::size_t size = message.find("the page would be ");
    if (dynamic_cast<const DiskError *>(&error)) {
        failure.kind = Kind::Disk;
        failure.detail = message;
    } else if (contains(message, "not a complete JPEG") || contains(message, "not a readable JPEG")) {
        failure.kind = Kind::NotJpeg;
    } else if (contains(message, ": too slow")) {
        failure.kind = Kind::TooSlow;
    } else if (size != std::string::npos
               && std::sscanf(message.c_str() + size, "the page would be %dx%d", &width, &height) == 2) {
        failure.kind = Kind::TooLarge;
        failure.width = width;
        failure.height = height;
    } else if (code >= 100 && code <= 999 && contains(message, ": HTTP ")) {
        failure.kind = Kind::HttpStatus;
        failure.status = code;
    } else if (!tile.empty()) {
        failure.kind = Kind::Connection;
        failure.detail = reasonOf(message);
    } else {
        failure.detail = message;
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
        return tr("image too large (%1×%2)").arg(width).arg(height);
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
                                   ? tr("no tile of it failed; it could not be stitched")
                                   : found->second.text();
        lines << tr("page %1: %2").arg(missing[i]).arg(reason);
    }
    if (missing.size() > ListedPages)
        lines << tr("and %1 more pages").arg(missing.size() - ListedPages);
    return lines;
}

} // namespace velmora
