#include "downloaderrun.h"

#include <QProcess>
#include <QProcessEnvironment>

DownloaderRun runDownloader(const velmora::site::FakeSite &fakeSite, const std::string &cacheHome,
                            const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cacheHome));
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("VELMORA_MAIN_HOST"), QString::fromStdString(fakeSite.host()));
    env.insert(QStringLiteral("VELMORA_PICTURE_HOST"), QString::fromStdString(fakeSite.host()));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(VELMORA_DOWNLOADER));
    process.setArguments(QStringList{QStringLiteral("--test-pauses")} + arguments);
    process.start();
    DownloaderRun run;
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        run.errors = "the program did not end";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}
