/*
 * Builds info.json for a finished issue: one entry per page of first..last with its file name,
 * JPEG width and height, byte count, SHA-256 and lossless-join flag, and one per book with its
 * name, size and hash. Title, ids, range, tiles per page and any series fields parsed from the
 * title sit at the top level. Each hash is computed by reading the file through
 * QCryptographicHash, and a page or book that cannot be read throws Error. The JSON is written
 * atomically and flushed, then its path returned.
 */
#include "cli/issueinfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "core/atomicfile.h"
#include "core/book.h"
#include "core/encoding.h"
#include "core/error.h"
#include "core/issueseries.h"
#include "core/naming.h"

namespace velmora {

namespace {

// Converts from UTF-8.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Returns lowercase hex; throws when the file cannot be opened or read to its end.
QString sha256Of(const std::string &file)
{
    QFile in(q(file));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in))
        throw Error("cannot read \"" + file + "\"");
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

std::string WriteIssueInfo(const AppState &state, int pageCount, int first, int last,
                           const std::map<int, bool> &joins, const std::vector<std::string> &books)
{
    QJsonArray pages;
    for (int page = first; page <= last; ++page) {
        // Hashed by full path, but the JSON holds only the name, PageName(page) plus ".jpg".
        const std::string file = PageImage(state.SaveDir, page);
        const BookPage header = ReadJpegHeader(file);
        QJsonObject entry{
            {QStringLiteral("page"), page},
            {QStringLiteral("file"), q(PageName(page) + ".jpg")},
            {QStringLiteral("width"), header.width},
            {QStringLiteral("height"), header.height},
            {QStringLiteral("bytes"), static_cast<qint64>(header.bytes)},
            {QStringLiteral("sha256"), sha256Of(file)},
        };
        // A page absent from joins gets JSON null rather than false, e.g. one stitched by an
        // earlier run.
        const auto join = joins.find(page);
        entry.insert(QStringLiteral("lossless"),
                     join == joins.end() ? QJsonValue() : QJsonValue(join->second));
        pages.append(entry);
    }
    QJsonArray bookList;
    for (const std::string &book : books) {
        // Keeps the part after the last '/', e.g. "a/b/c.pdf" gives "c.pdf"; a path without a
        // slash is kept whole.
        const std::size_t slash = book.rfind('/');
        bookList.append(QJsonObject{
            {QStringLiteral("file"), q(slash == std::string::npos ? book : book.substr(slash + 1))},
            {QStringLiteral("bytes"), QFileInfo(q(book)).size()},
            {QStringLiteral("sha256"), sha256Of(book)},
        });
    }
    // IssueTitle is preferred; an empty one falls back to the magazine title converted from GBK.
    const std::string title = state.IssueTitle.empty() ? GbkToUtf8(state.MagazineTitle) : state.IssueTitle;
    QJsonObject info{
        {QStringLiteral("title"), q(title)},
        {QStringLiteral("address"), q(state.ReaderAddress)},
        {QStringLiteral("item_id"), q(state.ItemId)},
        {QStringLiteral("magazine_id"), q(state.MagazineId)},
        {QStringLiteral("page_count"), pageCount},
        {QStringLiteral("first_page"), first},
        {QStringLiteral("last_page"), last},
        {QStringLiteral("tiles_per_page"), state.TilesPerPage},
        {QStringLiteral("pages"), pages},
        {QStringLiteral("books"), bookList},
    };
    // As the books hold them; none of these when the title does not name them.
    if (const std::optional<IssueSeries> series = ParseIssueSeries(title)) {
        // Series and number are written whenever the title parses; year and month only when
        // positive.
        info.insert(QStringLiteral("series"), q(series->series));
        info.insert(QStringLiteral("number"), series->number);
        if (series->year > 0)
            info.insert(QStringLiteral("year"), series->year);
        if (series->month > 0)
            info.insert(QStringLiteral("month"), series->month);
    }
    // Always in the issue's save folder, replacing any earlier info.json.
    const std::string path = state.SaveDir + "/info.json";
    const QByteArray json = QJsonDocument(info).toJson(QJsonDocument::Indented);
    // Synced with its folder: an archive line may follow that promises it is there.
    WriteFileAtomically(path, std::string_view(json.constData(), static_cast<std::size_t>(json.size())),
                        Durability::Flushed);
    return path;
}

} // namespace velmora
