#pragma once

// The headline of what changed over the last week, at the top of the home
// page: one sentence, the period it covers, the three recipes that moved
// storage most, and rows (event groups and folders) whose shown sizes add up
// to the shown total.

#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "support/TextLocale.h"
#include "timeline/HeroSummary.h"

#include <span>

namespace korvane {

struct TimelineEngine;

// The summary for snapshots in any order, measured from the last snapshot at
// or before now - 604,800 s (the oldest when all are newer) to the newest,
// without the growth that places measured for the first time take up:
//  - none: HeroSummary::empty(); one: baselineOnly, "Baseline recorded";
//  - noSignificantChange when the used-space change and every row candidate
//    stay below the engine's groupEventThreshold: the period's no-change
//    headline and small-change sentence, without contributors or rows;
//  - change otherwise: "Storage use grew by 4.2 GB since Monday" (or the
//    stayed-the-same headline when the total rounds to zero), up to three
//    contributors of the change's sign (largest first; equal ones by recipe
//    id), and the rows: event groups of at least 100,000,000 bytes (System
//    Data as its own changes report it), up to two folders of at least the
//    threshold, and a remainder row, all in one unit; rows that round to zero
//    are dropped and their bytes go to the remainder.
// Calendar days (today, yesterday) and names are those of `calendar`.
HeroSummary heroSummary(const TimelineEngine& engine, std::span<const StorageSnapshot> snapshots,
                        Date now, const TextLocale& calendar = TextLocale::current());

} // namespace korvane
