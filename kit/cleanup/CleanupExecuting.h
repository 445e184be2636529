#pragma once

#include "cleanup/CleanupConfirmation.h"
#include "cleanup/CleanupOutcome.h"
#include "cleanup/CleanupProgress.h"
#include "cleanup/PlanItem.h"
#include "cleanup/TrashOperating.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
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
    // each refused one. Never fails as a whole. `stop` is looked at between
    // items and, inside an item, between its batches of Trash targets (between
    // targets for the simulator tools): the batch under way finishes, the
    // targets after it stay where they are (notAttempted paths of the
    // receipt, whose warning says the clean-up was cancelled and how many
    // stayed; nothing of them failed), no later
    // item starts, each gets a `cancelled` rejection, and the receipt of the
    // last item that ran says that the run was cancelled after it; the
    // outcome is then `cancelled`. Blocks the calling thread (call from a
    // worker, never the user interface's); `progress` is called on it.
    virtual CleanupOutcome execute(std::span<const PlanItem> items,
                                   const CleanupConfirmation& confirmation,
                                   const std::string& rulesetVersion,
                                   const ProgressSink& progress,
                                   std::stop_token stop = {}) const = 0;

    // For the implementations' loops. Whether to start `items[index]`; when
    // the run was stopped, gives every item from `index` on its `cancelled`
    // rejection instead.
    static bool startsNext(std::span<const PlanItem> items, std::size_t index,
                           const std::stop_token& stop, CleanupOutcome& outcome);
    // The line for the receipt of `items[index]`, written before it is
    // finished, when the run was stopped and later items remain.
    static std::optional<std::string> stopNote(std::span<const PlanItem> items, std::size_t index,
                                               const std::stop_token& stop);
    // The line for a receipt whose action was stopped part way, `leftCount`
    // of its targets left where they were (not removed, for a permanent
    // mechanism; not moved otherwise).
    static std::string stoppedDuringNote(std::int64_t leftCount, bool permanent);
    // A stop left the receipt's paths from `first` on where they were:
    // each is notAttempted, without a place in the Trash.
    static void leaveInPlace(CleanupReceipt& receipt, std::size_t first);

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
