#pragma once

// The two facts of a volume that decide whether an application on it may be
// moved: which file system it is and whether it is mounted read-only.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace korvane {

struct FileSystemVolume {
    std::int32_t id = 0;     // the first word of the file system's id (f_fsid)
    bool isReadOnly = false; // mounted read-only

    // The volume holding `path`, read with statfs; none when that fails.
    static std::optional<FileSystemVolume> at(const std::string& path);
    // The volume holding the open file `descriptor` (fstatfs).
    static std::optional<FileSystemVolume> of(int descriptor);

    bool operator==(const FileSystemVolume&) const = default;
};

// The file systems that count as the operating system's own: the one holding
// `systemFolder` (the folder of the system's core services), or none when it
// cannot be examined. Read afresh on every call.
std::set<std::int32_t>
currentSystemFileSystems(const std::string& systemFolder = "/System/Library/CoreServices");

} // namespace korvane
