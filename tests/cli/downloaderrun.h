#pragma once

#include <string>

#include <QStringList>

#include "site/fakesite.h"

// One run of the real program without a window, against the fake site, with the fixed
// pauses shortened, the C locale's English messages and `cacheHome` for its reader pages.
struct DownloaderRun
{
    int exitCode = -1;  // -1: it crashed or did not end within three minutes
    std::string output; // stdout
    std::string errors; // stderr
};

DownloaderRun runDownloader(const velmora::site::FakeSite &fakeSite, const std::string &cacheHome,
                            const QStringList &arguments);
