// Initialise: read the issue's reader page, ask the site for the page layout, and
// prepare the output folder.

#include "app/actions.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "app/actionsprivate.h"
#include "core/atomicfile.h"
#include "core/encoding.h"
#include "core/error.h"
#include "core/http.h"
#include "core/leftovers.h"
#include "core/naming.h"
#include "core/pagelayout.h"
#include "core/readerpage.h"
#include "core/siteconfig.h"
#include "core/text.h"

namespace velmora {

namespace {

// Attempts at fetching the reader page; a failure is repeated at once.
constexpr int ReaderPageAttempts = 20;

// An attempt is not begun with less than this left of the budget: transfer limits are
// whole seconds.
constexpr auto ShortestAttempt = std::chrono::seconds(1);

// The limits of one attempt: the usual ones, cut to what is left of the budget, so that
// a silent or dripping server cannot keep an attempt going past it.
TransferLimits limitsWithin(std::chrono::steady_clock::duration left, const std::atomic_bool *cancel)
{
    TransferLimits limits;
    limits.cancel = cancel;
    const auto cap = std::max(std::chrono::round<std::chrono::seconds>(left), ShortestAttempt);
    limits.connectTimeout = std::min(limits.connectTimeout, cap);
    limits.slowTime = std::min<std::chrono::milliseconds>(limits.slowTime, cap);
    return limits;
}

// Once `budget` is spent, a failing fetch is not repeated any more, so a dead or silent
// host cannot keep the action going for twenty time-outs.
void fetchReaderPage(const std::string &address, const std::string &file,
                     std::chrono::seconds budget, const std::atomic_bool *cancel)
{
    const auto start = std::chrono::steady_clock::now();
    const auto left = [&] { return budget - (std::chrono::steady_clock::now() - start); };
    for (int attempt = 1;; ++attempt) {
        try {
            FetchToFile(address, file, limitsWithin(left(), cancel));
            return;
        } catch (const DiskError &) {
            // The program folder does not take the page; asking again cannot help.
            throw;
        } catch (const Error &e) {
            // An HTTP status or a certificate will be the same when asked again at once.
            const bool httpStatus = e.code() >= 400;
            if (httpStatus || IsTransferStopped(e) || IsCertificateProblem(e) || attempt >= ReaderPageAttempts
                || left() < ShortestAttempt)
                throw;
        }
    }
}

// The folder name for a title (see IssueFolderName).
std::string folderNameFor(const std::string &gbkTitle)
{
    return IssueFolderName(GbkToUtf8(gbkTitle));
}

void makeOutputFolder(const std::string &folder)
{
    // Made first, looked at after: another program initialising the same issue may make
    // the folder between a look and a make.
    if (::mkdir(folder.c_str(), 0777) == 0)
        return;
    const int err = errno;
    struct stat info {};
    if (err == EEXIST && ::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        throw DiskError(ErrorKind::OutputFolderInTheWay, {folder}, EEXIST);
    }
    throw DiskError(ErrorKind::OutputFolderNotCreated, {folder, std::strerror(err)}, err);
}

} // namespace

void Actions::Button1Click()
{
    // The transfers below keep the window answering clicks; a second click meanwhile
    // would fetch the same file a second time under the first one.
    if (d->initialising)
        return;
    d->initialising = true;
    const struct Finish
    {
        bool &flag;
        ~Finish() { flag = false; }
    } finish{d->initialising};

    m_view.setButtonEnabled(MainView::Button::Downpic, false);
    m_view.setBoxText(MainView::Box::Edit7, QString());
    // Until the action has succeeded nothing can be downloaded. Everything else of the
    // issue (title, address, identifiers, layout, folder) is stored only once every step
    // has succeeded: a failed Initialise leaves the previous issue whole, so Assemble and
    // the books never mix its pages with another issue's title or address.
    m_state.PicBaseUrl.clear();
    m_view.setLabel(QStringLiteral("初始化获取下载参数中...."));

    // The page goes to the program folder whole or not at all; a failed fetch ends the
    // action, so the page of an earlier issue is never read as this one.
    const QString address = m_view.boxText(MainView::Box::ISBN);
    const std::string readerAddress = address.trimmed().toStdString();
    const std::string indexFile =
        m_state.ReaderPageFile.empty() ? m_state.AppDir + "index.html" : m_state.ReaderPageFile;
    const std::chrono::seconds budget = m_pauses.readerPageBudget;
    const std::atomic_bool *cancel = d->transfersCancelled.get();
    runOffWindowThread([&] { fetchReaderPage(readerAddress, indexFile, budget, cancel); });

    const std::string page = Utf8ToGbk(NormaliseLines(ReadWholeFile(indexFile)));

    const std::string parsedTitle = ParseTitle(page, m_state.MagazineTitle);
    const std::string issueTitle = ParseShownTitle(page);

    m_view.setBoxText(MainView::Box::Edit7, QString::fromStdString(GbkToUtf8(ParsePageCount(page))));
    StrToInt(m_view.boxText(MainView::Box::Edit7).toStdString());

    // The site is spoken to as the address given speaks to it: an https:// reader page
    // asks for the layout over https too. The picture address may be under either scheme.
    const std::string scheme = UrlScheme(readerAddress);
    const std::string picBaseUrl = ParsePicBaseUrl(page, m_site.picturePrefixes(scheme));

    const std::string itemId = ParseItemId(Utf8ToGbk(address.toStdString()));
    const std::string magazineId = ParseMagazineId(page);

    const std::string layoutUrl = m_site.pageLayoutUrl(scheme);
    const std::string query = PageLayoutQueryBody(itemId, magazineId);
    std::string answer;
    TransferLimits layoutLimits;
    layoutLimits.cancel = cancel;
    runOffWindowThread([&] { answer = PostForm(layoutUrl, query, layoutLimits); });
    // The tiles may come from another host than the page: its certificate is checked
    // now, so that a refused one ends the action before any tile is asked for. A silent
    // host holds the action no longer than the reader page's may.
    if (UrlScheme(picBaseUrl) == "https" && UrlAuthority(picBaseUrl) != UrlAuthority(readerAddress))
        runOffWindowThread([&] { CheckCertificate(picBaseUrl, limitsWithin(budget, cancel)); });
    const int tiles = TileCountFromAnswer(answer);
    // Below twelve the refill would go on for ever.
    if (!IsSupportedTileCount(tiles))
        throw Error(ErrorKind::UnsupportedTileCount, {std::to_string(tiles)});
    m_view.setBoxText(MainView::Box::Edit1, QString::number(tiles));

    const std::string magazineTitle = HarmlessTitle(Trim(parsedTitle));
    const std::string saveDir = m_state.AppDir + folderNameFor(magazineTitle);
    if (!m_state.DryRun) {
        makeOutputFolder(saveDir);
        // What a killed run left behind: its temporary files beside the issue folder (the
        // reader page, books) and in it, and the tiles of pages it had stitched.
        RemoveOrphanedTemporaryFiles(m_state.AppDir.empty() ? std::string(".") : m_state.AppDir);
        RemoveLeftovers(saveDir);
    }

    // Every step has succeeded: the new issue, all at once.
    m_state.MagazineTitle = magazineTitle;
    m_state.IssueTitle = issueTitle;
    m_state.ReaderAddress = readerAddress;
    m_state.PicBaseUrl = picBaseUrl;
    m_state.ItemId = itemId;
    m_state.MagazineId = magazineId;
    m_state.TilesPerPage = tiles;
    m_state.SaveDir = saveDir;
    d->pageReports = std::make_shared<PageReports>();

    m_view.setLabel(QStringLiteral("已获取下载参数，可以点击下载"));
    m_view.setButtonEnabled(MainView::Button::Downpic, true);
}

} // namespace velmora
