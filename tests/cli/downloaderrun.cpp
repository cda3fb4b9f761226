/*
 * Runs the real program as a child process against a fake site. downloaderEnvironment builds its
 * variables. startDownloader sets them, the working folder and the arguments, then starts the
 * process; finishDownloader waits for the end and collects the exit code and both streams.
 * runDownloader chains the last two, while a test that must act during the run, such as sending a
 * signal, calls start and finish itself.
 */
#include "downloaderrun.h"

QProcessEnvironment downloaderEnvironment(const velmora::site::FakeSite &fakeSite, const DownloaderHome &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString cacheHome = QString::fromStdString(home.cacheHome);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    // With no configuration home given, the cache folder stands in for it, so any configuration
    // file the user keeps elsewhere is not read.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               home.configHome.empty() ? cacheHome : QString::fromStdString(home.configHome));
    // Removing the display variables keeps the program from reaching any display. Removing the
    // locale overrides leaves LANG, set next, alone in deciding the language of its messages.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE",
                             "SOURCE_DATE_EPOCH"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("VELMORA_MAIN_HOST"), QString::fromStdString(fakeSite.host()));
    env.insert(QStringLiteral("VELMORA_PICTURE_HOST"), QString::fromStdString(fakeSite.host()));
    return env;
}

void startDownloader(QProcess &process, const velmora::site::FakeSite &fakeSite, const DownloaderHome &home,
                     const QStringList &arguments, const QProcessEnvironment &extra)
{
    QProcessEnvironment env = downloaderEnvironment(fakeSite, home);
    // Entries in extra replace those of the same name built above.
    env.insert(extra);
    process.setProcessEnvironment(env);
    if (!home.workDir.empty())
        process.setWorkingDirectory(QString::fromStdString(home.workDir));
    process.setProgram(QStringLiteral(VELMORA_DOWNLOADER));
    // --test-pauses: the fixed pauses of the product, shortened for tests.
    process.setArguments(QStringList{QStringLiteral("--test-pauses")} + arguments);
    process.start();
}

DownloaderRun finishDownloader(QProcess &process)
{
    DownloaderRun run;
    // 180000 ms is the three minutes; on timeout the process is killed and reaped so none is left
    // behind, and exitCode stays -1.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        run.errors = "the program did not end";
        return run;
    }
    // A crash gives -1 whatever exit code Qt reports, so only a normal exit carries the program's
    // status.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

DownloaderRun runDownloader(const velmora::site::FakeSite &fakeSite, const DownloaderHome &home,
                            const QStringList &arguments, const QProcessEnvironment &extra)
{
    QProcess process;
    startDownloader(process, fakeSite, home, arguments, extra);
    return finishDownloader(process);
}
