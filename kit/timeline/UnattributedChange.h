#pragma once

// Storage that no recipe measured: the likely change of local Time Machine
// snapshots (which macOS does not report directly), and the rest of a step's
// used-space change that nothing else explains.

#include "records/CleanupReceipt.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "timeline/SnapshotDelta.h"
#include "timeline/TimelineEngine.h"

#include <cstdint>
#include <optional>
#include <span>

namespace korvane {

// The space macOS could free in `snapshot`: important available minus
// available bytes, at least 0.
std::int64_t freeableBytes(const StorageSnapshot& snapshot);

// When both snapshots list their local snapshots and the lists of Time Machine
// snapshot dates differ, the change of the freeable space (which may be 0 or
// negative); none otherwise.
std::optional<std::int64_t> timeMachineEstimate(const StorageSnapshot& older,
                                                const StorageSnapshot& newer);

// "Backup snapshots likely grew 4.2 GB" (or "likely shrank"), an inferred
// estimate dated at `newer`, for an estimate of at least the engine's
// groupEventThreshold in magnitude; none otherwise.
std::optional<StorageEvent> timeMachineEvent(const TimelineEngine& engine,
                                             std::optional<std::int64_t> estimate,
                                             const StorageSnapshot& newer);

// The receipt moved items to the Trash after `older` and at or before `newer`.
bool isTrashMove(const CleanupReceipt& receipt, const StorageSnapshot& older,
                 const StorageSnapshot& newer);

// The receipt moved items to the Trash at or before `newer`, and was verified
// (the Trash emptied) after `older` and at most 600 s after `newer`.
bool trashEmptied(const CleanupReceipt& receipt, const StorageSnapshot& older,
                  const StorageSnapshot& newer);

// What a step's unattributed event is made of, besides the two snapshots.
struct UnattributedInputs {
    const SnapshotDelta& delta;
    std::span<const CleanupReceipt> receipts;
    // The step's folder attribution with the games taken out; null when none.
    const TimelineEngine::FolderAttribution* attribution = nullptr;
    std::int64_t partsTotal = 0; // System Data part changes taken from the system facts
    // The summed bytes of the step's game changes that have a place outside
    // the home folder (the folder sizes cannot have seen them).
    std::int64_t gamesOutsideHome = 0;
    std::optional<std::int64_t> timeMachineEstimate;
};

// "Used storage grew 4.2 GB elsewhere on your Mac" (or "shrank"): the
// used-space change that no recipe, folder, game, system fact, Korvane's own
// moves to the Trash, place measured for the first time (which takes up
// growth only) or a same-signed Time Machine estimate of at least the group
// threshold explains. None when it stays below the engine's
// unattributedThreshold, or when its sign is doubtful: with an attribution,
// when the folders turned its sign; without one, while the newer snapshot's
// folder sizes are still being measured. A shrink after a Korvane clean-up
// whose Trash was emptied in the step names that as its likely cause.
std::optional<StorageEvent> unattributedEvent(const TimelineEngine& engine,
                                              const StorageSnapshot& older,
                                              const StorageSnapshot& newer,
                                              const UnattributedInputs& inputs);

} // namespace korvane
