#pragma once

// Why an item could not be moved into the Trash or back out of it.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

struct TrashMoveError {
    enum class Kind {
        itemMissing,       // nothing is at the item's name any more
        itemChanged,       // something other than the checked item is at its name
        otherVolume,       // the move would cross file systems, which would need a copy
        noTrash,           // no Trash serves the item's file system
        trashUnusable,     // the Trash folder is a link, not a folder, or another user's
        destinationExists, // put back: something is at the former location
        notTrashedItem,    // put back: the item's Trash record is missing or names another place
        systemError,       // the system refused; `systemError` holds errno
    };

    Kind kind = Kind::systemError;
    int systemError = 0;

    // A localised sentence shown after the item's name.
    std::string description() const;

    bool operator==(const TrashMoveError&) const = default;
};

template <> struct EnumRawValues<TrashMoveError::Kind> {
    static constexpr std::array<std::string_view, 8> values{
        "itemMissing",   "itemChanged",       "otherVolume",    "noTrash",
        "trashUnusable", "destinationExists", "notTrashedItem", "systemError"};
};

} // namespace korvane
