#include "cli/dryrun.h"

#include <QStringList>

#include "core/book.h"

namespace velmora {

QString DryRun::report(const AppState &state, const CliOptions &options, int pageCount, int first,
                       int last, bool probeFirst, bool probeLast)
{
    const QString folder = QString::fromStdString(state.SaveDir);
    QString pages = tr("pages %1 to %2").arg(probeFirst ? 1 : first).arg(probeLast ? pageCount - 1 : last);
    if (probeFirst && probeLast)
        pages += tr(", and page 0 and page %1 if the site serves them").arg(pageCount);
    else if (probeFirst)
        pages += tr(", and page 0 if the site serves it");
    else if (probeLast)
        pages += tr(", and page %1 if the site serves it").arg(pageCount);
    QStringList books;
    if (options.books.cbz)
        books << QString::fromStdString(BookPath(state.SaveDir, ".cbz"));
    if (options.books.pdf)
        books << QString::fromStdString(BookPath(state.SaveDir, ".pdf"));
    if (options.books.epub)
        books << QString::fromStdString(BookPath(state.SaveDir, ".epub"));
    if (options.writeInfo)
        books << folder + QStringLiteral("/info.json");
    return tr("%1\n  title: %2\n  pages: 共%3页; %4\n  tiles per page: %5\n"
              "  folder: %6\n  books: %7\n")
        .arg(QString::fromStdString(state.ReaderAddress), QString::fromStdString(state.IssueTitle))
        .arg(pageCount)
        .arg(pages)
        .arg(state.TilesPerPage)
        .arg(folder, books.isEmpty() ? tr("none") : books.join(QStringLiteral(", ")));
}

} // namespace velmora
