#pragma once

// What the storage-tool scans share of walking their roots: a visitor that
// waits on the scan's pause gate at every entry, and a stop that the caller's
// stop token, the gate and the scan's own threads all end.
//
// A visitor never throws through the walker (whose threads are its own): a
// gate found cancelled requests the scan's stop, the walker throws at its next
// check of it, and walk() throws in any case once the scan has been stopped.

#include "platform/DirectoryWalker.h"

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace korvane {
class ScanPauseGate;
}

namespace korvane::internal {

// The stop of one scan: requested by the caller's token (forwarded), by a
// cancelled gate, or by a failing thread of the scan.
class ScanStop {
public:
    explicit ScanStop(std::stop_token callerStop);
    ScanStop(const ScanStop&) = delete;
    ScanStop& operator=(const ScanStop&) = delete;

    std::stop_source& source() { return m_source; }
    std::stop_token token() const { return m_source.get_token(); }

private:
    std::stop_source m_source;
    std::stop_callback<std::function<void()>> m_forward;
};

class GatedVisitor : public platform::WalkVisitor {
public:
    bool stopped() const { return m_stopped.load(); }

    // Walks `root`: its summary, or none when the walk cannot start. Throws
    // CancellationError when the scan was stopped during the walk.
    std::optional<platform::WalkSummary> walk(const platform::DirectoryWalker& walker,
                                              const std::string& root);

protected:
    GatedVisitor(ScanPauseGate* gate, ScanStop& stop)
        : m_gate(gate)
        , m_stop(stop)
        , m_token(stop.token())
    {
    }

    // Waits on the gate; false when the scan has been stopped, and the entry
    // is to be ignored.
    bool passGate();

private:
    ScanPauseGate* const m_gate;
    ScanStop& m_stop;
    // This visitor's own copy, read at every entry: copying a token at each
    // one would make every thread of the walk write to its shared state.
    const std::stop_token m_token;
    std::atomic<bool> m_stopped = false;
};

} // namespace korvane::internal
