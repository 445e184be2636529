#pragma once

#include "support/Date.h"

#include <cstdint>
#include <map>
#include <string>

namespace korvane {

// The change between two stored snapshots (TimelineEngine::delta).
struct SnapshotDelta {
    Date from; // the older snapshot's date
    Date to;   // the newer snapshot's date
    // Used space of the newer minus that of the older, each at least 0.
    std::int64_t usedDelta = 0;
    // Allocated-bytes change of each recipe measured (not carried forward) in
    // both snapshots, less the appearances and disappearances the disk does
    // not show; may hold 0.
    std::map<std::string, std::int64_t> ruleDeltas;
    // Allocated bytes of recipes first measured in the newer snapshot; above 0.
    std::map<std::string, std::int64_t> newlyMeasured;

    // usedDelta minus the sum of ruleDeltas: the change no recipe explains.
    // Exact when it fits in 64 bits, else the limit on its side.
    std::int64_t unattributed() const;

    // How much of `growth` (a used-space growth the step leaves unexplained)
    // the places measured for the first time take up: their bytes, at most
    // the growth, 0 when it is not above 0. Such a place is Korvane seeing
    // more, not storage changing: neither the headline of what changed nor
    // the change elsewhere counts it.
    std::int64_t newlyMeasuredGrowth(std::int64_t growth) const;

    bool operator==(const SnapshotDelta&) const = default;
};

} // namespace korvane
