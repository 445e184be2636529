#pragma once

// The live clean-up executor: checks each confirmed action, moves its targets
// to the Trash (or has the developer tools' simctl delete simulators and
// runtimes), and writes one receipt per action with the volume's free space
// before and after and a sentence for everything that was not removed.
//
// Every Trash target passes the path validator again right before it moves
// and moves through the Trash service from the validated folder descriptor,
// so a target swapped for a link, or whose folder was, is refused. Every
// action is recorded in the journal before its first target is touched;
// Trash targets go in batches, recorded as moving (with the place each takes
// in the Trash) before they move and with their outcomes after, so a run that
// dies part way leaves a record of everything that moved, from which it can
// be settled, verified and put back.
//
// Immutable; `execute` keeps no state between calls and runs one item, one
// target and at most one child process at a time.

#include "cleanup/CleanupAction.h"
#include "cleanup/CleanupExecuting.h"
#include "cleanup/CleanupJournal.h"
#include "cleanup/CleanupRejection.h"
#include "cleanup/TrashOperating.h"
#include "platform/ToolRunning.h"
#include "safety/PathValidator.h"
#include "support/Clock.h"
#include "system/VolumeInspecting.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane {

class CleanupExecutor final : public CleanupExecuting {
public:
    struct Services {
        PathValidator validator; // its context also shortens recorded paths to "~"
        std::shared_ptr<const TrashOperating> trash;
        std::shared_ptr<const platform::ToolRunning> tools; // runs simctl
        std::optional<std::string> developerDirectory;      // none without developer tools
        std::shared_ptr<const VolumeInspecting> volumeInspector;
        std::string volumeURL; // an item on the volume whose free space is recorded
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<CleanupJournal> journal;
        // Trash targets handled together: recorded, moved and flushed to the
        // disk in one go.
        std::size_t trashBatchSize = 256;
    };

    // Every service must be given (std::invalid_argument otherwise).
    explicit CleanupExecutor(Services services);

    // Whether `action` may run, or the first reason it may not:
    //   1. its id is not confirmed (notConfirmed);
    //   2. the affected items were not reviewed (pathsNotReviewed);
    //   3. guided or none (unsupportedMechanism);
    //   4. the mechanism differs from the recipe's, the recipe's risk is above
    //      review or it needs administrator rights or Recovery, or the safety
    //      does not allow an automatic clean-up (notAutomatic with the
    //      action's level);
    //   5. a simulator action whose permanence was not acknowledged
    //      (permanentNotAcknowledged);
    //   6. no targets (noValidTargets); a Trash action is then valid, its
    //      targets are checked one by one as they move;
    //   7. a simulator action without developer tools (toolUnavailable) or
    //      with a tool identifier that is not a UUID (invalidToolIdentifier).
    // Reads no file and starts no process.
    std::optional<CleanupRejection> validate(const CleanupAction& action,
                                             const CleanupConfirmation& confirmation) const;

    // Per item: validate (a refused item gets a rejection and nothing else),
    // read the free space, remove the targets, read the free space again, and
    // write the receipt.
    //   - Trash: each target is validated and moved, trashBatchSize at a
    //     time; a refused or failed one is a failed path with
    //     "<label>: <reason>".
    //   - simctlRuntimeDelete: "simctl runtime delete" per target.
    //   - simctlDeleteUnavailable: each confirmed simulator is deleted on its
    //     own ("simctl delete <identifier>") after the simulator list shows it
    //     is still unavailable; its path succeeds when its folder is gone.
    // When the journal cannot record an action before its first target, none
    // of its targets is touched; when it cannot record targets as moving,
    // they stay in place; when it cannot record outcomes, the remaining
    // targets are left in place. Each adds a warning.
    // A stop requested through `stop` is honoured between items, between the
    // Trash batches of an item and between simulator targets (see
    // CleanupExecuting::execute).
    CleanupOutcome execute(std::span<const PlanItem> items, const CleanupConfirmation& confirmation,
                           const std::string& rulesetVersion, const ProgressSink& progress,
                           std::stop_token stop = {}) const override;

    // A copy whose Trash is `wrap` of this one's (std::invalid_argument when
    // it gives none).
    std::shared_ptr<const CleanupExecuting> withTrash(const TrashWrapper& wrap) const override;

private:
    struct Run;

    void removeToTrash(Run& run) const;
    void deleteRuntimes(Run& run) const;
    void deleteUnavailableSimulators(Run& run) const;

    Services m_services;
};

} // namespace korvane
