#pragma once

// The fixed orders, filters and list conversions of the timeline. Every sort is
// stable and sorts in place; ids, paths and titles compare as plain byte
// strings, never with locale rules.

#include "records/CleanupReceipt.h"
#include "records/OSUpdateRecord.h"
#include "records/ReceiptPath.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "timeline/NamedChange.h"
#include "timeline/OwnerGrowth.h"
#include "vocabulary/EventGroup.h"
#include "vocabulary/StorageCategory.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

enum class DateOrder { ascending, descending };

// By date, earlier first (ascending) or later first (descending); equal dates
// keep their order.
void sortByDate(std::vector<StorageSnapshot>& snapshots, DateOrder order = DateOrder::ascending);
void sortByDate(std::vector<const StorageSnapshot*>& snapshots,
                DateOrder order = DateOrder::ascending);
void sortByDate(std::vector<StorageEvent>& events, DateOrder order = DateOrder::descending);

// Larger magnitude first; equal magnitudes by name ascending.
void sortByMagnitude(std::vector<NamedChange>& changes);
// Larger magnitude first; equal magnitudes keep their order.
void sortByMagnitudeStable(std::vector<NamedChange>& changes);
// Larger signed bytes first (growth before shrinkage); equal bytes by name ascending.
void sortByValue(std::vector<NamedChange>& changes);
// With a group total above 0, bytes descending; otherwise bytes ascending, so
// the largest shrinkage comes first. Equal bytes keep their order.
void sortSigned(std::vector<NamedChange>& changes, std::int64_t total);
// growth7d descending, then growth30d descending; otherwise kept.
void sortByOwnerGrowth(std::vector<OwnerGrowth>& owners);
// By the categories' titles ascending (plain comparison); equal titles kept.
void sortByTitle(std::vector<StorageCategory>& categories);

// The present texts of `texts`, in order.
std::vector<std::string> presentStrings(std::span<const std::optional<std::string>> texts);

// The update with the latest date, the first of several with that date; none
// for an empty list.
std::optional<OSUpdateRecord> latestUpdate(std::span<const OSUpdateRecord> updates);

// The paths of `receipt` that were moved to the Trash.
std::vector<ReceiptPath> trashedPaths(const CleanupReceipt& receipt);

// Each group's title with its bytes, in the groups' declaration order.
std::vector<NamedChange> groupSizeItems(const std::map<EventGroup, std::int64_t>& sizes);

// The names, in order.
std::vector<std::string> changeNames(std::span<const NamedChange> changes);

// nameAndChangeItem() of each entry, in order.
std::vector<std::string> nameAndChangeItems(std::span<const NamedChange> changes);

} // namespace korvane
