#pragma once

#include "support/Date.h"
#include "records/SystemPlaceFigure.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Local backup snapshots and system update snapshots of the startup volume.
struct LocalSnapshotInfo {
    std::vector<Date> timeMachineSnapshotDates;
    std::int64_t systemUpdateSnapshotCount = 0;
    bool readSucceeded = true; // whether the list could be read
    bool isPreparingUpdate = false;
    // Where the snapshots are a Linux backup tool's: the tools found
    // ("timeshift", "snapper"), and the space only the backup snapshots and
    // the update snapshots hold (btrfs quota groups); none when unknown, with
    // the reason.
    std::vector<std::string> tools;
    std::optional<std::int64_t> backupSnapshotBytes;
    std::optional<std::int64_t> updateSnapshotBytes;
    std::optional<SystemPlaceProblem> sizeProblem;

    // The number of dated snapshots plus systemUpdateSnapshotCount (saturating).
    std::int64_t totalCount() const;

    bool operator==(const LocalSnapshotInfo&) const = default;
};

// The first four keys are always written, the Linux tools' keys only when
// set. Every key may be missing when read: the dates read as none, the count
// as 0, "readSucceeded" as true, "isPreparingUpdate" as false and the tools'
// keys as none. A present count or size must be at least 0.
template <> struct JsonCodec<LocalSnapshotInfo> {
    static Json encode(const LocalSnapshotInfo& value);
    static LocalSnapshotInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
