#pragma once

// How much each owner of storage (an app, a developer tool, the system) grew
// over the last 7 and 30 days, for the trends page.

#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "timeline/OwnerGrowth.h"

#include <span>
#include <vector>

namespace korvane {

struct TimelineEngine;

// One entry per owner of the newest snapshot's measurements whose recipes
// changed over the last 7 or 30 days (accumulated since now - 604,800 s and
// now - 2,592,000 s), for snapshots in any order; empty with fewer than two.
// An owner is the recipe's owner when the engine knows the recipe, else the
// measurement's owner id and name; the owner "unknown" is left out. Current
// bytes count carried-forward sizes too. A recipe the engine does not know
// makes its owner's confidence low. Ordered by 7-day growth, then 30-day
// growth, both descending; owners equal in both by owner id ascending.
std::vector<OwnerGrowth> ownerGrowth(const TimelineEngine& engine,
                                     std::span<const StorageSnapshot> snapshots, Date now);

} // namespace korvane
