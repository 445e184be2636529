#include "tools/ScanPauseGate.h"

#include "support/CancellationError.h"

#include <chrono>

namespace korvane {

void ScanPauseGate::pause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
    m_mayBlock.store(true, std::memory_order_release);
}

void ScanPauseGate::resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
        m_mayBlock.store(m_cancelled, std::memory_order_release);
    }
    m_condition.notify_all();
}

void ScanPauseGate::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_mayBlock.store(true, std::memory_order_release);
    }
    m_condition.notify_all();
}

bool ScanPauseGate::isPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused && !m_cancelled;
}

void ScanPauseGate::waitIfPaused(const std::stop_token& stop)
{
    if (!m_mayBlock.load(std::memory_order_acquire)) {
        throwIfCancelled(stop);
        return;
    }
    std::unique_lock lock(m_mutex);
    while (m_paused && !m_cancelled && !stop.stop_requested()) {
        // Timed so that a stop is seen even where its callback cannot wake
        // the condition.
        m_condition.wait_for(lock, stop, std::chrono::seconds(1),
                             [this] { return !m_paused || m_cancelled; });
    }
    if (m_cancelled || stop.stop_requested()) {
        lock.unlock();
        throw CancellationError();
    }
}

void ScanPauseGate::waitIfPaused(ScanPauseGate* gate, const std::stop_token& stop)
{
    if (gate) {
        gate->waitIfPaused(stop);
    }
    throwIfCancelled(stop);
}

} // namespace korvane
