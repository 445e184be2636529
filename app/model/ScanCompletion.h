#pragma once

// The decisions taken when a scan has been recorded and when its run ends:
// whether the history is thinned, and whether the installed applications are
// measured again.

#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <cstddef>
#include <optional>

namespace korvane::app::ScanCompletion {

// The history is thinned (and reloaded) each time the number of stored
// snapshots reaches a multiple of this.
inline constexpr std::size_t thinningPeriod = 20;
// A size the scan could not measure is carried forward from a snapshot at
// most this old.
inline constexpr double carryForwardAge = 1'209'600;
// Folder sizes a scan left measuring are awaited at most this long.
inline constexpr double folderSizeWait = 1'800;
// Least time between two attempts to obtain the applications' total size.
inline constexpr double appsTotalRetry = 86'400;
inline constexpr const char* lastAppsTotalTryKey = "KorvaneLastAppsTotalTry";
// Least time between two readings of the search index's size that answered.
inline constexpr double spotlightIndexRetry = 86'400;
inline constexpr const char* lastSpotlightIndexCheckKey = "KorvaneLastSpotlightIndexCheck";
// Notification permission was asked for on behalf of the free-space-drop warning.
inline constexpr const char* askedNotificationsForDropsKey = "KorvaneAskedNotificationsForDrops";

// Whether work done at most once per `period` is due again: never done, done
// `period` or more before `now`, or dated after `now` (the clock was set
// back: waiting for that date could take as long as the clock jumped).
bool isDue(std::optional<Date> last, Date now, double period);

// True when `snapshotCount` (after appending) is a positive multiple of 20.
bool thinsHistory(std::size_t snapshotCount);

// The applications' total size is wanted: the run finished, no tool scan
// runs, not in Demo Mode, and the newest snapshot lacks the total; and no
// attempt was made (`lastTry`) within the last 86,400 s of `now` (isDue). The caller
// stores `now` as the last attempt when this says true.
bool attemptsAppsTotal(bool finished, bool toolScanRunning, bool isDemo,
                       const StorageSnapshot* newest, std::optional<Date> lastTry, Date now);

// The search index is measured again: isDue for the last reading that answered.
bool checksSpotlightIndex(std::optional<Date> lastCheck, Date now);

// The applications are checked for changes after a run: with the Spotlight
// sizes active, when the run finished with no tool scan running, or when the
// total is wanted; otherwise only when the total is wanted.
bool checksApps(bool spotlightActive, bool toolScanRunning, bool finished, bool measureTotal);

} // namespace korvane::app::ScanCompletion
