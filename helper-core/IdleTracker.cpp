/*
 * Decides when the helper has gone unused for long enough. Connection and activity calls update a
 * few values under m_lock, and checkIdle() judges them under the same lock. The thread made by
 * start() repeats that check until it succeeds or the tracker is destroyed.
 */
#include "helper-core/IdleTracker.h"

#include "support/BootClock.h"

#include <algorithm>
#include <condition_variable>

namespace korvane {

// An interval of 0 or less becomes 5 seconds. m_lastActivity calls m_now, so m_now must stay
// declared before it.
IdleTracker::IdleTracker(double idleTimeout, std::function<void()> onIdle, double checkInterval,
                         TimeSource now)
    : m_idleTimeout(idleTimeout)
    , m_checkInterval(checkInterval > 0 ? checkInterval : 5.0)
    , m_onIdle(std::move(onIdle))
    , m_now(now ? std::move(now) : TimeSource([] { return BootClock::now(); }))
    , m_lastActivity(m_now())
{
}

IdleTracker::~IdleTracker()
{
    // The thread must be gone before the members it reads.
    if (m_timer.joinable()) {
        m_timer.request_stop();
        m_timer.join();
    }
}

void IdleTracker::start()
{
    std::lock_guard lock(m_lock);
    if (m_timer.joinable()) {
        return;
    }
    m_timer = std::jthread([this](std::stop_token stop) {
        // The thread sleeps on a mutex of its own, leaving m_lock free for callers meanwhile.
        std::mutex sleepLock;
        std::condition_variable_any sleeper;
        for (;;) {
            std::unique_lock sleeping(sleepLock);
            const double deadline = BootClock::now() + m_checkInterval;
            if (waitUntilBootDeadline(sleeper, sleeping, deadline, stop, [] { return false; }) ==
                WaitOutcome::stopRequested) {
                return;
            }
            sleeping.unlock();
            if (checkIdle()) {
                return;
            }
        }
    });
}

void IdleTracker::connectionStarted()
{
    std::lock_guard lock(m_lock);
    ++m_connections;
    m_lastActivity = m_now();
}

void IdleTracker::connectionEnded()
{
    std::lock_guard lock(m_lock);
    if (m_connections > 0) {
        --m_connections;
    }
    m_lastActivity = m_now();
}

void IdleTracker::noteActivity()
{
    std::lock_guard lock(m_lock);
    m_lastActivity = m_now();
}

void IdleTracker::keepBusyUntil(double time)
{
    std::lock_guard lock(m_lock);
    m_busyUntil = std::max(m_busyUntil, time);
}

int IdleTracker::connections() const
{
    std::lock_guard lock(m_lock);
    return m_connections;
}

bool IdleTracker::checkIdle()
{
    {
        std::lock_guard lock(m_lock);
        const double now = m_now();
        // With a timeout of 30 and activity at 100, 130 is still busy and 130.1 is idle.
        if (m_connections != 0 || !(now - m_lastActivity > m_idleTimeout) || now < m_busyUntil) {
            return false;
        }
    }
    // m_lock is released by now, so the callback can call the tracker without deadlock.
    if (m_onIdle) {
        m_onIdle();
    }
    return true;
}

} // namespace korvane
