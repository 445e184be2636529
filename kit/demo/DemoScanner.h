#pragma once

// The scanner of Demo Mode: looks like a live scan to the application (one
// progress update per requested recipe, paced by a fixed step delay, then the
// finished result) but reads nothing: the result is the demo world's
// (DemoWorld::scanResult) for the request's kind, tiers, folder flag and
// pinned folders. The request's recipes only drive the progress.
//
// Immutable; one scanner serves any number of scans at once, each on a thread
// of its own.

#include "demo/DemoWorld.h"
#include "scan/ScannerService.h"

#include <chrono>
#include <memory>

namespace korvane {

class DemoScanner final : public ScannerService {
public:
    // The pace of a demo scan per recipe, and the faster one under tests.
    static constexpr std::chrono::milliseconds standardStepDelay{45};
    static constexpr std::chrono::milliseconds testStepDelay{8};

    // `world` must not be null (std::invalid_argument).
    DemoScanner(std::shared_ptr<DemoWorld> world, std::chrono::nanoseconds stepDelay);

    const std::shared_ptr<DemoWorld>& world() const { return m_world; }
    std::chrono::nanoseconds stepDelay() const { return m_stepDelay; }

    // Records the request's priority in the world at once (also when the
    // stream is never read), then on a thread of its own: for each recipe i
    // of n, progress ((i + 1) / n, i + 1 of n, the recipe's title, 0 bytes)
    // followed by a pause of the step delay on the monotonic clock; then the
    // finished result. Cancelling (or dropping the stream) ends it with
    // CancellationError before the next progress or during a pause, without
    // a result. A request without recipes gives the result at once.
    Channel<ScanUpdate> scan(ScanRequest request) const override;

private:
    std::shared_ptr<DemoWorld> m_world;
    std::chrono::nanoseconds m_stepDelay;
};

} // namespace korvane
