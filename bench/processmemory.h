#pragma once

#include <fstream>
#include <string>

#include <sys/resource.h>

// This process's resident memory now, in KiB (VmRSS of /proc/self/status); 0 when unknown.
inline long rssNowKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The highest resident memory of this process so far, in KiB.
inline long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
