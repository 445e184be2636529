#pragma once

// Time for waits and deadlines that must hold across a suspend.
//
// std::chrono::steady_clock (CLOCK_MONOTONIC) stops while the machine sleeps,
// so "wait at most 30 minutes" could last a whole night. CLOCK_BOOTTIME keeps
// counting through a suspend; deadlines are therefore kept in boot-time
// seconds, and a wait sleeps in short slices and looks at the boot clock again
// after each one.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <stop_token>

namespace korvane {

struct BootClock {
    // Seconds since the system started, suspended time included. Never goes
    // backwards; unaffected by changes of the wall clock.
    static double now();
};

enum class WaitOutcome {
    ready,         // the condition holds
    timedOut,      // the deadline passed first
    stopRequested, // the stop token was requested first
};

// The longest a waiter sleeps before it reads the boot clock again: after a
// resume, a wait whose deadline passed during the suspend ends at most this
// late.
inline constexpr double bootWaitSliceSeconds = 1.0;

// Waits on `condition` until `ready()` holds, the boot-time `deadline`
// (BootClock seconds) passes, or `stop` is requested, whichever comes first.
// `lock` must be locked on entry and is locked again on return; `ready` is
// called with it held. The condition is checked before the deadline and the
// stop token, so a condition that already holds gives `ready` even when the
// deadline has passed. Whoever makes `ready()` true must notify `condition`
// while or after changing the state under the same mutex.
template <class Lock, class Predicate>
WaitOutcome waitUntilBootDeadline(std::condition_variable_any& condition, Lock& lock,
                                  double deadline, const std::stop_token& stop, Predicate ready)
{
    for (;;) {
        if (ready()) {
            return WaitOutcome::ready;
        }
        if (stop.stop_requested()) {
            return WaitOutcome::stopRequested;
        }
        const double remaining = deadline - BootClock::now();
        if (!(remaining > 0)) {
            return WaitOutcome::timedOut;
        }
        const auto slice = std::chrono::ceil<std::chrono::nanoseconds>(
            std::chrono::duration<double>(std::min(remaining, bootWaitSliceSeconds)));
        condition.wait_for(lock, stop, slice, ready);
    }
}

} // namespace korvane
