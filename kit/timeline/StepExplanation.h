#pragma once

// What changed between two consecutive stored snapshots, and why, as the
// events What Changed lists for that step: one event per group of recipes
// (Apple Intelligence, each part of System Data, Developer data, Personal
// files, Unattributed storage) whose net change reaches the engine's group
// threshold, with its largest contributors and, where one recipe dominates, an
// inferred cause; then the Time Machine estimate, folder and game events, the
// change nothing measured, and the coverage events.

#include "records/CleanupReceipt.h"
#include "records/EventContributor.h"
#include "records/OSUpdateRecord.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "timeline/NamedChange.h"
#include "timeline/SystemDataBreakdown.h"
#include "vocabulary/EventGroup.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct TimelineEngine;

// The key of one group within a step: the System Data group split by part
// ("systemData-spotlight", titled "Spotlight search index"), every other
// group by itself ("developerData", "Developer data").
struct EventBucket {
    std::string id;
    std::string title;

    static EventBucket make(EventGroup group, std::optional<SystemDataBreakdown::PartID> part);

    bool operator==(const EventBucket&) const = default;
};

// The event group a group event of a step stands for, read from the id the
// step gave it ("developerData-1700000000@42"); none for every other id,
// System Data's events per part included ("systemData-spotlight-...").
std::optional<EventGroup> groupOfEventID(std::string_view eventID);

// Group order: Apple Intelligence, the parts of System Data in part order,
// Developer data, Personal files, Unattributed storage. An id that names no
// group ranks with System Data.
bool precedesInGroupOrder(const EventBucket& a, const EventBucket& b);

// The contributor of a recipe's change, titled as in the headline (in
// `newer`'s terms).
EventContributor eventContributor(const TimelineEngine& engine, const NamedChange& change,
                                  const StorageSnapshot& newer);

// The update was installed at or before `snapshot`, and at most the engine's
// correlationWindow earlier (both ends included).
bool isInUpdateWindow(const TimelineEngine& engine, const OSUpdateRecord& update,
                      const StorageSnapshot& snapshot);

// The events of the step from `older` to `newer`, in this order: the group
// events in group order, the Time Machine event, the folder events, the game
// events, the unattributed event, and the coverage events (not checked,
// checked again, newly measured); each may be missing. A recipe's drop in a
// step in which Korvane cleaned it adds to no group; what games account for
// is taken out of the recipes and folders they lie in. Rule changes are
// visited in ascending id order, so members of equal size keep that order;
// owner ids are ascending. `notChecked` and `checkedAgain` are the coverage
// change at `newer` (empty when none).
std::vector<StorageEvent> explainStep(const TimelineEngine& engine, const StorageSnapshot& older,
                                      const StorageSnapshot& newer,
                                      std::span<const CleanupReceipt> receipts,
                                      std::span<const OSUpdateRecord> updates,
                                      const std::map<std::string, std::int64_t>& notChecked,
                                      const std::map<std::string, std::int64_t>& checkedAgain);

} // namespace korvane
