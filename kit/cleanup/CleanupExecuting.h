#pragma once

#include "cleanup/CleanupConfirmation.h"
#include "cleanup/CleanupOutcome.h"
#include "cleanup/CleanupProgress.h"
#include "cleanup/PlanItem.h"
#include "cleanup/TrashOperating.h"

#include <functional>
#include <memory>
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

    using TrashWrapper = std::function<std::shared_ptr<const TrashOperating>(
        std::shared_ptr<const TrashOperating> own)>;
    // The same executor (validator, journal, volume readings) moving its
    // Trash targets through `wrap` of its own Trash, e.g. a Trash that
    // refuses every item it was not told to move. None when this form has no
    // Trash of its own (the demo executor).
    virtual std::shared_ptr<const CleanupExecuting> withTrash(const TrashWrapper& wrap) const
    {
        (void)wrap;
        return nullptr;
    }
};

} // namespace korvane
