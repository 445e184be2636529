#include "support/Clock.h"

#include <time.h>

namespace korvane {

Date SystemClock::now() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Date::fromSecondsSince1970(static_cast<double>(now.tv_sec) +
                                      static_cast<double>(now.tv_nsec) / 1e9);
}

} // namespace korvane
