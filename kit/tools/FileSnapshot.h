#pragma once

// A file's identity and state as the file system reports it: device, inode,
// size, modification time, mode and owner. The duplicate remover takes one
// when a copy is checked and compares it again right before the copy moves.

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace korvane {

struct FileSnapshot {
    std::int64_t device = 0; // st_dev (64 bits on Linux)
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint32_t mode = 0; // type and permission bits, the whole st_mode
    std::uint32_t owner = 0;

    static FileSnapshot of(const struct stat& status);
    // fstat of an open file; none when it fails.
    static std::optional<FileSnapshot> ofDescriptor(int fd);
    // lstat of a path: a symbolic link describes the link itself; none when
    // it fails.
    static std::optional<FileSnapshot> ofPath(const std::string& path);

    bool operator==(const FileSnapshot&) const = default;
};

} // namespace korvane
