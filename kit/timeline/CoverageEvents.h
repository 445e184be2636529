#pragma once

// What Changed entries for places a scan could not check, could check again,
// or measured for the first time, so that none of them reads as growth or
// clean-up; and the computation of which places lost and regained coverage.

#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "timeline/CoverageChange.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace korvane {

struct TimelineEngine;

// For snapshots in date order (oldest first), the coverage change at each
// index where one happened. A recipe skipped for access whose previous size
// (in the snapshot before; for the oldest, its own) was above 0 is lost from
// then on and reported as not checked (never at index 0); a lost recipe is
// checked again at the first later snapshot that measures it (not carried
// forward), with its new size. A recipe without an earlier size above 0 is
// neither lost nor reported.
std::map<std::size_t, CoverageChange> coverageChanges(std::span<const StorageSnapshot> snapshots);

// The titles (contributorTitle) of the places of `places` in `snapshot`,
// largest first (equal sizes by id), as a natural list ("A, B and C"); none
// for more than three places.
std::optional<std::string> locationNames(const TimelineEngine& engine,
                                         const std::map<std::string, std::int64_t>& places,
                                         const StorageSnapshot& snapshot);

// "Korvane couldn't check 2 locations this time", with the permission that
// went off as its cause ("Full Disk Access is off.", "Access to your Downloads
// folder is off.") or, when none did, a detail beginning "macOS didn't let
// Korvane read it." and going on with what the places measured last time.
// `notChecked` must not be empty.
StorageEvent notCheckedEvent(const TimelineEngine& engine,
                             const std::map<std::string, std::int64_t>& notChecked,
                             const StorageSnapshot& older, const StorageSnapshot& newer);

// "Korvane can check 2 locations again", with checkedAgainDetail().
// `checkedAgain` must not be empty.
StorageEvent checkedAgainEvent(const TimelineEngine& engine,
                               const std::map<std::string, std::int64_t>& checkedAgain,
                               const StorageSnapshot& newer);

// What the places measured this time, and that any change while they could
// not be checked is not counted.
std::string checkedAgainDetail(const TimelineEngine& engine,
                               const std::map<std::string, std::int64_t>& checkedAgain,
                               const StorageSnapshot& newer);

// "Korvane can now measure 2 more locations" for the newly measured places
// that were not merely checked again, when together they hold at least the
// engine's groupEventThreshold; none otherwise.
std::optional<StorageEvent> newlyMeasuredEvent(
    const TimelineEngine& engine, const std::map<std::string, std::int64_t>& newlyMeasured,
    const std::map<std::string, std::int64_t>& checkedAgain, const StorageSnapshot& newer);

// "Korvane measured 142 locations with full coverage." (or extended, limited).
std::string coverageSentence(std::int64_t count, ScanCoverage::Level level);

} // namespace korvane
