/*
 * Builds the plain-text summary that --simulate prints for one issue, from its state and the
 * chosen options. Every value that the site or the user gave is escaped for the terminal.
 */
#include "cli/dryrun.h"

#include <QStringList>

#include "core/book.h"
#include "core/terminaltext.h"

namespace velmora {

QString DryRun::report(const AppState &state, const CliOptions &options, int pageCount, int first,
                       int last, bool probeFirst, bool probeLast)
{
    // What the site or the user gave is escaped as on a terminal, and every value goes in
    // with one substitution: a title holding "%1" is printed as it is.
    const auto shown = [](const std::string &text) { return QString::fromStdString(EscapeForTerminal(text)); };
    const QString folder = shown(state.SaveDir);
    // When probing, the range shown starts at 1 or ends at pageCount-1, and the probed page is
    // named apart. For example, 20 pages probing both ends gives "pages 1 to 19, and page 0 and
    // page 20 if the site serves them".
    QString pages = tr("pages %1 to %2").arg(QString::number(probeFirst ? 1 : first), QString::number(probeLast ? pageCount - 1 : last));
    if (probeFirst && probeLast)
        pages += tr(", and page 0 and page %1 if the site serves them").arg(pageCount);
    else if (probeFirst)
        pages += tr(", and page 0 if the site serves it");
    else if (probeLast)
        pages += tr(", and page %1 if the site serves it").arg(pageCount);
    // Books are listed in a fixed order: cbz, pdf, epub, then info.json. With none enabled the
    // line reads "none".
    QStringList books;
    if (options.books.cbz)
        books << shown(BookPath(state.SaveDir, ".cbz"));
    if (options.books.pdf)
        books << shown(BookPath(state.SaveDir, ".pdf"));
    if (options.books.epub)
        books << shown(BookPath(state.SaveDir, ".epub"));
    if (options.writeInfo)
        books << folder + QStringLiteral("/info.json");
    return tr("%1\n  title: %2\n  pages: 共%3页; %4\n  tiles per page: %5\n"
              "  folder: %6\n  books: %7\n")
        .arg(shown(state.ReaderAddress), shown(state.IssueTitle), QString::number(pageCount), pages,
             QString::number(state.TilesPerPage), folder,
             books.isEmpty() ? tr("none") : books.join(QStringLiteral(", ")));
}

} // namespace velmora
