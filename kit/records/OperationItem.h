#pragma once

// One file or folder of a removal operation and where it stands.

#include "helper-core/ItemIdentity.h"
#include "records/ApplicationDataKind.h"
#include "records/OperationFailure.h"
#include "records/Uuid.h"
#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct OperationItem {
    enum class Role { applicationBundle, supportData, selectedFile, duplicateCopy, trashedItem };

    enum class State {
        pending,            // not attempted yet
        movedToTrash,       // in the Trash now
        failed,             // the attempt failed; the item stayed
        notAttempted,       // the operation stopped first
        rolledBack,         // moved, then put back automatically
        rollbackFailed,     // moved, and putting it back failed: still in the Trash
        restored,           // put back by the user
        locationUnknown,    // neither at its original path nor in the Trash
        goneFromTrash,      // no longer in the Trash
        permanentlyDeleted, // deleted for good
        partlyDeleted,      // its deletion for good stopped part way; the rest is in the Trash
    };

    Uuid id;
    Role role = Role::selectedFile;
    std::optional<ApplicationDataKind> dataKind; // for a support item of an uninstall
    std::string originalPath;
    std::optional<std::string> trashPath; // where it lies in the Trash, when known
    std::int64_t allocatedBytes = 0;      // space it took when scanned
    State state = State::pending;
    std::optional<OperationFailure> failure;
    // The device and inode the item had when it moved to the Trash. Put back
    // moves only the item that still has them, never another that took its
    // name there later. Absent in records written before it was kept, and
    // for items that never moved.
    std::optional<ItemIdentity> movedIdentity;
    // Written before the item is deleted for good, so a run that stops
    // during the deletion leaves a record from which the launch repair tells
    // a deleted item (or a folder deleted part way) from one still whole in
    // the Trash. False in records written before it was kept.
    bool deletionBegun = false;

    static bool isInTrash(State state);
    static bool wasMoved(State state);
    static bool isAtOriginalPath(State state);

    bool isInTrash() const { return isInTrash(state); }
    bool wasMoved() const { return wasMoved(state); }
    bool isAtOriginalPath() const { return isAtOriginalPath(state); }

    // "Waiting", "In Trash", "Not moved", "Put back automatically", ...
    static std::string title(State state);

    // "Application", the data kind's title for a support item ("Support item"
    // without one), "Selected file", "Duplicate copy", "Deleted from the Trash".
    std::string roleTitle() const;

    bool operator==(const OperationItem&) const = default;
};

template <> struct EnumRawValues<OperationItem::Role> {
    static constexpr std::array<std::string_view, 5> values{
        "applicationBundle", "supportData", "selectedFile", "duplicateCopy", "trashedItem"};
};

template <> struct EnumRawValues<OperationItem::State> {
    static constexpr std::array<std::string_view, 11> values{
        "pending",         "movedToTrash",  "failed",
        "notAttempted",    "rolledBack",    "rollbackFailed",
        "restored",        "locationUnknown", "goneFromTrash",
        "permanentlyDeleted", "partlyDeleted"};
};

// Every field under its own name; "dataKind", "trashPath", "failure" and
// "movedIdentity" ({"device", "inode"}) omitted when absent, "deletionBegun"
// when false. The size must not be negative.
template <> struct JsonCodec<OperationItem> {
    static Json encode(const OperationItem& value);
    static OperationItem decode(const JsonDecoder& decoder);
};

} // namespace korvane
