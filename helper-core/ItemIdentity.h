#pragma once

// The identity of an item on disk, as the code that moves it checks it: the
// device of its file system and its inode number. A name that still leads to
// the same identity still names the same item; anything else is another item,
// however alike its path looks.

#include <cstdint>

namespace korvane {

struct ItemIdentity {
    std::int64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const ItemIdentity&) const = default;

    // No file system numbers a device below 0 or an inode 0: an identity
    // read with one (from a record, a request) is damaged and names nothing.
    bool isValid() const { return device >= 0 && inode != 0; }
};

} // namespace korvane
