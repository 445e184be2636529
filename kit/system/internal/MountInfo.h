#pragma once

// The lines of /proc/self/mountinfo with the fields the volume facts need.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::internal {

struct MountInfoEntry {
    std::uint64_t device = 0;   // makedev(major, minor) as listed
    std::string mountPoint;     // escapes decoded
    std::string fileSystemType; // "ext4", "btrfs", ...
    std::string source;         // what is mounted: "/dev/nvme0n1p2", "tmpfs", ...

    bool operator==(const MountInfoEntry&) const = default;
};

// The entries in listed order; lines without mountinfo's shape are skipped.
std::vector<MountInfoEntry> parseMountInfoEntries(std::string_view text);

} // namespace korvane::internal
