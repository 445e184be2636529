#pragma once

// A file-system object named by what it is rather than by its path: the
// device of its volume and its inode. A move within one volume keeps it; a
// copy or a replacement under the same name changes it.
//
// It is the same value as the Trash mover's ItemIdentity. The device is the
// whole 64-bit st_dev: Linux device numbers do not fit 32 bits, and a cut
// number could make two volumes look alike.

#include "helper-core/ItemIdentity.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

using FileSystemIdentity = ItemIdentity;

// The identity of the item at `path`, read with lstat, so a symbolic link
// gives its own identity. None when its status cannot be read, for any
// reason. Never logs.
std::optional<FileSystemIdentity> fileSystemIdentity(const std::string& path);

} // namespace korvane

template <> struct std::hash<korvane::ItemIdentity> {
    std::size_t operator()(const korvane::ItemIdentity& identity) const noexcept;
};
