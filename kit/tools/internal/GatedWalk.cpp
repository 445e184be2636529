/*
 * Turns a cancellation noticed at any entry into one exception from walk(): passGate() records it
 * and requests the shared stop, and walk() checks both after the walker returns.
 */
#include "tools/internal/GatedWalk.h"

#include "support/CancellationError.h"
#include "tools/ScanPauseGate.h"

namespace korvane::internal {

// An already stopped token runs the callback inside this constructor, so m_source must stay
// declared before m_forward.
ScanStop::ScanStop(std::stop_token callerStop)
    : m_forward(std::move(callerStop), [this] { m_source.request_stop(); })
{
}

bool GatedVisitor::passGate()
{
    if (m_stopped.load(std::memory_order_relaxed)) {
        return false;
    }
    try {
        if (m_gate != nullptr) {
            m_gate->waitIfPaused(m_token);
        }
        throwIfCancelled(m_token);
    } catch (const CancellationError&) {
        m_stopped = true;
        m_stop.source().request_stop();
        return false;
    }
    return true;
}

std::optional<platform::WalkSummary> GatedVisitor::walk(const platform::DirectoryWalker& walker,
                                                        const std::string& root)
{
    const auto summary = walker.walk(root, *this, m_stop.token());
    // The token counts too: a stop may come after the last entry.
    if (m_stopped.load() || m_stop.token().stop_requested()) {
        throw CancellationError();
    }
    if (!summary) {
        return std::nullopt;
    }
    return *summary;
}

} // namespace korvane::internal
