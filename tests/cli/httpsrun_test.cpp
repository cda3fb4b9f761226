// Runs of the real program against the fake site over HTTPS, with a CA and certificates
// the test makes: what is trusted (the system's store, SSL_CERT_FILE, --ca-certificate),
// what ends an address before any tile (expired, another host name, an unknown issuer),
// --no-check-certificate, and the same through a proxy by CONNECT. On 127.0.0.1 only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "cli/commandline.h"
#include "core/atomicfile.h"
#include "downloaderrun.h"
#include "site/fakesite.h"
#include "support/gnomeproxysettings.h"
#include "support/tempdir.h"
#include "support/testcertificates.h"
#include "support/tinyproxy.h"

namespace fs = std::filesystem;
namespace site = velmora::site;

namespace {

const std::string IssueFolder = "样刊周报2011_05_-春季-夏季 -";
const QString NoCheckWarning = QStringLiteral(
    "velmora-downloader: warning: --no-check-certificate: the certificates of HTTPS sites are not checked");

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

site::Scenario twoPageScenario()
{
    site::Issue issue;
    issue.pageCount = 2;
    issue.tileWidth = 40;
    issue.tileHeight = 50;
    site::Scenario scenario;
    scenario.issues = {issue};
    return scenario;
}

// The fake site over HTTPS with `certificate`.
std::unique_ptr<site::FakeSite> httpsSite(const std::string &certificate, const std::string &key)
{
    auto fakeSite = std::make_unique<site::FakeSite>(twoPageScenario());
    fakeSite->useTls(certificate, key);
    fakeSite->start(0);
    return fakeSite;
}

// One run in `home`, with no SSL_CERT_FILE or SSL_CERT_DIR but those of `extra`.
DownloaderRun runIn(const site::FakeSite &fakeSite, const TempDir &home, const QStringList &arguments,
                    const QProcessEnvironment &extra = {}, const std::string &configHome = {})
{
    const DownloaderHome where{home.file("cache"), configHome.empty() ? home.file("config") : configHome, home.path()};
    QProcessEnvironment env = downloaderEnvironment(fakeSite, where);
    env.remove(QStringLiteral("SSL_CERT_FILE"));
    env.remove(QStringLiteral("SSL_CERT_DIR"));
    env.insert(extra);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(q(home.path()));
    process.setProgram(QStringLiteral(VELMORA_DOWNLOADER));
    process.setArguments(QStringList{QStringLiteral("--test-pauses")} + arguments);
    process.start();
    return finishDownloader(process);
}

int countOf(const std::string &text, const std::string &needle)
{
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

class HttpsRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        certificates = std::make_unique<TestCertificates>();
        otherCa = std::make_unique<TestCertificates>();
    }
    static void TearDownTestSuite()
    {
        certificates.reset();
        otherCa.reset();
    }

    static std::unique_ptr<TestCertificates> certificates;
    // A second CA, trusted for nothing the site shows.
    static std::unique_ptr<TestCertificates> otherCa;
};

std::unique_ptr<TestCertificates> HttpsRun::certificates;
std::unique_ptr<TestCertificates> HttpsRun::otherCa;

