#pragma once

// The clean-up on screen: the items being cleaned up and the stage the sheet
// shows (review, running, done), with what the done stage reports about the
// Trash and the offer to delete the moved items from it.

#include "cleanup/CleanupOutcome.h"
#include "cleanup/CleanupProgress.h"
#include "cleanup/PlanItem.h"
#include "records/Uuid.h"
#include "removal/TrashedItemDeleter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

// The offer to delete a clean-up's items from the Trash.
struct TrashDeletionState {
    enum class Phase { notOffered, offered, running, done };

    Phase phase = Phase::notOffered;
    std::int64_t deletedBytes = 0;     // done only
    std::vector<std::string> problems; // done only

    bool operator==(const TrashDeletionState&) const = default;
};

struct CleanupFlow {
    struct Stage {
        enum class Phase { review, running, done };

        Phase phase = Phase::review;
        std::optional<CleanupProgress> progress; // running, none before the first report
        CleanupOutcome outcome;                  // done
        // running: the user asked to stop; the item under way finishes and
        // no later one starts.
        bool stopping = false;

        static Stage review() { return {}; }
        static Stage running(std::optional<CleanupProgress> progress, bool stopping = false)
        {
            return {Phase::running, std::move(progress), {}, stopping};
        }
        static Stage done(CleanupOutcome outcome)
        {
            return {Phase::done, {}, std::move(outcome), false};
        }

        bool operator==(const Stage&) const = default;
    };

    Uuid id;
    std::vector<PlanItem> items;
    Stage stage;
    bool reviewedPaths = false;
    bool acknowledgedPermanent = false;
    bool watchingForReturn = false;
    std::int64_t inTrashBytes = 0;
    std::int64_t inTrashCount = 0;
    std::vector<TrashedItem> trashedItems;
    TrashDeletionState trashDeletion;

    // A new flow at the review stage over `items`.
    static CleanupFlow review(std::vector<PlanItem> items);

    std::vector<PlanItem> automaticItems() const;
    std::vector<PlanItem> guidedItems() const;
    // An automatic item removes without the Trash (the simulator tools).
    bool hasPermanentItems() const;
    // The estimated bytes of the guided items (saturating).
    std::int64_t guidedBytes() const;
    // "Remove 2.5 GB" when only permanent removals are automatic, else
    // "Move 2 Items to Trash" (ending "... and Remove Simulators" when a
    // permanent removal is among them).
    std::string confirmButtonTitle() const;

    bool operator==(const CleanupFlow&) const = default;
};

} // namespace korvane::app
