#pragma once

// Where engines and services get the time of day from. Nothing in the kit reads
// the system clock directly: it takes a Clock, so tests run at a fixed,
// settable moment (testing/FakeClock.h).

#include "support/Date.h"

namespace korvane {

class Clock {
public:
    virtual ~Clock() = default;

    // The current moment. May jump backwards or forwards when the user or the
    // network changes the system time; measure waits with BootClock instead.
    virtual Date now() const = 0;
};

// The system's wall clock (CLOCK_REALTIME). Stateless and safe to share
// between threads.
class SystemClock final : public Clock {
public:
    Date now() const override;
};

} // namespace korvane
