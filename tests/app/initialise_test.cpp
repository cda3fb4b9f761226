/*
 * Tests for Initialise, which fetches an issue's reader page over HTTP from the fixture's fake
 * site, reads its title, picture address and page count, asks the layout question by POST, and
 * creates the save folder from the title. Each test starts the site, calls the fixture's
 * initialise (or Button1Click directly) and then checks the recorded view (label, boxes, enabled
 * buttons, errors), the shared AppState and the site's request log. Success fills the boxes and
 * enables Download. Each failure tested reports one error, leaves Download disabled and keeps none
 * of the new issue's address or layout.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "actionsfixture.h"
#include "core/atomicfile.h"
#include "core/encoding.h"

using namespace velmora;
using Box = MainView::Box;
using Button = MainView::Button;

namespace fs = std::filesystem;

using Initialise = ActionsFixture;

TEST_F(Initialise, FillsStateBoxesAndFolder)
{
    startSite();
    ASSERT_TRUE(initialise()) << view.errors.join("\n").toStdString();

    EXPECT_EQ(view.label, QStringLiteral("已获取下载参数，可以点击下载"));
    EXPECT_TRUE(view.enabled[Button::Downpic]);
    // Edit7 receives the issue's page count and Edit1 the tiles per page, which is also kept in
    // state.TilesPerPage.
    EXPECT_EQ(view.boxes[Box::Edit7], "96");
    EXPECT_EQ(view.boxes[Box::Edit1], "12");
    EXPECT_EQ(state.TilesPerPage, 12);
    EXPECT_EQ(state.PicBaseUrl, "http://" + site->host() + "/data/magazine/2011/0520/k7x/");
    // The title is held in GBK, so it is converted to UTF-8 before comparing it with the expected
    // text.
    EXPECT_EQ(GbkToUtf8(state.MagazineTitle), "样刊周报2011_05_-春季-夏季 -");
    // The save folder is the program folder joined with the title text, with no separator added
    // between them.
    EXPECT_EQ(state.SaveDir, state.AppDir + "样刊周报2011_05_-春季-夏季 -");
    EXPECT_TRUE(fs::is_directory(state.SaveDir));
    // The fetched reader page is kept as index.html in the program folder; a later test compares
    // it across a failed fetch.
    EXPECT_TRUE(fs::exists(state.AppDir + "index.html"));

    // The label and the boxes went through the designed states in order.
    EXPECT_EQ(view.entries("label").first(), QStringLiteral("label: 初始化获取下载参数中...."));
    // Download is switched off when Initialise starts and on again only at its end, so exactly two
    // entries are expected.
    EXPECT_EQ(view.entries("enabled downpic"), QStringList({"enabled downpic: 0", "enabled downpic: 1"}));

    // Only one POST is expected: the layout question, sent as a form body carrying the item id and
    // magazine id of the issue.
    int posts = 0;
    for (const auto &request : site->requests()) {
        if (request.method != "POST")
            continue;
        ++posts;
        EXPECT_EQ(request.path, "/magazine/reader/ajaxOriginalPage/");
        EXPECT_EQ(request.body, "current_arr=0&item_id=547882&magazine_id=4711");
        EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    }
    EXPECT_EQ(posts, 1);
}

TEST_F(Initialise, LayoutAnswers)
{
    struct Row
    {
        const char *answer;
        bool ok;
        const char *errorPart;
    };
    // The first row shows that text after the JSON object is ignored; the other rows refuse a
    // non-array value (naming the key), a non-JSON answer, and tile counts of 0, 11 and 19, each
    // naming the count.
    const Row rows[] = {
        {R"({"right_page_arr":[1,2,3,4,5,6,7,8,9,10,11,12]} trailing <html>)", true, ""},
        {R"({"right_page_arr":null})", false, "right_page_arr"},
        {R"({"right_page_arr":{"a":1}})", false, "right_page_arr"},
        {R"({"right_page_arr":"twelve"})", false, "right_page_arr"},
        {R"(<html>busy</html>)", false, "page-layout answer"},
        {R"({"right_page_arr":[]})", false, "0 tiles per page"},
        {R"({"right_page_arr":[1,2,3,4,5,6,7,8,9,10,11]})", false, "11 tiles per page"},
        {R"({"right_page_arr":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]})", false, "19 tiles per page"},
    };
    startSite();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        site::Scenario scenario;
        scenario.layoutAnswer = row.answer;
        site->setScenario(scenario);
        // State is reset for each row, but the program folder is kept, so every row starts as a
        // fresh Initialise in the same folder.
        const std::string appDir = state.AppDir;
        state = AppState();
        state.AppDir = appDir;
        view.errors.clear();
        EXPECT_EQ(initialise(), row.ok);
        // Download is enabled exactly when Initialise succeeded.
        EXPECT_EQ(view.enabled[Button::Downpic], row.ok);
        if (!row.ok) {
            ASSERT_EQ(view.errors.size(), 1);
            EXPECT_TRUE(view.errors[0].contains(row.errorPart)) << view.errors[0].toStdString();
            // The picture address was read before the answer, but nothing of an issue
            // whose Initialise failed is kept: no address to download from, no layout.
            EXPECT_TRUE(state.PicBaseUrl.empty());
            EXPECT_EQ(state.TilesPerPage, 0);
            // After a failure the label stays at its in-progress text; the success text is never
            // shown.
            EXPECT_EQ(view.label, QStringLiteral("初始化获取下载参数中...."));
        }
    }
}

TEST_F(Initialise, FailedFetchNeverReadsAnEarlierPage)
{
    startSite();
    ASSERT_TRUE(initialise());
    const std::string firstTitle = state.MagazineTitle;
    const std::string earlierPage = ReadWholeFile(state.AppDir + "index.html");

    // An issue the site does not know: 404.
    EXPECT_FALSE(initialise(999));
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].contains("reader_999.html")) << view.errors[0].toStdString();
    EXPECT_TRUE(view.errors[0].contains("404")) << view.errors[0].toStdString();
    EXPECT_FALSE(view.enabled[Button::Downpic]);
    EXPECT_TRUE(state.PicBaseUrl.empty());
    // The page-count box is cleared, while the title and the saved index.html keep the earlier
    // issue's values.
    EXPECT_EQ(view.boxes[Box::Edit7], "");
    EXPECT_EQ(state.MagazineTitle, firstTitle);
    EXPECT_EQ(ReadWholeFile(state.AppDir + "index.html"), earlierPage);

    // No server at all.
    const std::string address = "http://" + site->host() + "/magazine/reader_547882.html";
    // With the server stopped the request cannot connect; the error still names the address that
    // was tried.
    site->stop();
    view.boxes[Box::ISBN] = QString::fromStdString(address);
    view.errors.clear();
    actions->reportErrors([this] { actions->Button1Click(); });
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].contains(QString::fromStdString(address))) << view.errors[0].toStdString();
    EXPECT_FALSE(view.enabled[Button::Downpic]);
}

TEST_F(Initialise, OnlyHttpAddressesAreFetched)
{
    startSite();
    std::ofstream(programDir.file("secret.html")) << "<title>x - Velmora阅读</title>";
    // A file address is refused before anything is read: one error, and no index.html is written.
    view.boxes[Box::ISBN] = QString::fromStdString("file://" + programDir.file("secret.html"));
    actions->reportErrors([this] { actions->Button1Click(); });
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_FALSE(fs::exists(state.AppDir + "index.html"));
    EXPECT_FALSE(view.enabled[Button::Downpic]);
}

TEST_F(Initialise, PageWithoutTitleKeepsThePreviousOne)
{
    site::Issue untitled;
    untitled.itemId = 600001;
    untitled.withTitle = false;
    site::Scenario scenario;
    scenario.issues.push_back(untitled);
    startSite(scenario);
    ASSERT_TRUE(initialise());
    const std::string saveDir = state.SaveDir;
    const std::string title = state.MagazineTitle;
    // A page with no title still initialises, and both the title and the save folder stay as the
    // previous Initialise left them.
    ASSERT_TRUE(initialise(600001));
    EXPECT_EQ(state.MagazineTitle, title);
    EXPECT_EQ(state.SaveDir, saveDir);
}

TEST_F(Initialise, OutputFolderThatCannotBeCreated)
{
    startSite();
    // A plain file with the folder's name stands in the way, so creating the folder fails and the
    // error names it.
    std::ofstream(programDir.file("样刊周报2011_05_-春季-夏季 -")) << "in the way";
    EXPECT_FALSE(initialise());
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].contains(QStringLiteral("样刊周报2011_05_-春季-夏季 -"))) << view.errors[0].toStdString();
    EXPECT_FALSE(view.enabled[Button::Downpic]);
    EXPECT_NE(view.label, QStringLiteral("已获取下载参数，可以点击下载"));
}

TEST_F(Initialise, TitlesThatCannotBeFolderNames)
{
    struct Row
    {
        std::string title;
        std::string folder;
    };
    // 120 three-byte characters: 360 bytes of UTF-8, 240 of GBK (fits the title window).
    std::string longTitle;
    for (int i = 0; i < 120; ++i)
        longTitle += "页";
    // Titles of "." or "..", and titles without the expected suffix, give an empty folder name, so
    // the save folder is the program folder itself. The long title is cut to 75 characters, which
    // is 225 bytes of UTF-8.
    const Row rows[] = {
        {".", ""},
        {"..", ""},
        {"Different title", ""}, // lacks the site's name: the program folder itself
        // Cut to leave room for a book's suffix and its temporary names: 75 characters.
        {longTitle, longTitle.substr(0, 75 * 3)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        site::Issue issue;
        // The suffix is added to every title except the row that tests its absence.
        issue.titleText = row.title == "Different title" ? row.title : row.title + "Velmora阅读";
        site::Scenario scenario;
        scenario.issues = {issue};
        // The site is restarted for each row so that it serves that row's title.
        if (site)
            site->stop();
        startSite(scenario);
        ASSERT_TRUE(initialise()) << view.errors.join("\n").toStdString();
        EXPECT_EQ(state.SaveDir, state.AppDir + row.folder);
        EXPECT_TRUE(fs::is_directory(state.SaveDir));
    }
}

TEST_F(Initialise, PageWithoutThePictureHostGivesNoAddress)
{
    // A short page, rewritten on the way say, with the thumbnail marker in its first 300
    // bytes but not the picture host's address.
    site::Scenario scenario;
    // The thumbnail marker sits in the first 300 bytes of the page, but the image address uses
    // another host, so no picture address is found.
    scenario.readerPageText = "<!DOCTYPE html><html><head><title>x - Velmora阅读</title></head>"
                              "<body><b id=\"totalpage\">8</b><img src=\"http://cache.example/b_thumb/0001.jpg\">"
                              "</body></html>";
    startSite(scenario);
    EXPECT_FALSE(initialise());
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].startsWith(QStringLiteral("the reader page holds no picture address")))
        << view.errors[0].toStdString();
    EXPECT_TRUE(state.PicBaseUrl.empty());
    EXPECT_FALSE(view.enabled[Button::Downpic]);
    // Every request was a GET, which shows that the layout POST is asked only after a picture
    // address has been found.
    for (const auto &request : site->requests())
        EXPECT_EQ(request.method, "GET") << request.path; // no layout question was asked
}

TEST_F(Initialise, AFailedInitialiseLeavesThePreviousIssueWhole)
{
    // A second issue, and the ways its Initialise can fail after its page has been read.
    site::Issue other;
    other.itemId = 600002;
    other.magazineId = "5150";
    other.title = "Other Issue";
    other.pageCount = 12;
    struct Row
    {
        const char *name;
        std::string layoutAnswer; // empty: the usual answer
        bool folderInTheWay;
    };
    const Row rows[] = {
        {"a page-layout answer that is no JSON", "<html>busy</html>", false},
        {"a layout of 11 tiles", R"({"right_page_arr":[1,2,3,4,5,6,7,8,9,10,11]})", false},
        {"a file where its folder goes", "", true},
    };
    site::Scenario scenario;
    scenario.issues = {site::Issue(), other};
    startSite(scenario);
    ASSERT_TRUE(initialise()) << view.errors.join("\n").toStdString();
    // A copy of the first issue's state is taken so that each failed attempt can be compared
    // against it field by field.
    const AppState first = state;

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An empty layoutAnswer in the copy leaves the usual layout answer in place.
        site::Scenario failing = scenario;
        failing.layoutAnswer = row.layoutAnswer;
        site->setScenario(failing);
        const std::string otherFolder = state.AppDir + "Other Issue -";
        if (row.folderInTheWay)
            std::ofstream(otherFolder) << "in the way";
        view.errors.clear();
        EXPECT_FALSE(initialise(600002));
        // The blocking file is removed after the attempt, so the later rows and the final success
        // can create the folder.
        if (row.folderInTheWay)
            fs::remove(otherFolder);

        // Nothing of the other issue, and the first one's values all there.
        EXPECT_TRUE(state.PicBaseUrl.empty());
        EXPECT_EQ(state.MagazineTitle, first.MagazineTitle);
        EXPECT_EQ(state.IssueTitle, first.IssueTitle);
        EXPECT_EQ(state.ReaderAddress, first.ReaderAddress);
        EXPECT_EQ(state.ItemId, first.ItemId);
        EXPECT_EQ(state.MagazineId, first.MagazineId);
        EXPECT_EQ(state.TilesPerPage, first.TilesPerPage);
        EXPECT_EQ(state.SaveDir, first.SaveDir);
        EXPECT_FALSE(view.enabled[Button::Downpic]);
    }

    // A successful Initialise of the other issue takes it over whole.
    site->setScenario(scenario);
    ASSERT_TRUE(initialise(600002)) << view.errors.join("\n").toStdString();
    EXPECT_EQ(state.IssueTitle, "Other Issue");
    EXPECT_EQ(state.ItemId, "600002");
    EXPECT_EQ(state.MagazineId, "5150");
    EXPECT_EQ(state.SaveDir, state.AppDir + "Other Issue -");
    EXPECT_FALSE(state.PicBaseUrl.empty());
}
