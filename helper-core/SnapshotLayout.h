#pragma once

// The file-system snapshots that backup tools keep on the data volume, read
// from the tools' own layouts (never by running the tools):
//   Timeshift, btrfs mode: <top-level subvolume>/timeshift-btrfs/snapshots/
//     <name>/{@,@home,...} subvolumes with <name>/info.json;
//   Timeshift, rsync mode: /timeshift/snapshots/<name>/ with info.json, the
//     snapshots sharing unchanged files through hard links;
//   snapper: <subvolume>/.snapshots/<number>/snapshot subvolumes with
//     info.xml, whose "pre" and "post" snapshots are the pairs made around
//     package updates; .snapshots is a subvolume of its own owned by root
//     (or a top-level "@snapshots" mounted there).
//
// Two roads find them. Through folders (read()): the layouts as mounted
// folders show them, which is all an ordinary user can do; Timeshift's btrfs
// snapshots show only where the btrfs top level is mounted, which on a
// desktop happens only while Timeshift runs. Through the file system's own
// records (readDataVolume(), root only): every subvolume of a btrfs, wherever
// it lies and whether or not it is mounted (BtrfsTree.h).
//
// Their size is the space only they hold, by tool: what no live subvolume
// holds. btrfs quota groups (read from sysfs, none where quotas are off) give
// each subvolume's exclusive bytes; what two snapshots share and nothing live
// holds is in no one snapshot's figure, only in that of a quota group holding
// exactly the tool's snapshots (as `snapper setup-quota` makes 1/0 for
// snapper's), found through the quota groups' relations. With such a group,
// or a single subvolume, the figure is exact; otherwise it is at least the sum
// of the exclusive bytes. Nothing here creates quota groups or turns quotas
// on: both write to the file system. For rsync snapshots, the space of their
// folder, each file once. Nothing here walks a btrfs snapshot: that would
// count every snapshot in full.

#include "helper-core/BtrfsTree.h"
#include "support/Date.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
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

    bool operator==(const Snapshot&) const = default;
};

// The space only some snapshots hold, together.
struct HeldSpace {
    // Why bytes is a lower bound ("at least").
    enum class Shortfall {
        shared,     // what they share with each other is in no figure btrfs keeps
        unreadable, // part of an rsync snapshot's folder could not be read
    };

    std::optional<std::int64_t> bytes = 0; // none: unknown (no quota figure for one of them)
    std::optional<Shortfall> shortfall;    // none: bytes are exact

    bool operator==(const HeldSpace&) const = default;
};

struct Listing {
    std::vector<Snapshot> snapshots; // ascending by date
    HeldSpace timeshiftSpace;        // Timeshift's snapshots', btrfs and rsync
    HeldSpace snapperSpace;          // snapper's, its update pairs' halves among them
    // btrfs snapshots were found on a file system that keeps no quota groups.
    bool quotasOff = false;
    // A layout folder that exists but could not be read (errno), such as
    // snapper's /.snapshots, readable by root only, or the btrfs records
    // without the privilege to search them; 0 when all were read.
    int unreadableError = 0;

    bool operator==(const Listing&) const = default;
};

// The exclusive bytes of the btrfs subvolume at a path; none when the path is
// no btrfs subvolume or its file system keeps no quota groups.
using QgroupReader = std::function<std::optional<std::int64_t>(const std::string& subvolume)>;

struct Places {
    std::vector<std::string> timeshiftBtrfs; // ".../timeshift-btrfs/snapshots" folders
    std::string timeshiftRsync;              // ".../timeshift/snapshots"; empty: none
    std::string snapper;                     // ".../.snapshots"; empty: none
};

// The places under `systemRoot` ("/" live): the btrfs ones under the root
// itself and under `topLevelMounts` (mounts of a btrfs top-level subvolume,
// where Timeshift's btrfs snapshots show).
Places placesUnder(const std::string& systemRoot, const std::vector<std::string>& topLevelMounts);

// Reads every layout through its folders; a missing layout adds nothing.
// Snapshot dates come from info.json's "created" or info.xml's <date>; an
// entry whose record is missing or refused (timeshiftDate, snapperInfo) is
// skipped. Each tool's btrfs space is heldSpace() of its subvolumes'
// figures, with no quota group known to hold them (only the tree search
// reads the groups' relations). Throws
// CancellationError when `stop` is requested.
Listing read(const Places& places, const QgroupReader& qgroups, std::stop_token stop = {});

