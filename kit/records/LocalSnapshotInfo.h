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
    // the reason. A size marked partial is a lower bound ("at least"), with
    // the reason. On Linux a list that could not be read has the reason too.
    std::vector<std::string> tools;
    std::optional<std::int64_t> backupSnapshotBytes;
    std::optional<std::int64_t> updateSnapshotBytes;
    bool backupSnapshotBytesArePartial = false;
    bool updateSnapshotBytesArePartial = false;
    std::optional<SystemPlaceProblem> sizeProblem;

    // The number of dated snapshots plus systemUpdateSnapshotCount (saturating).
    std::int64_t totalCount() const;
    // Each kind's size where it is exact; none where it is unknown or only a
    // lower bound, which tells no change.
    std::optional<std::int64_t> exactBackupSnapshotBytes() const;
    std::optional<std::int64_t> exactUpdateSnapshotBytes() const;

    bool operator==(const LocalSnapshotInfo&) const = default;
};

// The first four keys are always written, the Linux tools' keys only when
// set (the partial marks only when true). Every key may be missing when
// read: the dates read as none, the count as 0, "readSucceeded" as true,
// "isPreparingUpdate" and the partial marks as false and the tools' keys as
// none. A present count or size must be at least 0.
template <> struct JsonCodec<LocalSnapshotInfo> {
    static Json encode(const LocalSnapshotInfo& value);
    static LocalSnapshotInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
