/*
 * Tests the fake magazine site that the downloader tests run against, talking to it through plain
 * libcurl rather than the program's own HTTP code. Each FakeSiteTest starts a FakeSite that serves
 * two issues, the default one and secondIssue(). fetch() sends one request and collects the
 * transfer result, the status, the body and the headers of the last answer. Scenarios swapped in
 * with setScenario change statuses, hosts, layout answers, required headers, faults and delays,
 * and the site's request log shows what arrived and on which connection. Tile colours, random
 * fault choice and HTTPS mode are checked on their own.
 */
#include "site/fakesite.h"

#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/jpegfixture.h"
#include "support/testcertificates.h"

using namespace velmora::site;

namespace {

// An old browser agent string, used below as the User-Agent a scenario can require.
const char *const BrowserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// Lets unique_ptr free an easy handle, so every early return and failed assertion releases it.
struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Frees the whole header list at once; fetch grows the list by taking it out of the pointer and
// putting the new head back.
struct CurlListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;


// result is curl's transfer outcome; status stays 0 when no HTTP answer arrived, as with a refused
// connection.
struct Reply
{
    CURLcode result = CURLE_OK;
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // of the last answer, names in lower case

    // Gives an empty string for an absent header, so tests can compare directly without checking
    // presence first.
    std::string header(const std::string &name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Options for one request; left at their defaults, they make a plain GET with no redirects and no
// cookie engine.
struct Fetch
{
    std::vector<std::string> headers; // "Name: value"
    std::optional<std::string> form;  // POST this body as a form
    bool followRedirects = false;
    bool cookies = false;             // keep cookies across the redirects of this fetch
    std::string caFile;               // trust this CA for an https address
};

// Each builder sets one option and leaves the rest at their defaults, so a call reads as
// fetch(url, postingForm(...)).
Fetch postingForm(const std::string &form)
{
    Fetch how;
    how.form = form;
    return how;
}

Fetch sendingHeaders(const std::vector<std::string> &headers)
{
    Fetch how;
    how.headers = headers;
    return how;
}

Fetch followingRedirects(bool cookies)
{
    Fetch how;
    how.followRedirects = true;
    how.cookies = cookies;
    return how;
}

// Write callback: returning the full byte count tells curl that everything was taken; any other
// value would abort the transfer.
std::size_t appendBody(char *data, std::size_t size, std::size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

// Header callback, called once per header line, including the status line of every answer in a
// redirect chain. Clearing on each status line keeps only the last answer's headers. The blank
// line that ends the headers has no colon and is skipped, and a repeated name keeps its last
// value.
std::size_t keepHeader(char *data, std::size_t size, std::size_t count, void *target)
{
    auto &headers = *static_cast<std::map<std::string, std::string> *>(target);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        headers.clear(); // a new answer after a redirect
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        // Example: "Content-Type: image/jpeg\r\n" is stored as "content-type" with the value
        // "image/jpeg".
        std::string name = line.substr(0, colon);
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // On an empty value find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
        // clears the string instead of failing.
        value.erase(value.find_last_not_of("\r\n ") + 1);
        headers[name] = value;
    }
    return size * count;
}

// Makes a new handle on every call, so no connection and no cookie is carried from one fetch to
// the next. The result is returned even when the transfer fails.
Reply fetch(const std::string &url, const Fetch &how = {})
{
    Reply reply;
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        reply.result = CURLE_FAILED_INIT;
        return reply;
    }
    CurlList headers;
    for (const std::string &header : how.headers)
        headers.reset(curl_slist_append(headers.release(), header.c_str()));

    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Bypasses any proxy set in the environment, so requests to the local site reach it directly.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    // A hung server fails the test after 20 s instead of stalling it.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    // With no headers given the list is null, and curl sends only its own default headers.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, keepHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply.headers);
    if (how.form)
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, how.form->c_str());
    if (how.followRedirects) {
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        // A redirect that never ends stops after three hops with CURLE_TOO_MANY_REDIRECTS, which
        // the cookie gate test relies on.
        curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 3L);
    }
    if (how.cookies)
        curl_easy_setopt(curl.get(), CURLOPT_COOKIEFILE, "");
    if (!how.caFile.empty())
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, how.caFile.c_str());
    reply.result = curl_easy_perform(curl.get());
    // Reads the status of the last answer; it is left at 0 if none came.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

