#pragma once

// The file-system snapshots that backup tools keep on the system disk, read
// from the tools' own layouts (never by running the tools):
//   Timeshift, btrfs mode: <top-level subvolume>/timeshift-btrfs/snapshots/
//     <name>/{@,@home,...} subvolumes with <name>/info.json;
//   Timeshift, rsync mode: /timeshift/snapshots/<name>/ with info.json, the
//     snapshots sharing unchanged files through hard links;
//   snapper: /.snapshots/<number>/snapshot subvolumes with info.xml, whose
//     "pre" and "post" snapshots are the pairs made around package updates.
// Their sizes are the space only they hold: the exclusive bytes btrfs quota
// groups keep for each snapshot subvolume (read from sysfs), none where
// quotas are off; for rsync snapshots the space of their folder, each file
// once. Nothing here walks a btrfs snapshot: that would count every
// snapshot in full.

#include "support/Date.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::SnapshotLayout {

struct Snapshot {
    enum class Tool { timeshift, snapper };
    enum class Kind { backup, update }; // update: a snapper pre/post pair's half

    Tool tool = Tool::timeshift;
    Kind kind = Kind::backup;
    Date date;
    // Space only this snapshot holds; none when the file system does not
    // say (quotas off, not btrfs) or, for rsync snapshots, per snapshot.
    std::optional<std::int64_t> exclusiveBytes;

    bool operator==(const Snapshot&) const = default;
};

struct Listing {
    std::vector<Snapshot> snapshots; // ascending by date
    // Bytes of the rsync snapshots together (each file once), when there are
    // any and their folder could be measured.
    std::optional<std::int64_t> rsyncBytes;
    bool rsyncIsComplete = true;
    // A layout folder that exists but could not be read (errno), such as
    // snapper's /.snapshots, readable by root only; 0 when all were read.
    int unreadableError = 0;

    bool operator==(const Listing&) const = default;
};

// The exclusive bytes of the btrfs subvolume at a path; none when the path is
// no btrfs subvolume or its file system keeps no quota groups.
using QgroupReader = std::function<std::optional<std::int64_t>(const std::string& subvolume)>;

struct Places {
    std::vector<std::string> timeshiftBtrfs; // ".../timeshift-btrfs/snapshots" folders
    std::string timeshiftRsync;              // ".../timeshift/snapshots"
    std::string snapper;                     // ".../.snapshots"
};

// The places under `systemRoot` ("/" live): the btrfs ones under the root
// itself and under `topLevelMounts` (mounts of a btrfs top-level subvolume,
// where Timeshift's btrfs snapshots show).
Places placesUnder(const std::string& systemRoot, const std::vector<std::string>& topLevelMounts);

// Reads every layout; a missing layout adds nothing. Snapshot dates come
// from info.json's "created" (seconds since 1970) or info.xml's <date>
// (UTC "yyyy-MM-dd HH:mm:ss"); an entry without a readable date is skipped.
Listing read(const Places& places, const QgroupReader& qgroups, std::stop_token stop = {});

// The live reader: statfs must say btrfs and the folder must be a subvolume
// root; its id (BTRFS_IOC_INO_LOOKUP, open to every user) and file system id
// (BTRFS_IOC_FS_INFO) name its quota group's "exclusive" file below
// `sysfsRoot`/<fsid>/qgroups/0_<id>.
std::optional<std::int64_t> readQgroupExclusiveBytes(const std::string& subvolume,
                                                     const std::string& sysfsRoot = "/sys/fs/btrfs");
// The same for the quota group's "referenced" file: every byte the
// subvolume's files use, shared with snapshots or not (what a walk of it
// counts).
std::optional<std::int64_t> readQgroupReferencedBytes(const std::string& subvolume,
                                                      const std::string& sysfsRoot = "/sys/fs/btrfs");

// Whether `secondsSince1970` is a date a backup tool wrote: finite, from
// 2000 to 2200. Dates outside it, in a tool's record or in the helper's
// reply, are damage rather than a date to show.
bool isSnapshotDate(double secondsSince1970);

// info.json's "created" and info.xml's <date>, exposed for their tests.
std::optional<Date> timeshiftDate(std::string_view infoJson);
struct SnapperInfo {
    Snapshot::Kind kind = Snapshot::Kind::backup;
    Date date;
    bool operator==(const SnapperInfo&) const = default;
};
std::optional<SnapperInfo> snapperInfo(std::string_view infoXml);

} // namespace korvane::SnapshotLayout
