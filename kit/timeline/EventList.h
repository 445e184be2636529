#pragma once

// What Changed: one event for every remembered thing that changed the disk or
// its measurement, newest first, rebuilt from the stored records on each call.

#include "records/BudgetViolation.h"
#include "records/CleanupReceipt.h"
#include "records/OSUpdateRecord.h"
#include "records/OperationRecord.h"
#include "records/RegrowthWatch.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <span>
#include <vector>

namespace korvane {

struct TimelineEngine;

// The stored records the list is built from, each in any order.
struct EventSources {
    std::span<const StorageSnapshot> snapshots;
    std::span<const CleanupReceipt> receipts;
    std::span<const OSUpdateRecord> updates;
    std::span<const RegrowthWatch> watches;
    std::span<const BudgetViolation> violations;
    std::span<const OperationRecord> operations;
};

// The events, newest first; events of equal date keep the order in which they
// were gathered:
//  1. the baseline of the oldest snapshot ("Baseline recorded", with its
//     coverage);
//  2. for every step between consecutive snapshots, the step's explanation,
//     then "macOS 15.1 detected" when the build changed and no update was
//     installed from a day before the older to a day after the newer snapshot
//     (id "build-<build>@<seconds of the newer snapshot>", so a build that
//     returns gets a new id each time);
//  3. every update installed since a day before the oldest snapshot (since a
//     day before `now` without snapshots); updates that repeat an earlier
//     one's version and whole second are left out, so ids stay unique;
//  4. every clean-up receipt, 5. every operation record, 6. every regrowth
//     finding, 7. every storage-limit violation, resolved or not.
// The engine's Trash moves are extended with the receipts' moves to the Trash
// for this call only.
std::vector<StorageEvent> events(const TimelineEngine& engine, const EventSources& sources,
                                 Date now);

} // namespace korvane