// A served tile decoded, or nothing when it is not a whole JPEG.
std::optional<DecodedJpeg> decodeJpeg(const std::string &body)
{
    try {
        // An incomplete or non-JPEG body throws runtime_error, which is turned into an empty
        // optional so a test can write EXPECT_FALSE.
        return decodeJpegBytes(body, "the answer");
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

// The second issue of the fixture: 15 tiles per page, uneven tile sizes.
Issue secondIssue()
{
    // It differs from the default issue in item id, magazine id, picture path, page count and
    // tiles per page. Because its tiles are unequal, column 3 and the last row come out smaller.
    Issue issue;
    issue.itemId = 547901;
    issue.magazineId = "4712";
    issue.title = "样刊月刊2011(06)";
    issue.pageCount = 48;
    // Fifteen tiles are five rows of three, which is why row 5 is served for this issue and row 6
    // is not.
    issue.tilesPerPage = 15;
    issue.picturePath = "/2011/0601/m3q";
    issue.unequalTiles = true;
    return issue;
}

class FakeSiteTest : public ::testing::Test
{
protected:
    // Started with no port argument before each test; the member below is built fresh for every
    // test.
    void SetUp() override { site.start(); }

    // Built by hand from the site's naming rules, independently of the site's own code.
    std::string tileUrl(const std::string &tile, const std::string &picturePath = "/2011/0520/k7x") const
    {
        return "http://" + site.host() + "/data/magazine" + picturePath + "/900/" + tile.substr(2, 1)
            + "/" + tile.substr(3, 1) + "/" + tile;
    }

    // The default scenario with the second issue added to its issues.
    static Scenario twoIssues()
    {
        Scenario scenario;
        scenario.issues.push_back(secondIssue());
        return scenario;
    }

    FakeSite site{twoIssues()};
};

// ---- reader page ---------------------------------------------------------------

TEST_F(FakeSiteTest, ReaderPageCarriesTheMarkersTheParserLooksFor)
{
    const Reply reply = fetch(site.readerUrl());
    ASSERT_EQ(reply.result, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    const std::string &page = reply.body;

    EXPECT_NE(page.find("<title>样刊周报2011(05):春季-夏季 - Velmora阅读</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("共<b id=\"totalpage\">96</b>页"), std::string::npos) << page;

    // The parser reads the first "magazine_id" and the first picture prefix of the page,
    // so those must be the hidden field and the thumbnail.
    const std::string field = "<input type=\"hidden\" id=\"magazine_id\" value=\"4711\"/>";
    // The first "magazine_id" on the page must fall inside the hidden field, because the parser
    // stops at the first one.
    ASSERT_NE(page.find(field), std::string::npos) << page;
    EXPECT_EQ(page.find("magazine_id"), page.find(field) + field.find("magazine_id"));
    const std::string prefix = "http://" + site.host() + "/data/magazine";
    const std::string thumbnail = "src=\"" + prefix + "/2011/0520/k7x/b_thumb/0001.jpg\"";
    ASSERT_NE(page.find(thumbnail), std::string::npos) << page;
    // The 5 is the length of src=" so the first picture prefix on the page has to be the
    // thumbnail's.
    EXPECT_EQ(page.find(prefix), page.find(thumbnail) + 5);
}

TEST_F(FakeSiteTest, ReaderPageNamesTheConfiguredPictureHost)
{
    Scenario scenario = twoIssues();
    // Only the picture host written into the page changes; the site itself still answers on its
    // own host.
    scenario.pictureHost = "pic.velmora.example:8080";
    site.setScenario(scenario);

    const Reply reply = fetch(site.readerUrl(547901));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("src=\"http://pic.velmora.example:8080/data/magazine/2011/0601/m3q/b_thumb/0001.jpg\""),
              std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("共<b id=\"totalpage\">48</b>页"), std::string::npos);
}

TEST_F(FakeSiteTest, ReaderPageFailures)
{
    // An unknown item is 404 even when reader pages are set to answer 200, and no failure page may
    // carry the page count.
    struct Case { const char *name; int readerPageStatus; int item; long status; };
    const Case cases[] = {
        {"unknown item", 200, 123, 404},
        {"site answers 500", 500, 547882, 500},
        {"site answers 404", 404, 547882, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scenario scenario = twoIssues();
        scenario.readerPageStatus = c.readerPageStatus;
        site.setScenario(scenario);
        const Reply reply = fetch(site.readerUrl(c.item));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.find("totalpage"), std::string::npos);
    }
}

// ---- page-layout answer --------------------------------------------------------

TEST_F(FakeSiteTest, LayoutAnswerHasOneElementPerTile)
{
    struct Case { const char *item; int tiles; };
    const Case cases[] = {{"547882", 12}, {"547901", 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // Both forms send magazine_id 4711, yet the second issue (magazine 4712) gets its 15
        // tiles, so the answer follows item_id.
        const std::string form = std::string("current_arr=0&item_id=") + c.item + "&magazine_id=4711";
        const Reply reply = fetch("http://" + site.host() + "/magazine/reader/ajaxOriginalPage/", postingForm(form));
        ASSERT_EQ(reply.status, 200);
        const auto answer = nlohmann::json::parse(reply.body);
        ASSERT_TRUE(answer.contains("right_page_arr")) << reply.body;
        EXPECT_TRUE(answer["right_page_arr"].is_array());
        EXPECT_EQ(answer["right_page_arr"].size(), static_cast<std::size_t>(c.tiles));
    }
}

TEST_F(FakeSiteTest, LayoutAnswerForAnUnknownItemHasNoTiles)
{
    const Reply reply = fetch("http://" + site.host() + "/magazine/reader/ajaxOriginalPage/",
                              postingForm("current_arr=0&item_id=1&magazine_id=4711"));
    const auto answer = nlohmann::json::parse(reply.body);
    // The answer still parses as a JSON object; it only lacks the tile array.
    EXPECT_TRUE(answer.is_object());
    EXPECT_FALSE(answer.contains("right_page_arr"));
}

TEST_F(FakeSiteTest, LayoutAnswerFromTheScenarioIsSentVerbatim)
{
    Scenario scenario = twoIssues();
    // This body is not valid JSON because of the trailing text, and the site must pass it on
    // unchanged.
    scenario.layoutAnswer = R"({"right_page_arr":null} and some trailing text)";
    site.setScenario(scenario);
    const Reply reply = fetch("http://" + site.host() + "/magazine/reader/ajaxOriginalPage/",
                              postingForm("current_arr=0&item_id=547882&magazine_id=4711"));
    EXPECT_EQ(reply.body, scenario.layoutAnswer);
}

// ---- tiles ----------------------------------------------------------------------

TEST_F(FakeSiteTest, TileIsASolidJpegOfItsSizeAndColour)
{
    struct Case { std::string tile; const char *picturePath; int page, row, column; int width, height; };
    // Tiles of the default issue are all 60 by 80. In the uneven issue column 3 is 40 wide and row
    // 5 is 60 high, so tile 5_3 is both.
    const Case cases[] = {
        {"0037_2_2.jpg", "/2011/0520/k7x", 37, 2, 2, 60, 80},
        {"0001_1_1.jpg", "/2011/0520/k7x", 1, 1, 1, 60, 80},
        {"0096_4_3.jpg", "/2011/0520/k7x", 96, 4, 3, 60, 80},
        // the uneven issue: column 3 narrower, the last (5th) row lower
        {"0012_3_2.jpg", "/2011/0601/m3q", 12, 3, 2, 60, 80},
        {"0005_1_3.jpg", "/2011/0601/m3q", 5, 1, 3, 40, 80},
        {"0005_5_1.jpg", "/2011/0601/m3q", 5, 5, 1, 60, 60},
        {"0005_5_3.jpg", "/2011/0601/m3q", 5, 5, 3, 40, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.picturePath) + "/" + c.tile);
        const Reply reply = fetch(tileUrl(c.tile, c.picturePath));
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("content-type"), "image/jpeg");
        const auto decoded = decodeJpeg(reply.body);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        const Rgb expected = TileColour(c.page, c.row, c.column);
        const Rgb centre = decoded->pixel(decoded->width / 2, decoded->height / 2);
        // JPEG compression shifts colours, so the centre pixel only has to lie within 12 of the
        // tile's colour.
        EXPECT_TRUE(nearColour(centre, expected, 12))
            << "centre " << describe(centre) << " expected " << describe(expected);
    }
}

TEST_F(FakeSiteTest, PathsThatNameNoTileAreNotFound)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(site.port()) + "/data/magazine/2011/0520/k7x/900/";
    struct Case { const char *name; std::string url; };
    // The two folders must be the tens and units digits of the page. Pages run from 1 to 96, names
    // are padded to four digits, and a 12-tile page has rows 1 to 4 and columns 1 to 3.
    const Case cases[] = {
        {"wrong tens digit", base + "4/7/0037_2_2.jpg"},
        {"wrong units digit", base + "3/8/0037_2_2.jpg"},
        {"page past the last", base + "9/7/0097_1_1.jpg"},
        {"page 0 of pages numbered 1..N", base + "0/0/0000_1_1.jpg"},
        {"row 5 of a 12-tile page", base + "3/7/0037_5_1.jpg"},
        {"row 0", base + "3/7/0037_0_1.jpg"},
        {"column 4", base + "3/7/0037_1_4.jpg"},
        {"page name not padded", base + "3/7/37_1_1.jpg"},
        {"row 6 of a 15-tile page", tileUrl("0005_6_1.jpg", "/2011/0601/m3q")},
        {"unknown picture path", tileUrl("0037_2_2.jpg", "/2011/0520/zzz")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(c.url).status, 404);
    }
}

