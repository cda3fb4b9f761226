#pragma once

#include <string>
#include <utility>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "site/fakesite.h"

// How one run of the real program without a window ended.
struct DownloaderRun
{
    int exitCode = -1;  // -1: it crashed or did not end within three minutes
    std::string output; // stdout
    std::string errors; // stderr
};

// Where one run keeps its files.
struct DownloaderHome
{
    DownloaderHome(std::string cache, std::string config = {}, std::string work = {})
        : cacheHome(std::move(cache)), configHome(std::move(config)), workDir(std::move(work))
    {
    }

    std::string cacheHome;  // XDG_CACHE_HOME: its reader pages
    std::string configHome; // XDG_CONFIG_HOME; empty: cacheHome, which holds no configuration file
    std::string workDir;    // its working folder; empty: the test's own
};

// The program's environment: the fake site for both hosts, no display at all, the C
// locale (in which the command line's own messages are English), no SOURCE_DATE_EPOCH.
QProcessEnvironment downloaderEnvironment(const velmora::site::FakeSite &fakeSite, const DownloaderHome &home);

// Starts the program with the fixed pauses shortened (--test-pauses) and `arguments`;
// `extra` is added to the environment.
void startDownloader(QProcess &process, const velmora::site::FakeSite &fakeSite, const DownloaderHome &home,
                     const QStringList &arguments, const QProcessEnvironment &extra = {});

// Waits for a started program to end, at most three minutes, and collects its output.
DownloaderRun finishDownloader(QProcess &process);

// One whole run: startDownloader, then finishDownloader.
DownloaderRun runDownloader(const velmora::site::FakeSite &fakeSite, const DownloaderHome &home,
                            const QStringList &arguments, const QProcessEnvironment &extra = {});
