#pragma once

// What is known of each recipe over the stored history: when its data was
// first seen, when it last grew noticeably, and its change over the last 7 and
// 30 days. Classification attaches each recipe's history to its finding.

#include "records/RuleHistory.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace korvane {

struct TimelineEngine;

// A step between consecutive snapshots counts as growth of a recipe that held
// `before` bytes when it grew by more than 50,000,000 bytes while below
// 5,000,000,000 bytes, or by more than 1 % of `before` (integer division) from
// 5,000,000,000 bytes on.
bool isSignificantGrowth(std::int64_t before, std::int64_t change);

// The history of every recipe, for snapshots in any order:
//  - firstSeen: the oldest snapshot that measured (not carried forward) it
//    above 0 bytes;
//  - lastGrew: the newer snapshot of the latest significant growth step;
//  - growth7d and growth30d: its accumulated change since now - 7 days and
//    now - 30 days, present exactly when the accumulation holds the recipe
//    (0 included).
// A recipe gets a history when one of the first two is set or the 7-day
// accumulation holds it; a recipe known only to the 30-day one gets none.
std::map<std::string, RuleHistory>
ruleHistories(const TimelineEngine& engine, std::span<const StorageSnapshot> snapshots, Date now);

} // namespace korvane
