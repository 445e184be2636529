#pragma once

// The clean-up executor of Demo Mode. It checks every action exactly as the
// live executor does (CleanupExecutor::validate against the fictional computer:
// the demo home, simulators available), paces the run like a real one
// (120 ms per target, progress before each), and records the effect in the
// demo world instead of touching anything: both keys of every target become
// removed; with the Trash the targets' bytes go to the simulated Trash under
// DemoScenario::trashFiles, with a simulator tool they are freed at once. Every
// receipt is marked as a demo receipt and warns that nothing was changed.
//
// The checker it validates with has a tool runner that refuses every call, a
// Trash that moves nothing and a journal that keeps nothing, so even a
// mistake here cannot reach the disk.
//
// Immutable; runs on the calling thread and may run beside other clean-ups
// and scans of the same world (each action reads the volume, records, and
// reads the volume again in three separate steps).

#include "cleanup/CleanupExecuting.h"
#include "cleanup/CleanupExecutor.h"
#include "demo/DemoWorld.h"

#include <chrono>
#include <memory>
#include <string>

namespace korvane {

class DemoCleanupExecutor final : public CleanupExecuting {
public:
    static constexpr std::chrono::milliseconds pausePerTarget{120};

    // `world` must not be null (std::invalid_argument).
    explicit DemoCleanupExecutor(std::shared_ptr<DemoWorld> world);

    // "Demo Mode: nothing on this computer was changed.", localised once.
    static const std::string& unchangedNotice();

    const std::shared_ptr<DemoWorld>& world() const { return m_world; }

    // Per item, in order: a refused action gets a rejection and nothing else;
    // an accepted one gets progress (i of n) and a pause per target, the
    // world's record, and a receipt: for the Trash awaitingTrashEmpty, paths
    // "~/..." with their place in DemoScenario::trashFiles, reversible; for the
    // simulator tools verified, paths named by the items' labels, the change
    // in free space verified, not reversible. Nothing fails; a stop is
    // honoured between items and between targets, as the live executor
    // does: the targets not started are failed paths.
    CleanupOutcome execute(std::span<const PlanItem> items, const CleanupConfirmation& confirmation,
                           const std::string& rulesetVersion, const ProgressSink& progress,
                           std::stop_token stop = {}) const override;

private:
    std::shared_ptr<DemoWorld> m_world;
    CleanupExecutor m_checker;
};

} // namespace korvane
