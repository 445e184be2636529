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
// free blocks kept back for root are reservedBytes (f_bfree - f_bavail: 5 %
// of an ext4 file system unless tune2fs changed it, none on most others).
struct FileSystemCapacity {
    std::int64_t totalBytes = 0;
    // What an unprivileged user may still write (blocks reserved for root left out).
    std::int64_t availableBytes = 0;
    // Free blocks only root may write; never below 0.
    std::int64_t reservedBytes = 0;

    bool operator==(const FileSystemCapacity&) const = default;
};

// The capacity of the file system holding `path` (links followed), or the
// errno of the failure. Products that do not fit are clamped, never wrapped.
std::expected<FileSystemCapacity, int> fileSystemCapacity(const std::string& path);

} // namespace korvane::platform