TEST_F(HttpsRun, TrustedCertificatesCompleteTheIssueAndRefusedOnesEndItBeforeAnyTile)
{
    const std::string localNames = "IP:127.0.0.1,DNS:localhost";
    const auto good = httpsSite(certificates->serverCertificate("good.pem", localNames), certificates->keyFile());
    const auto expired =
        httpsSite(certificates->serverCertificate("expired.pem", localNames, true), certificates->keyFile());
    const auto elsewhere =
        httpsSite(certificates->serverCertificate("elsewhere.pem", "DNS:elsewhere.example"), certificates->keyFile());
    const auto selfSigned = httpsSite(certificates->selfSignedCertificate("self.pem", localNames), certificates->keyFile());
    const QString ca = q(certificates->caFile());
    const QString unrelatedCa = q(otherCa->caFile());
    const QString caOption = QStringLiteral("--ca-certificate");
    QProcessEnvironment caAsSystemStore;
    caAsSystemStore.insert(QStringLiteral("SSL_CERT_FILE"), ca);
    QProcessEnvironment unrelatedSystemStore;
    unrelatedSystemStore.insert(QStringLiteral("SSL_CERT_FILE"), unrelatedCa);

    struct Row
    {
        const char *name;
        site::FakeSite *site;
        QStringList options;
        QProcessEnvironment env;
        int exitCode;
        std::string says; // in stderr
    };
    const Row rows[] = {
        {"--ca-certificate", good.get(), {caOption, ca}, {}, 0, {}},
        {"--ca-certificate beside SSL_CERT_FILE", good.get(), {caOption, ca}, unrelatedSystemStore, 0, {}},
        {"the system's store still counts beside --ca-certificate", good.get(), {caOption, unrelatedCa},
         caAsSystemStore, 0, {}},
        {"SSL_CERT_FILE names the CA", good.get(), {}, caAsSystemStore, 0, {}},
        {"the system's store alone", good.get(), {}, {}, 3,
         "the site's certificate comes from an unknown issuer, a CA not trusted here (SSL certificate problem: "
         "unable to get local issuer certificate); --ca-certificate FILE adds a CA to trust"},
        {"another CA only", good.get(), {caOption, unrelatedCa}, unrelatedSystemStore, 3,
         "the site's certificate comes from an unknown issuer"},
        {"a self-signed certificate", selfSigned.get(), {caOption, ca}, {}, 3,
         "the site's certificate comes from an unknown issuer, a CA not trusted here (SSL certificate problem: "
         "self-signed certificate)"},
        {"expired", expired.get(), {caOption, ca}, {}, 3,
         "the site's certificate has expired (SSL certificate problem: certificate has expired)"},
        {"another host name", elsewhere.get(), {caOption, ca}, {}, 3,
         "the site's certificate is for another host name than 127.0.0.1"},
        {"--no-check-certificate on another host name", elsewhere.get(), {QStringLiteral("--no-check-certificate")},
         {}, 0, NoCheckWarning.toStdString()},
        {"--no-check-certificate on an expired one", expired.get(), {QStringLiteral("--no-check-certificate")}, {}, 0,
         NoCheckWarning.toStdString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.site->clearLog();
        TempDir home;
        const DownloaderRun run = runIn(*row.site, home, row.options + QStringList{QStringLiteral("-o"),
                                                          q(home.file("out")), q(row.site->readerUrl())},
                                        row.env);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.errors;
        if (!row.says.empty()) {
            EXPECT_NE(run.errors.find(row.says), std::string::npos) << run.errors;
        }
        if (row.exitCode == 0) {
            // Reader page, layout query and tiles, all over HTTPS: the site speaks nothing else.
            EXPECT_EQ(row.site->countRequests("reader_547882.html"), 1);
            EXPECT_EQ(row.site->countRequests("/ajaxOriginalPage/"), 1);
            EXPECT_GE(row.site->countRequests(".jpg"), 2 * 12);
            EXPECT_TRUE(fs::exists(home.file("out/" + IssueFolder + "/0002.jpg")));
            EXPECT_EQ(run.errors.find("certificate") != std::string::npos, !row.says.empty()) << run.errors;
        } else {
            // Refused at the first handshake: not even the reader page was asked for.
            EXPECT_TRUE(row.site->requests().empty());
            EXPECT_EQ(row.site->countRequests(".jpg"), 0);
            EXPECT_NE(run.errors.find("while fetching " + row.site->readerUrl() + ": the site's certificate"),
                      std::string::npos)
                << run.errors;
            EXPECT_FALSE(fs::exists(home.file("out/" + IssueFolder)));
        }
    }
}

// Tiles from another host than the reader page: that host's certificate is checked by
// 初始化 too, so a refused one ends the address before any tile, as the page's would.
TEST_F(HttpsRun, APictureHostWithARefusedCertificateEndsTheAddressBeforeAnyTile)
{
    const std::string localNames = "IP:127.0.0.1,DNS:localhost";
    const auto page = httpsSite(certificates->serverCertificate("good.pem", localNames), certificates->keyFile());
    const auto pictures =
        httpsSite(certificates->serverCertificate("expired.pem", localNames, true), certificates->keyFile());
    site::Scenario scenario = twoPageScenario();
    scenario.pictureHost = pictures->host();
    page->setScenario(scenario);
    QProcessEnvironment pictureHost;
    pictureHost.insert(QStringLiteral("VELMORA_PICTURE_HOST"), q(pictures->host()));

    TempDir home;
    const DownloaderRun run = runIn(*page, home, {QStringLiteral("--ca-certificate"), q(certificates->caFile()),
                                                  QStringLiteral("-o"), q(home.file("out")), q(page->readerUrl())},
                                    pictureHost);
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    EXPECT_NE(run.errors.find("while connecting to https://" + pictures->host()
                              + "/data/magazine/2011/0520/k7x/: the site's certificate has expired"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(page->countRequests("reader_547882.html"), 1);
    EXPECT_EQ(page->countRequests(".jpg"), 0);
    EXPECT_TRUE(pictures->requests().empty());
    EXPECT_FALSE(fs::exists(home.file("out/" + IssueFolder)));

    // With a good certificate there, the tiles come from it.
    const auto goodPictures = httpsSite(certificates->serverCertificate("good.pem", localNames), certificates->keyFile());
    scenario.pictureHost = goodPictures->host();
    page->setScenario(scenario);
    pictureHost.insert(QStringLiteral("VELMORA_PICTURE_HOST"), q(goodPictures->host()));
    TempDir again;
    const DownloaderRun good = runIn(*page, again, {QStringLiteral("--ca-certificate"), q(certificates->caFile()),
                                                    QStringLiteral("-o"), q(again.file("out")), q(page->readerUrl())},
                                     pictureHost);
    EXPECT_EQ(good.exitCode, 0) << good.errors;
    EXPECT_GE(goodPictures->countRequests(".jpg"), 2 * 12);
    EXPECT_EQ(page->countRequests(".jpg"), 0);
}

// A proxy sees only CONNECT to the site's host and port: --proxy for every request, and
// the desktop's proxy (GNOME's HTTPS proxy) for the tiles.
TEST_F(HttpsRun, ThroughAProxyByConnect)
{
    const std::string localNames = "IP:127.0.0.1,DNS:localhost";
    const auto good = httpsSite(certificates->serverCertificate("good.pem", localNames), certificates->keyFile());
    const auto expired =
        httpsSite(certificates->serverCertificate("expired.pem", localNames, true), certificates->keyFile());
    const QString ca = q(certificates->caFile());

    struct Row
    {
        const char *name;
        site::FakeSite *site;
        bool desktopProxy; // otherwise --proxy
        int exitCode;
        int connects;      // at least this many CONNECTs in the proxy's log (exactly, when refused)
    };
    const Row rows[] = {
        {"--proxy", good.get(), false, 0, 1},
        {"--proxy, expired", expired.get(), false, 3, 1},
        {"the desktop's proxy", good.get(), true, 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.site->clearLog();
        TinyProxy proxy;
        TempDir home;
        QStringList arguments{QStringLiteral("--ca-certificate"), ca, QStringLiteral("-o"), q(home.file("out")),
                              q(row.site->readerUrl())};
        std::unique_ptr<GnomeProxySettings> gnome;
        std::string configHome;
        if (row.desktopProxy) {
            gnome = std::make_unique<GnomeProxySettings>(
                "[system/proxy]\nmode='manual'\nignore-hosts=@as []\n\n[system/proxy/https]\nhost='" + proxy.host()
                + "'\nport=" + std::to_string(proxy.port()) + "\n");
            // Where the settings are: the program reads GSettings from its configuration home.
            configHome = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
            arguments.prepend(QStringLiteral("--system-proxy"));
        } else {
            arguments = QStringList{QStringLiteral("--proxy"), QStringLiteral("http://127.0.0.1:%1").arg(proxy.port())}
                + arguments;
        }
        const DownloaderRun run = runIn(*row.site, home, arguments, {}, configHome);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.errors << proxy.log();
        const std::string log = proxy.log();
        const std::string connect = "CONNECT " + row.site->host();
        EXPECT_GE(countOf(log, connect), row.connects) << log;
        // Nothing but CONNECT: no address of the site in the clear.
        EXPECT_EQ(countOf(log, "GET http"), 0) << log;
        EXPECT_EQ(countOf(log, "POST http"), 0) << log;
        if (row.exitCode == 0) {
            EXPECT_GE(row.site->countRequests(".jpg"), 2 * 12);
            for (const site::LoggedRequest &request : row.site->requests()) {
                EXPECT_EQ(request.headers.count("via"), 0u) << request.path << " was not tunnelled";
            }
            if (row.desktopProxy) { // the tiles went through the tunnel
                EXPECT_GE(countOf(log, connect), 1) << log;
            }
        } else {
            EXPECT_TRUE(row.site->requests().empty());
            EXPECT_NE(run.errors.find("the site's certificate has expired"), std::string::npos) << run.errors;
            // A refused certificate is not asked for again: one tunnel, one handshake.
            EXPECT_EQ(countOf(log, connect), 1) << log;
        }
    }
}

// What --ca-certificate is given is read before any request: anything but a PEM file of
// certificates is a usage error naming the file.
TEST_F(HttpsRun, ACaFileThatHoldsNoCertificateIsAUsageError)
{
    TempDir dir;
    const auto write = [&](const std::string &name, const std::string &text) {
        velmora::WriteFileAtomically(dir.file(name), text);
        return dir.file(name);
    };
    const std::string key = velmora::ReadWholeFile(certificates->keyFile());
    const std::string ca = velmora::ReadWholeFile(certificates->caFile());
    struct Row
    {
        const char *name;
        std::string file;
        std::string error; // empty: accepted
    };
    const Row rows[] = {
        {"the CA", certificates->caFile(), {}},
        {"two CAs and text around them", write("two.pem", "# ours\n" + ca + "text\n" + ca), {}},
        {"missing", dir.file("missing.pem"), "cannot read the CA certificate file \"" + dir.file("missing.pem") + "\""},
        {"a folder", dir.path(), "cannot read the CA certificate file \"" + dir.path() + "\": it is a folder"},
        {"empty", write("empty.pem", ""), "the CA certificate file \"" + dir.file("empty.pem") + "\" holds no certificate"},
        {"a key only", write("key.pem", key), "the CA certificate file \"" + dir.file("key.pem") + "\" holds no certificate"},
        {"a damaged certificate", write("cut.pem", ca.substr(0, 60) + ca.substr(120)),
         "the CA certificate file \"" + dir.file("cut.pem") + "\" is not a PEM file of certificates"},
        {"binary", write("zero.pem", std::string(4096, '\0')), "holds no certificate"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        velmora::CommandLine commandLine;
        const auto mode = commandLine.parse({QStringLiteral("velmora-downloader"), QStringLiteral("--ignore-config"),
                                             QStringLiteral("--ca-certificate"), q(row.file),
                                             QStringLiteral("https://127.0.0.1:9/magazine/reader_1.html")});
        if (row.error.empty()) {
            EXPECT_EQ(mode, velmora::CommandLine::Mode::Headless) << commandLine.errorText().toStdString();
            EXPECT_EQ(commandLine.options().caCertificate, q(row.file));
        } else {
            EXPECT_EQ(mode, velmora::CommandLine::Mode::Error);
            EXPECT_NE(commandLine.errorText().toStdString().find(row.error), std::string::npos)
                << commandLine.errorText().toStdString();
        }
    }
    // The program itself ends with status 2 before any request.
    const auto fakeSite = httpsSite(certificates->serverCertificate("good.pem", "IP:127.0.0.1"), certificates->keyFile());
    TempDir home;
    const DownloaderRun run = runIn(*fakeSite, home, {QStringLiteral("--ca-certificate"), q(dir.file("key.pem")),
                                                      q(fakeSite->readerUrl())});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_TRUE(fakeSite->requests().empty());
}

} // namespace