TEST_F(FakeSiteTest, FaultsHitTheFirstRequestsOfTheirTile)
{
    enum class Body { Whole, Empty, Half, NotJpeg };
    struct Answer { long status; Body body; };
    struct Case { const char *name; Fault fault; std::vector<Answer> answers; };
    // A fault names a tile ("*" for every tile), a kind and how many of that tile's first requests
    // it hits; -1 means every request.
    const Case cases[] = {
        {"404 twice", {"0037_2_2.jpg", FaultKind::Status404, 2},
         {{404, Body::NotJpeg}, {404, Body::NotJpeg}, {200, Body::Whole}}},
        {"500 twice", {"0037_2_2.jpg", FaultKind::Status500, 2},
         {{500, Body::NotJpeg}, {500, Body::NotJpeg}, {200, Body::Whole}}},
        {"empty once", {"0037_2_2.jpg", FaultKind::EmptyBody, 1}, {{200, Body::Empty}, {200, Body::Whole}}},
        {"truncated twice", {"0037_2_2.jpg", FaultKind::Truncated, 2},
         {{200, Body::Half}, {200, Body::Half}, {200, Body::Whole}}},
        {"slow, whole body", {"0037_2_2.jpg", FaultKind::Slow, 1, 100}, {{200, Body::Whole}, {200, Body::Whole}}},
        {"every tile, once", {"*", FaultKind::Status500, 1}, {{500, Body::NotJpeg}, {200, Body::Whole}}},
        {"for ever", {"0037_2_2.jpg", FaultKind::Status404, -1},
         {{404, Body::NotJpeg}, {404, Body::NotJpeg}, {404, Body::NotJpeg}}},
    };
    // These are the exact bytes served for the tile, so bodies are compared byte for byte and the
    // Truncated half is cut from them.
    const std::string whole = MakeSolidJpeg(60, 80, TileColour(37, 2, 2));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scenario scenario = twoIssues();
        scenario.faults = {c.fault};
        site.setScenario(scenario);

        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            SCOPED_TRACE("request " + std::to_string(i + 1));
            const Reply reply = fetch(tileUrl("0037_2_2.jpg"));
            EXPECT_EQ(reply.result, CURLE_OK);
            EXPECT_EQ(reply.status, c.answers[i].status);
            switch (c.answers[i].body) {
            case Body::Whole: EXPECT_EQ(reply.body, whole); break;
            case Body::Empty:
                EXPECT_EQ(reply.body, "");
                EXPECT_EQ(reply.header("content-length"), "0");
                break;
            case Body::Half: EXPECT_EQ(reply.body, whole.substr(0, whole.size() / 2)); break;
            case Body::NotJpeg: EXPECT_FALSE(decodeJpeg(reply.body)); break;
            }
        }
        // Other tiles keep their own count.
        const long otherStatus = fetch(tileUrl("0037_2_3.jpg")).status;
        EXPECT_EQ(otherStatus, c.fault.tile == "*" ? 500 : 200);
    }
}

