#pragma once

// A Clock for tests: stands still at a chosen moment until the test sets or
// advances it. Safe to read from the threads of the code under test.

#include "support/Clock.h"

#include <mutex>

namespace korvane::testing {

class FakeClock final : public korvane::Clock {
public:
    // 2023-11-14 22:13:20 UTC: a fixed, unremarkable moment.
    static constexpr Date defaultStart = Date::fromSecondsSince1970(1'700'000'000);

    explicit FakeClock(Date start = defaultStart)
        : m_now(start)
    {
    }

    Date now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }

    void set(Date moment)
    {
        std::lock_guard lock(m_mutex);
        m_now = moment;
    }

    // Moves the clock by `seconds`; negative values move it back, as a
    // changed system time can.
    void advance(double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addingSeconds(seconds);
    }

private:
    mutable std::mutex m_mutex;
    Date m_now; // guarded by m_mutex
};

} // namespace korvane::testing
