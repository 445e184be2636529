#pragma once

// The journal of one removal operation of the storage tools: an application
// uninstall, a removal of chosen files, a removal of duplicate copies, or a
// deletion from the Trash. Written before anything moves and updated as items
// move; kept in the history as one JSON document. Everything that shows an
// operation reads it through these fields and derived values.

#include "records/OperationFailure.h"
#include "records/OperationItem.h"
#include "records/RemovalMethod.h"
#include "records/Uuid.h"
#include "support/Date.h"
#include "support/EnumText.h"
#include "support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct OperationRecord {
    enum class Kind { appUninstall, fileRemoval, duplicateRemoval, trashDeletion };

    enum class Status {
        preparing,   // written, request being checked; nothing moved
        committing,  // items are being moved
        rollingBack, // something failed after items moved; putting them back
        succeeded,
        failed,      // finished without moving anything
        cancelled,   // stopped before anything moved
        rolledBack,  // something failed after items moved; all were put back
        partial,     // some items done, some not
        interrupted, // the program quit while it was in progress
        restored,    // the user put everything that had moved back
    };

    Uuid id;
    Kind kind = Kind::fileRemoval;
    std::optional<RemovalMethod> removalMethod; // absent counts as not permanent
    std::string subjectName;                    // the name the texts insert
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> subjectVersion;
    Date requestedAt; // the history orders records by it
    Date updatedAt;
    std::optional<Date> completedAt;
    Status status = Status::preparing;
    std::vector<OperationItem> items; // in the order the flow processes them
    std::optional<OperationFailure> failure;
    std::vector<std::string> notes;
    bool isDemo = false;

    // A new record: last written when requested, not completed.
    static OperationRecord
    begin(Uuid id, Kind kind, std::optional<RemovalMethod> removalMethod, std::string subjectName,
          std::optional<std::string> bundleIdentifier, std::optional<std::string> subjectVersion,
          Date requestedAt, Status status, std::vector<OperationItem> items,
          std::optional<OperationFailure> failure, std::vector<std::string> notes, bool isDemo);

    bool isPermanent() const { return removalMethod && korvane::isPermanent(*removalMethod); }

    // Items in the Trash now (moved there, or left there by a failed put back).
    std::vector<OperationItem> itemsInTrash() const;
    // Their allocated bytes, saturating.
    std::int64_t bytesInTrash() const;
    std::vector<OperationItem> permanentlyDeletedItems() const;
    // Items that were moved at some point (see OperationItem::wasMoved).
    std::int64_t movedItemCount() const;
    // Not a demo record, not in progress, and some item in the Trash knows
    // where it lies there.
    bool canPutBack() const;
    // The first application bundle item; none for every kind but uninstalls.
    std::optional<OperationItem> primaryItem() const;
    // The primary item is in the Trash or deleted.
    bool primaryItemWasRemoved() const;
    // "Permanently deleted" for a permanent operation that succeeded, else the
    // status's title.
    std::string statusTitle() const;

    static bool isInProgress(Status status);
    static bool needsAttention(Status status);
    // "In progress", "Undoing", "Moved to Trash", "Nothing changed", ...
    static std::string title(Status status);

    bool operator==(const OperationRecord&) const = default;
};

template <> struct EnumRawValues<OperationRecord::Kind> {
    static constexpr std::array<std::string_view, 4> values{"appUninstall", "fileRemoval",
                                                            "duplicateRemoval", "trashDeletion"};
};

template <> struct EnumRawValues<OperationRecord::Status> {
    static constexpr std::array<std::string_view, 10> values{
        "preparing", "committing", "rollingBack", "succeeded",   "failed",
        "cancelled", "rolledBack", "partial",     "interrupted", "restored"};
};

// Every field under its own name; optional fields omitted when absent (never
// null); unknown keys ignored. A missing required key, a wrong type or an
// unknown enumeration text anywhere makes the whole document unreadable.
template <> struct JsonCodec<OperationRecord> {
    static Json encode(const OperationRecord& value);
    static OperationRecord decode(const JsonDecoder& decoder);
};

} // namespace korvane