TEST_F(FakeSiteTest, NewScenarioCountsTheRequestsAfresh)
{
    Scenario scenario = twoIssues();
    scenario.faults = {{"0037_2_2.jpg", FaultKind::Status404, 1}};
    site.setScenario(scenario);
    EXPECT_EQ(fetch(tileUrl("0037_2_2.jpg")).status, 404);
    EXPECT_EQ(fetch(tileUrl("0037_2_2.jpg")).status, 200);
    // Setting a scenario again, even an identical one, resets the per-tile counts, so the fault
    // fires once more.
    site.setScenario(scenario);
    EXPECT_EQ(fetch(tileUrl("0037_2_2.jpg")).status, 404);
}

TEST_F(FakeSiteTest, CookieGateRedirectsToItselfAndServesOnlyWithTheCookie)
{
    Scenario scenario = twoIssues();
    scenario.faults = {{"0037_2_2.jpg", FaultKind::CookieRedirect, -1}};
    site.setScenario(scenario);
    const std::string url = tileUrl("0037_2_2.jpg");

    // The gate answers with a 302 back to the same address and sets its cookie.
    Reply reply = fetch(url);
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("location"), url);
    EXPECT_EQ(reply.header("set-cookie").rfind("velmora_gate=1", 0), 0u) << reply.header("set-cookie");

    // With the cookie engine on, the redirected request carries the gate cookie and gets the tile.
    // The log then holds three entries: the plain fetch above, then this fetch's 302 and 200.
    reply = fetch(url, followingRedirects(true));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, MakeSolidJpeg(60, 80, TileColour(37, 2, 2)));
    const auto log = site.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].status, 302);
    EXPECT_EQ(log[2].status, 200);
    EXPECT_EQ(log[2].headers.count("cookie") ? log[2].headers.at("cookie") : "", "velmora_gate=1");

    // Without cookies every hop is redirected again, until the three-redirect limit ends the
    // transfer.
    reply = fetch(url, followingRedirects(false));
    EXPECT_EQ(reply.result, CURLE_TOO_MANY_REDIRECTS);
    EXPECT_FALSE(decodeJpeg(reply.body));

    // Once the gate has stopped redirecting, a request without the cookie is refused.
    scenario.faults = {{"0037_2_2.jpg", FaultKind::CookieRedirect, 1}};
    site.setScenario(scenario);
    EXPECT_EQ(fetch(url).status, 302);
    EXPECT_EQ(fetch(url).status, 403);
    EXPECT_EQ(fetch(url, sendingHeaders({"Cookie: velmora_gate=1"})).status, 200);
}

