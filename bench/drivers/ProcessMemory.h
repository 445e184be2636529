#pragma once

// What the drivers that measure memory read of their own process.

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace korvane::bench {

// The resident set now (/proc/self/statm), in megabytes.
inline double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// The largest resident set so far, in megabytes.
inline double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1e3; // kilobytes
}

} // namespace korvane::bench
