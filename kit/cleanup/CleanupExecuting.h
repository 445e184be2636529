#pragma once

#include "cleanup/CleanupConfirmation.h"
#include "cleanup/CleanupOutcome.h"
#include "cleanup/CleanupProgress.h"
#include "cleanup/PlanItem.h"

#include <functional>
#include <span>
#include <string>

namespace korvane {

// Runs confirmed plan items. CleanupExecutor is the live form; the demo world
// puts its simulated executor in its place.
class CleanupExecuting {
public:
    using ProgressSink = std::function<void(const CleanupProgress&)>;

    virtual ~CleanupExecuting() = default;

    // Runs `items` one after another, each checked against `confirmation`
    // first, and returns a receipt for each item that ran and a rejection for
    // each refused one. Never fails as a whole and has no cancellation point:
    // once started, every item runs. Blocks the calling thread (call from a
    // worker, never the user interface's); `progress` is called on it.
    virtual CleanupOutcome execute(std::span<const PlanItem> items,
                                   const CleanupConfirmation& confirmation,
                                   const std::string& rulesetVersion,
                                   const ProgressSink& progress) const = 0;
};

} // namespace korvane