TEST_F(FakeSiteTest, RandomFaultsFollowTheSeed)
{
    RandomFaults faults;
    faults.fraction = 0.25;
    faults.seed = 20240611;
    std::map<FaultKind, int> kinds;
    std::map<int, int> times;
    int picked = 0;
    int pickedAlike = 0;
    int pickedElsewhere = 0;
    // Picking a quarter of 4000 tiles gives about 1000, with a standard deviation of sqrt(4000 ×
    // 0.25 × 0.75) ≈ 27, so ±120 allows about 4.4 deviations.
    const int tiles = 4000;
    for (int i = 0; i < tiles; ++i) {
        const std::string path = "/data/magazine/2011/0520/k7x/900/0/1/" + std::to_string(i) + "_1_1.jpg";
        const auto fault = RandomFaultFor(faults, path);
        RandomFaults otherSeed = faults;
        ++otherSeed.seed;
        const auto other = RandomFaultFor(otherSeed, path);
        // Asking again with the same seed and path must give the same answer; a site and a test
        // could not agree otherwise.
        const auto again = RandomFaultFor(faults, path);
        ASSERT_EQ(fault.has_value(), again.has_value()) << path;
        pickedElsewhere += other ? 1 : 0;
        if (!fault)
            continue;
        ++picked;
        pickedAlike += other ? 1 : 0;
        EXPECT_EQ(fault->kind, again->kind);
        EXPECT_EQ(fault->times, again->times);
        // The fault names only the file part of the path, not its folders.
        EXPECT_EQ(fault->tile, std::to_string(i) + "_1_1.jpg");
        ++kinds[fault->kind];
        ++times[fault->times];
    }
    // A quarter of the tiles within a few standard deviations, every kind and count
    // drawn, and another seed picks other tiles.
    EXPECT_NEAR(picked, tiles / 4, 120);
    EXPECT_NEAR(pickedElsewhere, tiles / 4, 120);
    // An unrelated seed would also pick about a quarter of the tiles this seed picked, roughly 250
    // of 1000. Half or more would mean the seed barely matters.
    EXPECT_LT(pickedAlike, picked / 2);
    EXPECT_EQ(kinds.size(), faults.kinds.size());
    // Three distinct counts, the smallest 1 and the largest 3, leave exactly 1, 2 and 3.
    EXPECT_EQ(times.size(), 3u);
    EXPECT_EQ(times.begin()->first, 1);
    EXPECT_EQ(times.rbegin()->first, 3);

    // A fraction of 0 never picks a tile.
    faults.fraction = 0;
    EXPECT_FALSE(RandomFaultFor(faults, "/x/0001_1_1.jpg"));
}

