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

    bool operator==(const MountPoint&) const = default;
};

// The entries of mountinfo text in the order listed (a later entry on the same
// path hides an earlier one). This is the one reader of the table: every part
// of the program that asks what is mounted goes through it.
//
// A line is skipped unless it has the shape the kernel writes: fields
// separated by single spaces, the device as MAJOR:MINOR in decimal within the
// kernel's ranges (12 and 20 bits), an absolute mount point, and after the
// "-" separator a type and a source field (the source may be empty: two
// spaces in a row; a line that stops after the type has none and is skipped).
// Octal escapes ("\040") are decoded; a line with an escape above \377 or
// one that decodes to a NUL byte is skipped. Super options may be missing.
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
