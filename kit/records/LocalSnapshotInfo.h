#pragma once

#include "support/Date.h"
#include "support/Json.h"

#include <cstdint>
#include <vector>

namespace korvane {

// Local backup snapshots and system update snapshots of the startup volume.
struct LocalSnapshotInfo {
    std::vector<Date> timeMachineSnapshotDates;
    std::int64_t systemUpdateSnapshotCount = 0;
    bool readSucceeded = true; // whether the list could be read
    bool isPreparingUpdate = false;

    // The number of dated snapshots plus systemUpdateSnapshotCount (saturating).
    std::int64_t totalCount() const;

    bool operator==(const LocalSnapshotInfo&) const = default;
};

// All four keys are always written. Every key may be missing when read: the
// dates read as none, the count as 0, "readSucceeded" as true and
// "isPreparingUpdate" as false. A present count must be at least 0.
template <> struct JsonCodec<LocalSnapshotInfo> {
    static Json encode(const LocalSnapshotInfo& value);
    static LocalSnapshotInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
