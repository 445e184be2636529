#pragma once

// Why an item could not be moved into the Trash or back out of it.

#include "support/EnumText.h"

#include <array>
#include <optional>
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
        mountInside,       // a mount begins at the item or inside it (see `mountPath`)
    };

    Kind kind = Kind::systemError;
    int systemError = 0;
    // For mountInside: where the mount begins, relative to the item ("" for
    // the item itself, "a/b" for b in its folder a).
    std::string mountPath;
    // An object that the move took into the Trash and could not take back
    // because the item's name was taken again meanwhile: its place in the
    // Trash (with its record naming the item's former location). For
    // itemChanged, something that had taken the item's place; for
    // mountInside, the item itself, with a mount made inside it during the
    // move. Nothing else was touched.
    std::optional<std::string> leftInTrash;

    // A localised sentence shown after the item's name; it names the object
    // left in the Trash, when there is one.
    std::string description() const;

    bool operator==(const TrashMoveError&) const = default;
};

template <> struct EnumRawValues<TrashMoveError::Kind> {
    static constexpr std::array<std::string_view, 9> values{
        "itemMissing",       "itemChanged",    "otherVolume", "noTrash",    "trashUnusable",
        "destinationExists", "notTrashedItem", "systemError", "mountInside"};
};

} // namespace korvane