TEST_F(FakeSiteTest, RandomFaultsAreServedAndLoggedByName)
{
    struct Case
    {
        FaultKind kind;
        long status;
        CURLcode result;
        const char *name;
    };
    const Case cases[] = {
        {FaultKind::Status404, 404, CURLE_OK, "404"},
        {FaultKind::Truncated, 200, CURLE_OK, "truncated"},
        {FaultKind::ConnectionReset, 200, CURLE_PARTIAL_FILE, "reset"},
    };
    const std::string url = tileUrl("0037_2_2.jpg");
    // Passing the path from "/data/" on, without scheme and host, lets the test ask RandomFaultFor
    // for the same choice the site makes.
    const std::string path = url.substr(url.find("/data/"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scenario scenario = twoIssues();
        // A fraction of 1 with one allowed kind makes the fault on this tile certain and of a
        // known kind; only its count is drawn.
        scenario.randomFaults.fraction = 1;
        scenario.randomFaults.kinds = {c.kind};
        site.setScenario(scenario);
        // The log is cleared after the new scenario, so it holds just the faulted requests and the
        // final whole one.
        site.clearLog();
        const auto fault = RandomFaultFor(scenario.randomFaults, path);
        ASSERT_TRUE(fault);
        ASSERT_EQ(fault->kind, c.kind);
        for (int request = 1; request <= fault->times; ++request) {
            const Reply reply = fetch(url);
            EXPECT_EQ(reply.result, c.result);
            EXPECT_EQ(reply.status, c.status);
        }
        const Reply reply = fetch(url);
        EXPECT_EQ(reply.result, CURLE_OK);
        EXPECT_EQ(reply.body, MakeSolidJpeg(60, 80, TileColour(37, 2, 2)));
        const auto log = site.requests();
        ASSERT_EQ(log.size(), static_cast<std::size_t>(fault->times + 1));
        for (int i = 0; i < fault->times; ++i)
            EXPECT_EQ(log[i].fault, c.name);
        EXPECT_EQ(log.back().fault, "");
        EXPECT_EQ(log.back().status, 200);
    }
}

TEST_F(FakeSiteTest, TileRequestsNeedTheRequiredHeaders)
{
    Scenario scenario = twoIssues();
    // Both headers must match exactly; a missing or different Referer or User-Agent is refused
    // with 403.
    scenario.requiredReferer = site.readerUrl();
    scenario.requiredUserAgent = BrowserAgent;
    site.setScenario(scenario);

    const std::string referer = "Referer: " + site.readerUrl();
    const std::string agent = std::string("User-Agent: ") + BrowserAgent;
    struct Case { const char *name; std::vector<std::string> headers; long status; };
    const Case cases[] = {
        {"both", {referer, agent}, 200},
        {"no referer", {agent}, 403},
        {"other referer", {"Referer: http://elsewhere.example/", agent}, 403},
        {"other agent", {referer, "User-Agent: curl"}, 403},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(tileUrl("0037_2_2.jpg"), sendingHeaders(c.headers)).status, c.status);
    }
}

// ---- request log ------------------------------------------------------------------

