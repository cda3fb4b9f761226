// The window packs a finished issue when started with --cbz/--pdf/--epub: the same window,
// and the books appear beside the issue folder once "组图完毕" shows.

#include "gui/windowbooks.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include "gui/tform1.h"
#include "site/fakesite.h"
#include "support/command.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

// Drives the window as a user would against the fake site: Button1 initialises from the reader
// address, Downpic downloads, and the packing hooked on by attachBookPacking writes the books
// while the test polls for them.
TEST(WindowBooks, AFinishedIssueIsPackedBesideItsFolder)
{
    // Four pages of small tiles keep both the download and the packing short.
    site::Issue issue;
    issue.pageCount = 4;
    issue.tileWidth = 30;
    issue.tileHeight = 40;
    site::Scenario scenario;
    scenario.issues = {issue};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);

    const velmora::Pauses pauses = velmora::Pauses::shortened();
    velmora::SiteConfig config;
    config.mainHost = fakeSite.host();
    config.pictureHost = fakeSite.host();

    TempDir programDir;
    TForm1 form(pauses, config);
    // The trailing slash matches issueDir below, which expects the issue folder directly inside
    // the temporary program directory.
    form.state().AppDir = programDir.path() + "/";
    QStringList errors;
    // Error boxes are collected instead of shown, so the waits below stop at the first one and the
    // assertions print it.
    form.errorBox = [&errors](const QString &message) { errors << message; };
    // With every choice set, the test expects a .cbz, a .pdf and an .epub beside the folder.
    attachBookPacking(form, velmora::BookChoice{true, true, true});

    form.findChild<QLineEdit *>(QStringLiteral("ISBN"))->setText(QString::fromStdString(fakeSite.readerUrl()));
    form.pressButton(TForm1::Button::Button1);
    // A failed initialisation would leave Downpic nothing to fetch, so the test stops here with
    // the error text.
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    form.pressButton(TForm1::Button::Downpic);

    // Only the packing makes these files.
    const std::string issueDir = programDir.path() + "/样刊周报2011_05_-春季-夏季 -";
    QElapsedTimer clock;
    clock.start();
    // Polls every 10 ms for at most 60 s and ends early on an error box; QTest::qWait keeps
    // processing events while it waits, unlike a sleep.
    while (!(fs::exists(issueDir + ".cbz") && fs::exists(issueDir + ".pdf") && fs::exists(issueDir + ".epub"))
           && errors.isEmpty()
           && clock.elapsed() < 60000)
        QTest::qWait(10);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_TRUE(fs::exists(issueDir + ".cbz"));
    ASSERT_TRUE(fs::exists(issueDir + ".pdf"));
    ASSERT_TRUE(fs::exists(issueDir + ".epub"));
    // qpdf must be on the path, and its page count is compared exactly as printed, newline
    // included.
    EXPECT_EQ(runCommand({"qpdf", "--show-npages", issueDir + ".pdf"}).output, "3\n");
    // The window shows what it shows without packing.
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("组图完毕"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("下载完毕"));

    // Runs pending deleteLater deletions while this test's site, directory and form still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Packs with Assemble after a second issue's initialisation has failed part way, and checks that
// the book still belongs to the first issue.
TEST(WindowBooks, AfterAFailedInitialiseAssemblePacksThePreviousIssueUnderItsOwnTitle)
{
    site::Issue first;
    first.pageCount = 3;
    first.tileWidth = 30;
    first.tileHeight = 40;
    // The other issue copies the first and changes only its item id and title, so only those tell
    // the two apart.
    site::Issue other = first;
    other.itemId = 600002;
    other.title = "Other Issue";
    site::Scenario scenario;
    scenario.issues = {first, other};
    site::FakeSite fakeSite(scenario);
    fakeSite.start(0);

    velmora::SiteConfig config;
    config.mainHost = fakeSite.host();
    config.pictureHost = fakeSite.host();
    TempDir programDir;
    TForm1 form(velmora::Pauses::shortened(), config);
    form.state().AppDir = programDir.path() + "/";
    QStringList errors;
    form.errorBox = [&errors](const QString &message) { errors << message; };
    attachBookPacking(form, velmora::BookChoice{false, true});
    auto *address = form.findChild<QLineEdit *>(QStringLiteral("ISBN"));

    const std::string issueDir = programDir.path() + "/样刊周报2011_05_-春季-夏季 -";
    const std::string pdf = issueDir + ".pdf";
    // Used by both waits: up to 60 s for the PDF, ending early on an error box.
    const auto waitForBook = [&] {
        QElapsedTimer clock;
        clock.start();
        while (!fs::exists(pdf) && errors.isEmpty() && clock.elapsed() < 60000)
            QTest::qWait(10);
    };
    address->setText(QString::fromStdString(fakeSite.readerUrl()));
    form.pressButton(TForm1::Button::Button1);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    form.pressButton(TForm1::Button::Downpic);
    waitForBook();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_TRUE(fs::exists(pdf));

    // The other issue's page is read, then its layout answer is refused.
    site::Scenario refusing = scenario;
    // Only the layout answer changes; the issues stay as before, so the other issue's reader page
    // still loads.
    refusing.layoutAnswer = "<html>busy</html>";
    fakeSite.setScenario(refusing);
    address->setText(QString::fromStdString(fakeSite.readerUrl(600002)));
    // Pressed from code, the action's error passes up here instead of to the error box.
    EXPECT_ANY_THROW(form.pressButton(TForm1::Button::Button1));

    // Assemble packs the pages there are: the first issue's, under its own title and
    // address, and no book of the other issue appears.
    fs::remove(pdf);
    form.findChild<QLineEdit *>(QStringLiteral("Edit7"))->setText(QStringLiteral("3"));
    form.pressButton(TForm1::Button::Button3);
    // The PDF was removed before Assemble, so this wait only ends on a book that Assemble writes.
    waitForBook();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string metadata = runCommand({"pdfinfo", "-enc", "UTF-8", pdf}).output;
    // Matching up to the next Producer line pins the whole field value, so anything appended to
    // the first issue's title fails the check.
    EXPECT_NE(metadata.find(" 样刊周报2011(05):春季-夏季\nProducer:"), std::string::npos) << metadata;
    EXPECT_EQ(metadata.find("Other Issue"), std::string::npos) << metadata;
    // No file or folder in the program directory may carry the other issue's title.
    for (const auto &entry : fs::directory_iterator(programDir.path()))
        EXPECT_EQ(entry.path().filename().string().find("Other Issue"), std::string::npos) << entry.path();

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
