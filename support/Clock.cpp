#include "support/Clock.h"

#include <time.h>

namespace korvane {

Date SystemClock::now() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Date::fromTimespec(now);
}

} // namespace korvane