TEST_F(FakeSiteTest, LogKeepsEveryRequestWithItsAnswer)
{
    const std::string form = "current_arr=0&item_id=547882&magazine_id=4711";
    fetch("http://" + site.host() + "/magazine/reader/ajaxOriginalPage/", postingForm(form));
    // The query string is left out of the logged path.
    fetch(tileUrl("0037_2_2.jpg") + "?x=1", sendingHeaders({"Referer: http://r.example/"}));
    fetch("http://" + site.host() + "/nowhere");

    const auto log = site.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/magazine/reader/ajaxOriginalPage/");
    EXPECT_EQ(log[0].body, form);
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[0].headers.count("content-type") ? log[0].headers.at("content-type") : "",
              "application/x-www-form-urlencoded");
    // Only the headers the client sent are logged; no remote_addr entry is added.
    EXPECT_EQ(log[0].headers.count("remote_addr"), 0u);

    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].path, "/data/magazine/2011/0520/k7x/900/3/7/0037_2_2.jpg");
    EXPECT_EQ(log[1].headers.count("referer") ? log[1].headers.at("referer") : "", "http://r.example/");
    EXPECT_EQ(log[1].status, 200);
    EXPECT_EQ(log[2].status, 404);

    // Counting matches a substring of the path, so "_2_2.jpg" finds the same single tile request;
    // the POST and the 404 match neither pattern.
    EXPECT_EQ(site.countRequests("0037_2_2.jpg"), 1);
    EXPECT_EQ(site.countRequests("_2_2.jpg"), 1);
    EXPECT_EQ(site.countRequests("0037_2_3.jpg"), 0);
    site.clearLog();
    EXPECT_TRUE(site.requests().empty());
}

// Every request is logged with the number of the connection it came on; a client that
// keeps its connection open sends its next request on the same one.
TEST_F(FakeSiteTest, LogNumbersTheConnectionsOfTheRequests)
{
    // A handle reused across performs keeps its connection open. fetch makes a new handle each
    // time and so opens a new connection.
    CurlHandle kept(curl_easy_init());
    ASSERT_TRUE(kept);
    std::string body;
    curl_easy_setopt(kept.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(kept.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(kept.get(), CURLOPT_WRITEDATA, &body);
    for (const char *tile : {"0037_1_1.jpg", "0037_1_2.jpg"}) {
        curl_easy_setopt(kept.get(), CURLOPT_URL, tileUrl(tile).c_str());
        ASSERT_EQ(curl_easy_perform(kept.get()), CURLE_OK);
    }
    fetch(tileUrl("0037_1_3.jpg")); // a connection of its own
    curl_easy_setopt(kept.get(), CURLOPT_URL, site.readerUrl().c_str());
    ASSERT_EQ(curl_easy_perform(kept.get()), CURLE_OK);

    const auto log = site.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].connection, log[1].connection);
    EXPECT_NE(log[2].connection, log[0].connection);
    EXPECT_EQ(log[3].connection, log[0].connection);
    // Two connections in all: the kept one (two tiles and the reader page) and fetch's own. The
    // filtered counts only include connections with a request whose path contains the text.
    EXPECT_EQ(site.countConnections(), 2);
    EXPECT_EQ(site.countConnections(".jpg"), 2);
    EXPECT_EQ(site.countConnections("_1_2.jpg"), 1);
    EXPECT_EQ(site.countConnections(".html"), 1);
    site.clearLog();
    EXPECT_EQ(site.countConnections(), 0);
}

// A simulated round trip holds every answer back that long, and the first answer on a
// connection twice as long (measured from below only: a busy machine only adds).
TEST_F(FakeSiteTest, RoundTripDelaysEveryAnswerAndNewConnectionsTwice)
{
    Scenario scenario = twoIssues();
    scenario.roundTrip = std::chrono::milliseconds(60);
    site.setScenario(scenario);
    CurlHandle kept(curl_easy_init());
    ASSERT_TRUE(kept);
    std::string body;
    curl_easy_setopt(kept.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(kept.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(kept.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(kept.get(), CURLOPT_URL, tileUrl("0037_1_1.jpg").c_str());
    // The first perform opens the connection and has to wait at least twice the round trip; the
    // second reuses it and waits at least once.
    for (const auto least : {2 * scenario.roundTrip, scenario.roundTrip}) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(curl_easy_perform(kept.get()), CURLE_OK);
        EXPECT_GE(std::chrono::steady_clock::now() - started, least);
    }
    // One connection confirms that the second perform did reuse the first.
    EXPECT_EQ(site.countConnections(), 1);
}

// ---- lifecycle ---------------------------------------------------------------------

TEST_F(FakeSiteTest, StopsAndStartsAgainOnTheSamePort)
{
    // After stop the port no longer accepts connections, and start(port) returns the port it
    // bound.
    const int port = site.port();
    site.stop();
    EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(port) + "/magazine/reader_547882.html").result,
              CURLE_COULDNT_CONNECT);
    ASSERT_EQ(site.start(port), port);
    EXPECT_EQ(fetch(site.readerUrl()).status, 200);
}

