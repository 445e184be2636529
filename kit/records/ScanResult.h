#pragma once

#include "records/FolderSizes.h"
#include "records/GameFacts.h"
#include "records/LocalSnapshotInfo.h"
#include "records/RuleScanResult.h"
#include "records/ScanCoverage.h"
#include "records/StartupVolumes.h"
#include "records/SystemInfo.h"
#include "records/SystemPlaceFigure.h"
#include "records/VolumeStats.h"
#include "support/Date.h"
#include "vocabulary/AccessTier.h"
#include "vocabulary/ScanKind.h"

#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One finished scan: what was measured, recipe by recipe, with the facts of
// the volume, the system, local snapshots, the Trash, games and folders read
// on the way. Lives only in memory.
struct ScanResult {
    ScanKind kind = ScanKind::quick;
    Date startedAt;
    Date finishedAt;
    std::optional<VolumeStats> volume; // absent when unreadable
    SystemInfo system;
    std::set<AccessTier> enabledTiers;
    std::vector<RuleScanResult> ruleResults; // one per recipe of the request
    // The home folder the recipes' places were expanded in (as "~" was
    // written); empty when unknown, and then no measurement says where in
    // the home its items lie.
    std::string home;
    std::optional<LocalSnapshotInfo> localSnapshots;
    std::optional<StartupVolumes> startupVolumes;
    std::optional<std::int64_t> trashBytes; // absent when the Trash was not measured
    bool trashIsPartial = false;
    std::optional<GameFacts> games;
    // The Linux system places System Data names (SystemPlaces.h), by id; none
    // where the scanner measures none.
    std::optional<std::map<std::string, SystemPlaceFigure>> systemPlaces;
    // The games' folders outside the home on the data volume, which the
    // system places left to the games; none where they set none apart.
    std::optional<SystemPlaceFigure> gameFolders;
    // The scan stopped because it was cancelled. The scanners end their update
    // stream with an error instead, so a delivered result carries false; a
    // consumer waiting for a complete result skips one that carries true.
    bool wasCancelled = false;
    std::optional<FolderSizes> folders; // when measured in time
    // The folder measurement still running when the result was delivered; it
    // yields the folder sizes, or none, and never fails.
    std::optional<std::shared_future<std::optional<FolderSizes>>> pendingFolders;

    // The first result whose recipe has `ruleID`; null when none.
    const RuleScanResult* result(std::string_view ruleID) const;

    // The allocated bytes of the measured or partial results whose recipe's
    // probe is neither purgeable nor unclassifiedRemainder; saturating.
    std::int64_t classifiedBytes() const;

    // The coverage of this scan: its tiers, the counts of measured (measured,
    // partial, notPresent) and partial results, the ids skipped for access
    // (accessDenied, skippedForAccess) in result order, classifiedBytes, and
    // the volume's used bytes when known.
    ScanCoverage coverage() const;
};

} // namespace korvane
