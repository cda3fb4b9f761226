// The window started with --cookies: its reader page, layout query and tiles carry the
// file's cookies, so an issue kept for signed-in readers opens in it too.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include "core/atomicfile.h"
#include "core/http.h"
#include "gui/tform1.h"
#include "site/fakesite.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

// What main() does with the --cookies of the window's start, undone at the end.
struct WindowCookies
{
    explicit WindowCookies(const std::string &file) { velmora::SetCookieFile(file); }
    // Clearing the file name when the object ends keeps the cookie file from reaching windows made
    // after this pass.
    ~WindowCookies() { velmora::SetCookieFile({}); }
};

TEST(WindowCookies, ASignedInIssueOpensAndDownloadsWithTheCookieFile)
{
    site::Issue issue;
    issue.pageCount = 2;
    issue.tileWidth = 30;
    issue.tileHeight = 40;
    site::Scenario scenario;
    scenario.issues = {issue};
    // Requests without this cookie are refused, and the pass without the file below expects an
    // HTTP 403.
    scenario.requiredCookie = "session=s3cr3t";
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);
    velmora::SiteConfig config;
    config.mainHost = fakeSite.host();
    config.pictureHost = fakeSite.host();
    TempDir programDir;
    const std::string cookies = programDir.file("cookies.txt");
    // A Netscape cookie file with tab-separated fields: domain, subdomain flag, path, secure flag,
    // expiry, name and value. Expiry 0 makes it a session cookie, and the domain is the fake
    // site's address.
    velmora::WriteFileAtomically(cookies,
                                 "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\ts3cr3t\n");

    // The pass without the file runs first, so its refusal shows the site really checks the cookie
    // before the signed-in pass succeeds.
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "with the cookie file" : "without");
        // Empty on the unsigned pass; on the signed-in pass its destructor clears the cookie file
        // when the iteration ends.
        std::optional<WindowCookies> inPlace;
        if (signedIn)
            inPlace.emplace(cookies);
        // Cleared for each pass, so the cookie check sees only this window's requests.
        fakeSite.clearLog();
        TForm1 form(velmora::Pauses::shortened(), config);
        form.state().AppDir = programDir.path() + "/";
        QStringList errors;
        form.errorBox = [&errors](const QString &message) { errors << message; };
        form.findChild<QLineEdit *>(QStringLiteral("ISBN"))->setText(QString::fromStdString(fakeSite.readerUrl()));
        if (!signedIn) {
            std::string refused;
            // Pressed from code, the refusal arrives as an exception rather than in the error box,
            // and its message carries the status.
            try {
                form.pressButton(TForm1::Button::Button1);
            } catch (const std::exception &error) {
                refused = error.what();
            }
            EXPECT_NE(refused.find("HTTP 403"), std::string::npos) << refused;
            continue;
        }
        form.pressButton(TForm1::Button::Button1);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        form.pressButton(TForm1::Button::Downpic);
        // The first of the two pages is enough to show that tiles were fetched with the cookie.
        const std::string pageOne = programDir.path() + "/样刊周报2011_05_-春季-夏季 -/0001.jpg";
        QElapsedTimer clock;
        clock.start();
        while (!fs::exists(pageOne) && errors.isEmpty() && clock.elapsed() < 60000)
            QTest::qWait(10);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_TRUE(fs::exists(pageOne));
        const auto requests = fakeSite.requests();
        // Each logged request, whether reader page, layout query or tile, must carry the session
        // cookie.
        EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](const site::LoggedRequest &request) {
            const auto cookie = request.headers.find("cookie");
            return cookie != request.headers.end() && cookie->second.find("session=s3cr3t") != std::string::npos;
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
