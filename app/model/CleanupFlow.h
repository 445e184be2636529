#pragma once

// The clean-up on screen: the items being cleaned up and the stage the sheet
// shows (review, running, done), with what the done stage reports about the
// Trash and the offer to delete the moved items from it.

#include "cleanup/CleanupOutcome.h"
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
    // The rest: done only.
    std::int64_t deletedBytes = 0;
    std::vector<std::string> problems; // one per item still in the Trash
    std::vector<std::string> gone;     // one per item that had already left it
    bool deletedBytesEstimated = false; // a deleted item's size is the scan's

    bool operator==(const TrashDeletionState&) const = default;
};

struct CleanupFlow {
    // The running stage's progress is the model's cleanupProgress, kept apart
    // so that a report neither copies nor compares the items.
    struct Stage {
        enum class Phase { review, running, done };

        Phase phase = Phase::review;
        CleanupOutcome outcome; // done
        // running: the user asked to stop; the batch under way finishes and
        // nothing after it starts.
        bool stopping = false;

        static Stage review() { return {}; }
        static Stage running(bool stopping = false) { return {Phase::running, {}, stopping}; }
        static Stage done(CleanupOutcome outcome) { return {Phase::done, std::move(outcome), false}; }

        bool operator==(const Stage&) const = default;
    };

    Uuid id;
    std::vector<PlanItem> items;
    Stage stage;
    bool reviewedPaths = false;
    bool acknowledgedPermanent = false;
    bool watchingForReturn = false;
    // What the run put in the Trash, measured there when each item was
    // captured; `inTrashBytesEstimated` when a size is only the scan's.
    std::int64_t inTrashBytes = 0;
    std::int64_t inTrashCount = 0;
    bool inTrashBytesEstimated = false;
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
