#pragma once

// The size and free space of the file system that holds a path, as statvfs
// reports them.

#include <cstdint>
#include <expected>
#include <string>

namespace korvane::platform {

struct FileSystemCapacity {
    std::int64_t totalBytes = 0;
    // What an unprivileged user may still write (blocks reserved for root left out).
    std::int64_t availableBytes = 0;

    bool operator==(const FileSystemCapacity&) const = default;
};

// The capacity of the file system holding `path` (links followed), or the
// errno of the failure. Products that do not fit are clamped, never wrapped.
std::expected<FileSystemCapacity, int> fileSystemCapacity(const std::string& path);

} // namespace korvane::platform