// The snapshots on the file system holding `dataVolume` (the caller's
// home), as root reads them. On btrfs, every subvolume of Timeshift's and
// snapper's layouts that the tree search lists (the top level need not be
// mounted), each dated by its record, read from the file system's trees
// (an inline file); where btrfs keeps the record's bytes outside its trees or
// compressed, by the time its subvolume was made. Their space comes from the
// quota groups below `sysfsRoot`, exact where a quota group holds exactly
// the snapshots of a tool (BtrfsTree::quotaGroupMembers, groupHolding()). Besides, and on other file systems, the layouts
// of read() under `systemRoot`, only when the system root lies on the same
// file system: snapshots of another file system never count. Throws
// CancellationError when `stop` is requested.
Listing readDataVolume(const std::string& dataVolume, const std::string& systemRoot,
                       const std::string& sysfsRoot = "/sys/fs/btrfs", std::stop_token stop = {});

// What subvolumes hold together, from each one's exclusive bytes and, when a
// quota group holds exactly them, that group's: the group's figure, exact;
// else for no subvolume 0, for one its figure, exact; for more the sum, at
// least (Shortfall::shared); none when a figure is missing.
HeldSpace heldSpace(std::span<const std::optional<std::int64_t>> exclusives,
                    std::optional<std::int64_t> exactGroup);

// The quota group above level 0 that holds exactly `subvolumes` (their ids),
// counting members of members down to the subvolumes; none when no group
// does or `subvolumes` is empty. Each relation is read once, however the
// groups share members.
std::optional<std::uint64_t> groupHolding(const std::set<std::uint64_t>& subvolumes,
                                          const BtrfsTree::QuotaGroupMembers& members);

// The layout a btrfs subvolume's path puts it in: a Timeshift snapshot's
// subvolume directly in the top level's timeshift-btrfs/snapshots/<name>/,
// or a snapper snapshot "<number>/snapshot" (a number other than 0)
// directly in the subvolume that holds it, whose path is `parentPath`
// (snapper's .snapshots); none for any other subvolume.
std::optional<Snapshot::Tool> layoutOf(const BtrfsTree::Subvolume& subvolume,
                                       std::string_view parentPath);

// The live quota group figures: statfs must say btrfs and the folder must be
// a subvolume root; its id (BTRFS_IOC_INO_LOOKUP, open to every user) and
// file system id (BTRFS_IOC_FS_INFO) name its quota group's "exclusive" file
// below `sysfsRoot`/<fsid>/qgroups/0_<id>.
std::optional<std::int64_t> readQgroupExclusiveBytes(const std::string& subvolume,
                                                     const std::string& sysfsRoot = "/sys/fs/btrfs");
// The same for the quota group's "referenced" file: every byte the
// subvolume's files use, shared with snapshots or not (what a walk of it
// counts).
std::optional<std::int64_t> readQgroupReferencedBytes(const std::string& subvolume,
                                                      const std::string& sysfsRoot = "/sys/fs/btrfs");
// The figure `name` ("exclusive", "referenced") of quota group `group` of the
// file system `fileSystem` (BtrfsTree::fileSystemID) in sysfs. None when
// the file system keeps no such group, its quotas are marked inconsistent
// (a rescan is due) or are simple quotas, whose figures count what a
// subvolume wrote rather than what only it holds.
std::optional<std::int64_t> readQgroupFigure(const std::string& fileSystem, std::uint64_t group,
                                             std::string_view name,
                                             const std::string& sysfsRoot = "/sys/fs/btrfs");

// Whether `secondsSince1970` is a date a backup tool wrote: finite, from
// 2000 to 2200. Dates outside it, in a tool's record or in the helper's
// reply, are damage rather than a date to show.
bool isSnapshotDate(double secondsSince1970);

// info.json's "created": seconds since 1970 as a string of digits or a
// number, a plausible date. None for anything else.
std::optional<Date> timeshiftDate(std::string_view infoJson);

// info.xml as snapper writes it: UTF-8 text whose element <snapshot> holds
// one <type> ("single", "pre" or "post") and one <date> ("yyyy-MM-dd
// HH:mm:ss" in UTC, a real day and time, a plausible date), white space
// around them allowed. None for anything else.
struct SnapperInfo {
    Snapshot::Kind kind = Snapshot::Kind::backup;
    Date date;
    bool operator==(const SnapperInfo&) const = default;
};
std::optional<SnapperInfo> snapperInfo(std::string_view infoXml);

} // namespace korvane::SnapshotLayout
