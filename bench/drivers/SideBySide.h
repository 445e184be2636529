#pragma once

// What the drivers that time two sides in one process share: the clock, the
// median of the runs, and the last line with the ratio of the medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace korvane::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Prints "ratio ours/<peer>: X.XX" and gives 0; gives 1 (with a note on
// stderr) when a side took no measurable time.
inline int printRatio(const char* peer, double ours, double theirs)
{
    if (ours <= 0 || theirs <= 0) {
        std::fprintf(stderr, "a side ran too fast to measure: use a larger input\n");
        return 1;
    }
    std::printf("ratio ours/%s: %.2f\n", peer, ours / theirs);
    return 0;
}

} // namespace korvane::bench
