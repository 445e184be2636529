/*
 * Meters calls per account with buckets that refill lazily: no timer runs, and callsAt() works out
 * the current count from the time since the last update. take() spends a call and writes the
 * bucket back, while secondsUntilACallFits() only reads.
 */
#include "helper/CallRates.h"

#include "support/BootClock.h"

#include <algorithm>

namespace korvane {

namespace {

// Buckets kept before the full ones are dropped (a full bucket is the same as
// none).
constexpr std::size_t bucketsKept = 64;

} // namespace

CallRates::CallRates(Settings settings, TimeSource now)
    : m_settings(settings)
    , m_now(now ? std::move(now) : TimeSource([] { return BootClock::now(); }))
{
}

double CallRates::callsAt(const Bucket& bucket, double now) const
{
    if (m_settings.interval <= 0) {
        return m_settings.burst;
    }
    return std::min(m_settings.burst, bucket.calls + (now - bucket.at) / m_settings.interval);
}

std::optional<CallRates::Refusal> CallRates::take(std::uint32_t uid)
{
    const double now = m_now();
    std::lock_guard lock(m_lock);
    // Runs before the insertion below, so the reference taken there stays valid. Partly used
    // buckets are kept, so the map can outgrow this threshold.
    if (m_buckets.size() >= bucketsKept) {
        std::erase_if(m_buckets, [&](const auto& entry) {
            return callsAt(entry.second, now) >= m_settings.burst;
        });
    }
    const auto [found, made] = m_buckets.try_emplace(uid, Bucket{m_settings.burst, now, false});
    Bucket& bucket = found->second;
    const double calls = callsAt(bucket, now);
    bucket.at = now;
    if (calls >= 1) {
        bucket.calls = calls - 1;
        bucket.refusing = false;
        return std::nullopt;
    }
    // A refused call costs nothing, and the fraction refilled so far is kept. With 0.25 calls and
    // an interval of 2 seconds, retryAfter is (1 - 0.25) * 2 = 1.5.
    bucket.calls = calls;
    const bool first = !bucket.refusing;
    bucket.refusing = true;
    return Refusal{(1 - calls) * m_settings.interval, first};
}

double CallRates::secondsUntilACallFits(std::uint32_t uid)
{
    const double now = m_now();
    std::lock_guard lock(m_lock);
    const auto found = m_buckets.find(uid);
    if (found == m_buckets.end()) {
        return 0;
    }
    return std::max(0.0, (1 - callsAt(found->second, now)) * m_settings.interval);
}

} // namespace korvane
