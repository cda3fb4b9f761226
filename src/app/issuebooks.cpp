#include "app/issuebooks.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include "core/cbzwriter.h"
#include "core/encoding.h"
#include "core/epubwriter.h"
#include "core/issueseries.h"
#include "core/pdfwriter.h"

namespace velmora {

namespace {

// RFC 4122's namespace for URLs.
const QUuid UrlNamespace(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}"));

} // namespace

Book IssueBook(const AppState &state, int first, int last)
{
    // The title as the reader page shows it; the folder's name when the page showed none.
    const std::string title =
        state.IssueTitle.empty() ? GbkToUtf8(state.MagazineTitle) : state.IssueTitle;
    Book book = CollectBook(title, state.SaveDir, first, last);
    book.web = state.ReaderAddress;
    book.series = ParseIssueSeries(title);
    // A name-based UUID: the same address, or without one the same title, always gives
    // the same identifier.
    const std::string name = state.ReaderAddress.empty() ? title : state.ReaderAddress;
    book.identifier = "urn:uuid:"
                      + QUuid::createUuidV5(UrlNamespace, QByteArray::fromStdString(name))
                            .toString(QUuid::WithoutBraces)
                            .toStdString();
    const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
    book.time = BookTime(book.series, epoch.isNull() ? nullptr : epoch.constData());
    return book;
}

std::vector<std::string> PackIssue(const AppState &state, int first, int last, BookChoice choice,
                                   const std::atomic_bool *stop)
{
    std::vector<std::string> written;
    if (!choice.any())
        return written;
    const Book book = IssueBook(state, first, last);
    struct Format
    {
        bool chosen;
        const char *extension;
        void (*write)(const std::string &, const Book &, const std::atomic_bool *);
    };
    const Format formats[] = {
        {choice.cbz, ".cbz", &WriteCbz},
        {choice.pdf, ".pdf", &WritePdf},
        {choice.epub, ".epub", &WriteEpub},
    };
    for (const Format &format : formats) {
        if (!format.chosen)
            continue;
        const std::string path = BookPath(state.SaveDir, format.extension);
        format.write(path, book, stop);
        written.push_back(path);
    }
    return written;
}

} // namespace velmora
