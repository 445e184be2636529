#pragma once

// Where a mount begins. A file system mounted on a folder has its own device
// number, but a bind mount of a folder or a file of the same file system
// (`mount --bind ~/Documents/x somewhere`) has the very device number of the
// folder that holds it: only the kernel's mount-root attribute and the mount
// id tell that the entry is the top of another mount. Code that deletes or
// walks to delete must stop at any of them, whatever the device: below one
// lie someone else's files.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace korvane::platform {

struct EntryMount {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;               // st_mode: the type and permission bits
    std::optional<std::uint64_t> mountID; // none when the kernel does not say
    bool isMountRoot = false;             // the kernel says a mount begins here

    // Whether this entry, found in the folder `holder`, begins another mount
    // than the holder's: the kernel calls it a mount root, or its mount id or
    // device differs.
    bool beginsMountBelow(const EntryMount& holder) const;
};

// statx of `name` in the open folder `folder` without following a final
// symbolic link (a mount on the name is entered, as every path lookup does);
// an empty name describes `folder` itself. The errno when it fails.
std::expected<EntryMount, int> entryMount(int folder, const std::string& name);

} // namespace korvane::platform
