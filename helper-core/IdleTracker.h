#pragma once

// Counts the helper's open connections and the time of its last activity, so
// the helper can end itself when nobody has used it for a while.
//
// The helper is busy while a connection is open, and idle once none is open
// and more than `idleTimeout` seconds passed since the last connection start,
// connection end or call, and any time it was asked to stay busy until
// (keepBusyUntil) has come. Once started, a thread checks every
// `checkInterval` seconds and runs `onIdle` (outside the lock, on that
// thread) the first time it finds the helper idle; it then stops checking.
//
// Time is boot time (it keeps counting while the machine sleeps); tests give
// their own time source and call checkIdle() themselves. Every member may be
// called from any thread.

#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace korvane {

class IdleTracker {
public:
    using TimeSource = std::function<double()>; // seconds, never going backwards

    IdleTracker(double idleTimeout, std::function<void()> onIdle, double checkInterval = 5.0,
                TimeSource now = {});
    ~IdleTracker();
    IdleTracker(const IdleTracker&) = delete;
    IdleTracker& operator=(const IdleTracker&) = delete;

    // Starts the checking thread; a second call does nothing.
    void start();

    void connectionStarted();
    // Never takes the count below 0.
    void connectionEnded();
    void noteActivity();
    // Keeps the helper from being idle before `time` (the time source's
    // seconds), whatever else happens; a later call may only move it later.
    void keepBusyUntil(double time);

    // Runs `onIdle` when the helper is idle now; true when it did.
    bool checkIdle();

    int connections() const;

private:
    const double m_idleTimeout;
    const double m_checkInterval;
    const std::function<void()> m_onIdle;
    const TimeSource m_now;

    mutable std::mutex m_lock;
    double m_lastActivity = 0; // guarded by m_lock
    double m_busyUntil = 0;    // guarded by m_lock
    int m_connections = 0;     // guarded by m_lock

    std::jthread m_timer;
};

} // namespace korvane
