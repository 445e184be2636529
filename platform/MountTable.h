#pragma once

// The mounted file systems, as the kernel lists them for this process in
// /proc/self/mountinfo.

#include <cstdint>
#include <expected>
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
// path hides an earlier one). Lines that do not have the mountinfo shape are
// skipped.
std::vector<MountPoint> parseMountInfo(std::string_view text);

// Where the kernel lists this process's mounts.
inline constexpr std::string_view mountTablePath = "/proc/self/mountinfo";

// parseMountInfo() of this process's mount table, or the errno of the
// failure to read it.
std::expected<std::vector<MountPoint>, int> readMountTable();

// readMountTable(), empty when the table cannot be read.
std::vector<MountPoint> currentMountTable();

// True for the kernel's own file systems (proc, sysfs, cgroup, ...) and for
// automount points, which hold no user files and must not be touched (looking
// inside an automount point mounts it).
bool isVirtualFileSystem(std::string_view fileSystemType);

// True for file systems that live on another machine (NFS, SMB, SSHFS, 9p,
// ...): slow to walk and not the user's disk.
bool isNetworkFileSystem(std::string_view fileSystemType);

} // namespace korvane::platform
