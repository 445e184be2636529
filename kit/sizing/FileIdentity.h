#pragma once

// The identity of a file on disk: the device of its file system and its
// inode number. Two paths with one identity are hard links to one file.

#include <cstdint>
#include <functional>

struct stat;

namespace korvane {

struct FileIdentity {
    std::int64_t device = 0;
    std::uint64_t inode = 0;

    // The device and inode of a status read by stat(2) and its relatives.
    static FileIdentity of(const struct stat& status);

    bool operator==(const FileIdentity&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::FileIdentity> {
    std::size_t operator()(const korvane::FileIdentity& identity) const noexcept
    {
        // Inodes vary in their low bits, devices rarely at all: mix the device
        // in with a multiplier so that equal inodes on two devices differ.
        return std::hash<std::uint64_t>()(
            identity.inode ^ (static_cast<std::uint64_t>(identity.device) * 0x9E3779B97F4A7C15ULL));
    }
};
