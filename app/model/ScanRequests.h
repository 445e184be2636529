#pragma once

// The request of one scan run, built from what the model knows: its
// permissions, the validated recipes, and the stored snapshots.

#include "recipes/ClassificationRule.h"
#include "records/PermissionState.h"
#include "records/ScanRequest.h"
#include "records/StorageSnapshot.h"
#include "vocabulary/ScanKind.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace korvane::app::ScanRequests {

struct Inputs {
    ScanKind kind = ScanKind::quick;
    bool automatic = false;
    PermissionState permissions;
    std::vector<ClassificationRule> rules;  // the recipe store's validated list
    std::vector<StorageSnapshot> snapshots; // oldest first
    std::set<std::int64_t> foldersPending;  // snapshots whose folder sizes are awaited
    std::vector<std::string> pinnedFolders;
};

// The request: the permissions' tiers; the newest snapshot's allocation per
// recipe and its Trash reading (bytes, date, partial flag); folders measured
// only while no earlier measurement is pending; the folder sizes and games of
// the newest snapshot that has them; background priority for an automatic
// run, utility otherwise.
ScanRequest make(const Inputs& inputs);

} // namespace korvane::app::ScanRequests
