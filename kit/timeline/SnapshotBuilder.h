#pragma once

// The one place where a finished scan becomes the snapshot the history keeps.

#include "records/ScanResult.h"
#include "records/StorageSnapshot.h"

#include <optional>

namespace korvane {

struct SnapshotBuilder {
    // How long a size that could not be measured for cost or failure is
    // carried forward from the previous snapshot: 14 days.
    static constexpr double carryForwardSpan = 1'209'600;

    // The snapshot of `scan`: id 0, the scan's end date, kind, volume, system
    // version and coverage, its folder sizes as delivered, its system facts
    // (built with `previous`'s), and one measurement per recipe. Measured,
    // partial and not-present results are stored as measured (a place that
    // is not there as 0 bytes); results of the localSnapshots, purgeable and
    // unclassifiedRemainder probes never are. A recipe the scan did not
    // measure keeps `previous`'s measurement, marked carried forward: always
    // when it was skipped for lack of access, otherwise only when `previous`
    // is less than `carryForwardSpan` seconds older than the scan's end.
    // Subjects are stored only for recipes whose subjects are public. A
    // measured recipe says where in the scan's home its items lie (foundIn)
    // when the scan names its home. Of two
    // results for one recipe the later wins. None when the scan has no volume
    // figures. `previous` may be null.
    static std::optional<StorageSnapshot>
    snapshot(const ScanResult& scan, const StorageSnapshot* previous,
             double carryForwardSpan = SnapshotBuilder::carryForwardSpan);
};

} // namespace korvane
