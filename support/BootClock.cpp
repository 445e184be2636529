#include "support/BootClock.h"

#include <time.h>

namespace korvane {

double BootClock::now()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace korvane
