#pragma once

// The mounted file systems, as the kernel lists them for this process in
// /proc/self/mountinfo.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

struct MountPoint {
    std::string path;           // where the file system is mounted, escapes decoded
    std::string fileSystemType; // "ext4", "tmpfs", "proc", ...
    std::uint64_t device = 0;   // the device number the kernel lists (makedev of major:minor)
    std::string source;         // what is mounted: "/dev/sdb1", "server:/share", "tmpfs", ...
    std::string root;      // the folder of the file system mounted here ("/" unless a bind mount)
    bool readOnly = false; // mounted read-only (per mount or for the whole file system)
    std::uint32_t mountID = 0;  // the kernel's id of this mount (statx's stx_mnt_id)
    std::uint32_t parentID = 0; // the id of the mount it sits in (its own for the table's root)

    bool operator==(const MountPoint&) const = default;
};

// The entries of mountinfo text in the order listed (a later entry on the same
// path hides an earlier one). This is the one reader of the table: every part
// of the program that asks what is mounted goes through it.
//
// A line is skipped unless it has the shape the kernel's show_mountinfo
// writes (proc(5)): fields separated by single spaces; the mount and parent
// ids and the device as MAJOR:MINOR in decimal as the kernel prints them (no
// sign, no leading zero) and within its ranges (31 bits for ids, 12 and 20
// bits for the device); a root that is a path from the file system's root
// (leading ".." where it lies above the reader's cgroup namespace, a final
// "//deleted" where what was bound is gone) or the name of a namespace file
// bound to a path ("net:[4026532233]"); an absolute mount point with no
// empty, "." or ".." component; the mount options "ro" or "rw" followed by
// lower-case flags, each once; the optional propagation fields in the
// kernel's order ("shared:N", "master:N", "propagate_from:N" after a master
// and of another group, or "unbindable" alone, groups from 1); after the
// "-" separator a type other than "-", a source field (which may be empty:
// two spaces in a row) and the super options, which start with "ro" or "rw".
// In the root, the mount point and the type the kernel escapes space, tab,
// line feed and backslash as octal ("\040") and nothing else: a line with a
// raw tab or backslash there, an escape of another byte or one that decodes
// to a NUL is skipped. The source, which a file system may print itself,
// keeps a backslash that starts no escape. A skipped line is damaged and
// names no mount.
std::vector<MountPoint> parseMountInfo(std::string_view text);

// Where the kernel lists this process's mounts.
inline constexpr std::string_view mountTablePath = "/proc/self/mountinfo";

// parseMountInfo() of this process's mount table, or the errno of the
// failure to read it.
std::expected<std::vector<MountPoint>, int> readMountTable();

// parseMountInfo() of the mountinfo file at `path` (a copy in a test), or
// the errno of the failure to read it.
std::expected<std::vector<MountPoint>, int> readMountTable(const std::string& path);

// readMountTable(), empty when the table cannot be read.
std::vector<MountPoint> currentMountTable();

// True for the kernel's own file systems (proc, sysfs, cgroup, ...) and for
// automount points, which hold no user files and must not be touched (looking
// inside an automount point mounts it).
bool isVirtualFileSystem(std::string_view fileSystemType);

// True for file systems that live in memory or are assembled by the system
// (tmpfs, overlay, squashfs, ...): never a drive the user plugged in.
bool isMemoryFileSystem(std::string_view fileSystemType);

// The mount path of the volume other than the home's own file system that
// holds `path`, judged on the texts: the mount with the longest path at or
// above `path` (a later entry on the same path hides an earlier one). Any
// mount in /media, /run/media or /mnt, where drives are mounted, is another
// volume. Elsewhere a mount is when its device is not `homeDevice`, unless it
// is "/" (the system itself), one of the kernel's file systems or a memory
// file system (/tmp, /run/user/...). None when `path` lies on no other
// volume.
std::optional<std::string> otherVolumeHolding(std::string_view path,
                                              const std::vector<MountPoint>& mounts,
                                              std::optional<std::uint64_t> homeDevice);

// True for file systems that live on another machine (NFS, SMB, SSHFS, 9p,
// ...): slow to walk and not the user's disk.
bool isNetworkFileSystem(std::string_view fileSystemType);

} // namespace korvane::platform
