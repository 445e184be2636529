#pragma once

// The size and free space of the file system that holds a path, as statvfs
// reports them.

#include <cstdint>
#include <expected>
#include <string>

namespace korvane::platform {

// What `df` shows: the used space is totalBytes - availableBytes -
// reservedBytes (the blocks not free, f_blocks - f_bfree), the space an
// unprivileged user may still write is availableBytes (f_bavail), and the
// free blocks that are not available are reservedBytes (f_bfree - f_bavail).
// Who keeps them depends on the file system: the ext family keeps them for
// root (5 % unless tune2fs changed it); btrfs keeps room for its own
// metadata, which no one's files may fill; most others keep none.
struct FileSystemCapacity {
    std::int64_t totalBytes = 0;
    // What an unprivileged user may still write (blocks reserved for root left out).
    std::int64_t availableBytes = 0;
    // Free blocks that are not available; never below 0.
    std::int64_t reservedBytes = 0;
    // Whether reservedBytes are blocks root may write (the ext family's
    // reserved blocks, EXT4_SUPER_MAGIC for ext2, ext3 and ext4 alike);
    // otherwise the file system keeps them for itself.
    bool reservedForRoot = false;

    bool operator==(const FileSystemCapacity&) const = default;
};

// The capacity of the file system holding `path` (links followed), read
// with statfs, or the errno of the failure. Products that do not fit are
// clamped, never wrapped.
std::expected<FileSystemCapacity, int> fileSystemCapacity(const std::string& path);

} // namespace korvane::platform
