#pragma once

// What happened to one item of an executed clean-up action. Identified in
// lists by `originalPath`.

#include "helper-core/ItemIdentity.h"
#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct ReceiptPath {
    // moving: recorded right before the item moves to the Trash, with the
    // place it takes there; a clean-up that stopped meanwhile leaves it so
    // until it is settled by looking at both places.
    // notAttempted: the person cancelled the clean-up before it reached the
    // item, which stayed where it was ("not moved", nothing failed).
    enum class Outcome {
        movedToTrash,
        removedByTool,
        failed,
        restored,
        guided,
        deletedFromTrash,
        moving,
        notAttempted
    };

    // For the Trash, the item's path with the home folder written as "~" ("~"
    // alone, or the prefix "~/"); for the simulator tools the name given to
    // the simulator or runtime.
    std::string originalPath;
    // Its place in the Trash, written the same way; none when it did not go
    // there or the system gave no place. For a guided recovery, the folder the
    // item was moved to.
    std::optional<std::string> trashPath;
    std::int64_t allocatedBytes = 0;
    Outcome outcome = Outcome::failed;
    // The device and inode the item had as it went to the Trash (a move
    // keeps them), when known: what tells the item put back outside Korvane
    // apart from another one made at its former place since.
    std::optional<ItemIdentity> movedIdentity;

    const std::string& id() const { return originalPath; }

    bool operator==(const ReceiptPath&) const = default;
};

template <> struct EnumRawValues<ReceiptPath::Outcome> {
    static constexpr std::array<std::string_view, 8> values{
        "movedToTrash", "removedByTool",    "failed", "restored",
        "guided",       "deletedFromTrash", "moving", "notAttempted"};
};

// {"originalPath", "trashPath"?, "allocatedBytes", "outcome",
// "movedIdentity"? ({"device", "inode"})}; the size must not be negative.
template <> struct JsonCodec<ReceiptPath> {
    static Json encode(const ReceiptPath& value);
    static ReceiptPath decode(const JsonDecoder& decoder);
};

} // namespace korvane
