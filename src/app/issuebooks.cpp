#include "app/issuebooks.h"

#include "core/book.h"
#include "core/cbzwriter.h"
#include "core/encoding.h"
#include "core/pdfwriter.h"

namespace velmora {

std::vector<std::string> PackIssue(const AppState &state, int first, int last, BookChoice choice,
                                   const std::atomic_bool *stop)
{
    std::vector<std::string> written;
    if (!choice.any())
        return written;
    // The title as the reader page shows it; the folder's name when the page showed none.
    const std::string title =
        state.IssueTitle.empty() ? GbkToUtf8(state.MagazineTitle) : state.IssueTitle;
    Book book = CollectBook(title, state.SaveDir, first, last);
    book.web = state.ReaderAddress;
    if (choice.cbz) {
        const std::string path = BookPath(state.SaveDir, ".cbz");
        WriteCbz(path, book, stop);
        written.push_back(path);
    }
    if (choice.pdf) {
        const std::string path = BookPath(state.SaveDir, ".pdf");
        WritePdf(path, book, stop);
        written.push_back(path);
    }
    return written;
}

} // namespace velmora