// ---- colours -------------------------------------------------------------------------

TEST(TileColourTest, DistinctWithinAPageAndFromNeighbouringPages)
{
    // Page 0 and page 95 bring in neighbours -1 and 96, and rows 1 to 6 by columns 1 to 3 cover
    // both tile layouts, 54 colours per group.
    for (int page : {0, 1, 37, 95}) {
        SCOPED_TRACE("page " + std::to_string(page));
        std::vector<std::pair<std::string, Rgb>> colours;
        for (int p = page - 1; p <= page + 1; ++p)
            for (int row = 1; row <= 6; ++row)
                for (int column = 1; column <= 3; ++column)
                    colours.emplace_back(std::to_string(p) + "_" + std::to_string(row) + "_"
                                             + std::to_string(column),
                                         TileColour(p, row, column));
        // Apart by more than twice the tolerance a decoded tile is checked with.
        for (std::size_t i = 0; i < colours.size(); ++i)
            for (std::size_t j = i + 1; j < colours.size(); ++j)
                EXPECT_FALSE(nearColour(colours[i].second, colours[j].second, 24))
                    << colours[i].first << " and " << colours[j].first;
    }
}

} // namespace

// With a certificate the site speaks HTTPS only, and its reader pages and redirects give
// https:// addresses of its own host.
TEST(FakeSiteTls, ServesHttpsWithHttpsAddresses)
{
    const TestCertificates certificates;
    Scenario scenario;
    scenario.faults = {{"0001_1_1.jpg", FaultKind::CookieRedirect, 1}};
    FakeSite site(scenario);
    // The scheme stays http until a certificate is given.
    EXPECT_EQ(site.scheme(), "http");
    site.useTls(certificates.serverCertificate("site.pem", "IP:127.0.0.1"), certificates.keyFile());
    site.start();
    EXPECT_EQ(site.scheme(), "https");
    EXPECT_EQ(site.readerUrl(), "https://" + site.host() + "/magazine/reader_547882.html");
    // Giving the CA file as the server certificate is refused with runtime_error.
    EXPECT_THROW(site.useTls(certificates.caFile(), certificates.keyFile()), std::runtime_error);

    // Trusting the test CA lets curl verify the site's certificate.
    Fetch trusting;
    trusting.caFile = certificates.caFile();
    const Reply page = fetch(site.readerUrl(), trusting);
    EXPECT_EQ(page.result, CURLE_OK);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("src=\"https://" + site.host() + "/data/magazine/2011/0520/k7x/b_thumb/0001.jpg\""),
              std::string::npos)
        << page.body;
    const std::string tile = "https://" + site.host() + "/data/magazine/2011/0520/k7x/900/0/1/0001_1_1.jpg";
    const Reply redirect = fetch(tile, trusting);
    EXPECT_EQ(redirect.status, 302);
    // The redirect points to the https address of the same tile.
    EXPECT_EQ(redirect.header("location"), tile);

    // Plain HTTP is no longer spoken, and a client that does not trust the CA gets nothing.
    EXPECT_NE(fetch("http://" + site.host() + "/magazine/reader_547882.html").status, 200);
    EXPECT_EQ(fetch(site.readerUrl()).result, CURLE_PEER_FAILED_VERIFICATION);
    // Only the trusted reader page fetch is logged; the plain attempt and the failed handshake
    // never become requests.
    EXPECT_EQ(site.countRequests("reader_547882.html"), 1);
}

TEST(FakeSiteTls, AKeyThatDoesNotMatchIsRefusedAtStart)
{
    const TestCertificates certificates;
    const TestCertificates others;
    FakeSite site;
    site.useTls(certificates.serverCertificate("site.pem", "IP:127.0.0.1"), others.keyFile());
    // A key that does not match the certificate is only found when start loads the pair, not when
    // useTls is called.
    EXPECT_THROW(site.start(), std::runtime_error);
    FakeSite missing;
    missing.useTls("/nonexistent/site.pem", certificates.keyFile());
    // A certificate file that cannot be read also fails at start.
    EXPECT_THROW(missing.start(), std::runtime_error);
}
