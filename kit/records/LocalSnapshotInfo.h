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

    // One Linux backup tool's snapshots, every kind, and the space only they
    // hold together (btrfs quota groups, rsync folders): none when unknown,
    // marked partial where it is a lower bound ("at least"), each with the
    // reason. A tool's space is exact where one quota group holds exactly its
    // snapshots, which the kinds apart never are: snapper's group holds its
    // update pairs with the rest.
    struct ToolSnapshots {
        std::int64_t count = 0;
        std::int64_t updateCount = 0; // of count, halves of update pairs
        std::optional<Date> newest;
        std::optional<std::int64_t> bytes;
        bool bytesArePartial = false;
        std::optional<SystemPlaceProblem> sizeProblem;

        // bytes where exact; none where unknown or a lower bound.
        std::optional<std::int64_t> exactBytes() const;
        bool operator==(const ToolSnapshots&) const = default;
    };
    // Each tool found, where the reading sizes them by tool (readings made
    // before it did carry the kinds' sizes above instead).
    std::optional<ToolSnapshots> timeshift;
    std::optional<ToolSnapshots> snapper;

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
// {"count": 3, "updateCount": 2, "newest": date, "bytes": 123,
// "bytesArePartial": true, "sizeProblem": "sharedBetweenSnapshots"}, absent
// and false fields left out; every key may be missing when read. Counts and
// bytes must be at least 0.
template <> struct JsonCodec<LocalSnapshotInfo::ToolSnapshots> {
    static Json encode(const LocalSnapshotInfo::ToolSnapshots& value);
    static LocalSnapshotInfo::ToolSnapshots decode(const JsonDecoder& decoder);
};

// "timeshift" and "snapper" are written only when set.
template <> struct JsonCodec<LocalSnapshotInfo> {
    static Json encode(const LocalSnapshotInfo& value);
    static LocalSnapshotInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
