#pragma once

// Lets the user pause, resume and stop a long storage-tool scan running on a
// background thread. One gate per scan, shared by reference between the
// controlling side and the scanning threads; never reused once cancelled.
//
// A scanner waits on the gate at each of its checkpoints. While the gate is
// paused the waiting thread blocks inside the gate (no disk reads, no
// progress); resume() or cancel() wakes every waiter at once, and a stop
// requested on the scan's own std::stop_token wakes it too.
//
// Thread-safe: the two flags are guarded by m_mutex; the mutex is held only
// while they are read or written (and released during the wait itself).

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace korvane {

class ScanPauseGate {
public:
    ScanPauseGate() = default;
    ScanPauseGate(const ScanPauseGate&) = delete;
    ScanPauseGate& operator=(const ScanPauseGate&) = delete;

    // Asks the scan to stop at its next checkpoint; wakes nobody (there is
    // nobody waiting on a running gate).
    void pause();
    // Clears the pause and wakes every waiter. A cancelled gate stays
    // cancelled.
    void resume();
    // Final: every wait from now on throws CancellationError, including one
    // already blocked in a pause.
    void cancel();
    // Paused and not cancelled.
    bool isPaused() const;

    // Blocks while the gate is paused. Throws CancellationError when the gate
    // is cancelled or `stop` was requested, whether or not it is paused;
    // returns normally otherwise. A waiter checks the stop at least once a
    // second while paused.
    void waitIfPaused(const std::stop_token& stop = {});

    // The wait above on `gate` when there is one; then, with or without a
    // gate, throws CancellationError when `stop` was requested.
    static void waitIfPaused(ScanPauseGate* gate, const std::stop_token& stop);

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_condition;
    bool m_paused = false;    // guarded by m_mutex
    bool m_cancelled = false; // guarded by m_mutex
    // Set while either flag is: a running gate is passed without taking the
    // mutex, so threads of one scan do not contend on it at every entry.
    std::atomic<bool> m_mayBlock = false;
};

} // namespace korvane
