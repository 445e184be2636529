#pragma once

// A moment in time as seconds since 1970-01-01 00:00:00 UTC, the form every
// stored record uses. Fractions of a second are kept.

#include <compare>
#include <ctime>

namespace korvane {

struct Date {
    double secondsSince1970 = 0;

    static constexpr Date fromSecondsSince1970(double seconds) { return Date{seconds}; }
    // A time the system gives (a file's modification time, a clock reading).
    static constexpr Date fromTimespec(const std::timespec& time)
    {
        return Date{static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9};
    }

    constexpr Date addingSeconds(double seconds) const { return Date{secondsSince1970 + seconds}; }
    // Seconds from `earlier` to this date; negative when `earlier` is later.
    constexpr double secondsSince(Date earlier) const
    {
        return secondsSince1970 - earlier.secondsSince1970;
    }

    auto operator<=>(const Date&) const = default;
};

} // namespace korvane
