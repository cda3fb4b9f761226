#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "app/errormessage.h"
#include "app/language.h"
#include "cli/commandline.h"
#include "cli/headlessrun.h"
#include "cli/progressline.h"
#include "core/allocatorarenas.h"
#include "core/http.h"
#include "gui/finishedrun.h"
#include "gui/tform1.h"
#include "gui/windowaccessibility.h"
#include "gui/windowbooks.h"
#include "gui/windowplatform.h"

namespace {

// The arguments for our own parser. The options every Qt window program takes
// (-platform, -style, ...) are left out: QApplication reads them itself, and without a
// window they do not matter.
QStringList argumentList(int argc, char *argv[])
{
    static const QStringList withValue = {
        QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"), QStringLiteral("-plugin"), QStringLiteral("-display"),
        QStringLiteral("-geometry"), QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-style"), QStringLiteral("-stylesheet"),
        QStringLiteral("-session"), QStringLiteral("-name")};
    static const QStringList alone = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb"), QStringLiteral("-dograb"),
                                      QStringLiteral("-sync")};
    QStringList arguments;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (i > 0 && options) {
            if (argument == QStringLiteral("--"))
                options = false;
            else if (alone.contains(argument))
                continue;
            else if (withValue.contains(argument)) {
                ++i;
                continue;
            }
        }
        arguments << argument;
    }
    return arguments;
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("velmora-downloader"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
}

int runWindow(int argc, char *argv[], velmora::BookChoice books)
{
    chooseWindowPlatform();
    QApplication app(argc, argv);
    nameApplication();
    velmora::InstallTranslations(velmora::MessageLanguage(velmora::Audience::Window));
    QApplication::setApplicationDisplayName(TForm1::title());
    // The id of the installed menu entry, which names the icon too; desktops match the
    // window to the entry by it.
    QApplication::setDesktopFileName(QStringLiteral("org.velmora.Downloader"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("org.velmora.Downloader"),
                         QIcon(QStringLiteral(":/icons/org.velmora.Downloader.png"))));

    guardAccessibilityBridge();

    int status = 0;
    try {
        TForm1 form;
        attachBookPacking(form, books);
        attachFinishedRun(form);
        form.show();
        status = app.exec();
        form.FormDestroy();
        // Tile and page workers may still be running; they end with the process, so
        // nothing is torn down under their feet by destructors.
        std::fflush(nullptr);
        std::quick_exit(status);
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, TForm1::title(), velmora::ErrorMessage(error));
        status = EXIT_FAILURE;
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread is started.
    velmora::BoundMallocArenas();
    // Before any thread can touch curl.
    velmora::CurlGlobal curl;

    // The command line is read in its own language, and with addresses (or --help,
    // --version, a usage error) run without a window and without a display. The window
    // gets an application of its own, in the window's language.
    velmora::BookChoice books;
    {
        QCoreApplication app(argc, argv);
        nameApplication();
        velmora::InstallTranslations(velmora::MessageLanguage(velmora::Audience::CommandLine));
        velmora::CommandLine commandLine;
        const velmora::CommandLine::Mode mode = commandLine.parse(argumentList(argc, argv));
        for (const QString &warning : commandLine.warnings())
            velmora::writeStderr(QStringLiteral("velmora-downloader: ") + velmora::terminalSafe(warning)
                                 + QLatin1Char('\n'));
        if (mode != velmora::CommandLine::Mode::Window) {
            const int status = velmora::RunWithoutWindow(commandLine, mode);
            std::fflush(nullptr);
            std::quick_exit(status);
        }
        books = commandLine.options().books;
        // The window's reader pages, layout queries and tiles go with the cookies given.
        velmora::SetCookieFile(commandLine.options().cookieFile.toStdString());
        velmora::SetCookieLines(commandLine.options().browserCookies);
        // And are checked as the command line says.
        try {
            velmora::SetTlsTrust(commandLine.options().checkCertificates,
                                 QFile::encodeName(commandLine.options().caCertificate).toStdString());
        } catch (const std::exception &error) {
            velmora::writeStderr(QStringLiteral("velmora-downloader: ")
                                 + velmora::terminalSafe(velmora::ErrorMessage(error)) + QLatin1Char('\n'));
            std::fflush(nullptr);
            std::quick_exit(2);
        }
    }
    const int status = runWindow(argc, argv, books);
    std::fflush(nullptr);
    std::quick_exit(status);
}
