#pragma once

// How often each account may call the helper, whatever a call costs: an
// answer given again from a measurement still costs root a vetting of the
// caller, the reply and a line in the log. Each account has a bucket of
// `burst` calls, refilled by one call every `interval` seconds up to
// `burst`; a call that finds its bucket empty is refused, with the seconds until
// the next call fits. The first refusal of an account after a call of its
// was admitted is told apart, so a flood leaves one line in the log.
//
// Every member may be called from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace korvane {

class CallRates {
public:
    struct Settings {
        double burst = 60;   // calls an account may make at once
        double interval = 1; // seconds for one more call to fit
    };

    struct Refusal {
        double retryAfter = 0; // seconds until the next call fits
        bool first = false;    // the first refusal since a call of the account was admitted
    };

    using TimeSource = std::function<double()>; // seconds, never going backwards

    // `now` defaults to the boot clock.
    explicit CallRates(Settings settings, TimeSource now = {});

    // Counts one call of account `uid`: none when it fits, else the refusal.
    std::optional<Refusal> take(std::uint32_t uid);
    // Seconds until a call of account `uid` fits, 0 when one does now;
    // counts nothing.
    double secondsUntilACallFits(std::uint32_t uid);

private:
    struct Bucket {
        double calls = 0; // calls left at `at`
        double at = 0;
        bool refusing = false;
    };

    // Under m_lock: the calls a bucket holds at `now`.
    double callsAt(const Bucket& bucket, double now) const;

    const Settings m_settings;
    const TimeSource m_now;
    std::mutex m_lock;
    std::map<std::uint32_t, Bucket> m_buckets; // guarded by m_lock
};

} // namespace korvane
