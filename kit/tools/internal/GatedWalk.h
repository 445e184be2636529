#pragma once

// What the storage-tool scans share of walking their roots: a visitor that
// waits on the scan's pause gate at every entry, a stop that the caller's
// stop token, the gate and the scan's own threads all end, and the count of
// the files they checked.
//
// A visitor never throws through the walker (whose threads are its own): a
// gate found cancelled requests the scan's stop, the walker throws at its next
// check of it, and walk() throws in any case once the scan has been stopped.

#include "platform/DirectoryWalker.h"

#include <atomic>
#include <cstdint>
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

// The files a scan checked, as its texts name them ("3,487 files checked"):
// every regular file met on the walked file systems (not on another mount,
// not in a folder the scan leaves out), and every root that is a file.
// Folders, links and other entries are not files. Shared by every part of
// one scan; any thread.
class CheckedFiles {
public:
    // Counts `status` when it is a regular file.
    void note(const platform::FileStatus& status)
    {
        if (status.kind == platform::FileKind::regularFile) {
            m_count.fetch_add(1, std::memory_order_relaxed);
        }
    }
    std::int64_t count() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> m_count = 0;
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
