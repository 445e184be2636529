#pragma once

// Deletes for good exactly the items Korvane moved to the user's Trash, never
// anything else. Right after a move the mover captures what now lies in the
// Trash; a later deletion removes an item only when the thing at that place
// is still that very file or folder, unchanged and the user's. Every other
// case is refused or left alone with a short reason.
//
// Only items directly in the home Trash's files/ folder qualify. The checks
// and the deletion run on the folder's descriptor (walked from "/" without
// following a link); the item is never followed if it is a link, and a
// folder is emptied from its own descriptor. The item's .trashinfo record
// goes with it.
//
// A plain value without shared state; works synchronously.

#include "helper-core/ItemIdentity.h"
#include "records/Uuid.h"
#include "support/Date.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// What was captured of an item right after it reached the Trash.
// Identified by its path in the Trash.
struct TrashedItem {
    std::string trashURL; // standardized, directly in the home Trash
    std::string originalPath;
    // Measured in the Trash at capture when `bytesMeasured`; otherwise the
    // figure the caller gave (the scan's).
    std::int64_t allocatedBytes = 0;
    bool bytesMeasured = false;
    ItemIdentity identity;
    std::optional<Date> modified; // content modification, with its fraction
    std::int64_t size = 0;        // for a folder, the folder entry's own size
    bool isFolder = false;        // a file in the place of a captured folder is another item
    std::optional<Uuid> receiptID;
    std::optional<Uuid> operationID;

    const std::string& id() const { return trashURL; }

    bool operator==(const TrashedItem&) const = default;
};

struct TrashedItemOutcome {
    struct Deleted {
        bool operator==(const Deleted&) const = default;
    };
    struct Refused {
        std::string reason;
        bool operator==(const Refused&) const = default;
    };
    struct Gone {
        bool operator==(const Gone&) const = default;
    };
    struct Failed {
        std::string reason;
        bool operator==(const Failed&) const = default;
    };
    // A folder whose deletion stopped part way: what is left is still in
    // the Trash.
    struct PartlyDeleted {
        std::string reason;
        bool operator==(const PartlyDeleted&) const = default;
    };

    std::variant<Deleted, Refused, Gone, Failed, PartlyDeleted> value;

    bool operator==(const TrashedItemOutcome&) const = default;
};

struct TrashedItemResult {
    TrashedItem item;
    TrashedItemOutcome outcome;

    const std::string& id() const { return item.trashURL; }

    bool operator==(const TrashedItemResult&) const = default;
};

struct TrashedItemDeleter {
    // The files/ folder of the user's home Trash: the only folder deleted from.
    std::string homeTrashURL;

    // Called right after an item was moved to the Trash, with its path there.
    // None when it is not directly in the home Trash, cannot be examined, is
    // a symbolic link or is not the user's. The item is measured where it now
    // lies (a file from its status, a folder by walking it from its own
    // descriptor, like every size shown); when a folder cannot be measured
    // whole, `allocatedBytes` stays the figure given and the item is not
    // `bytesMeasured`. Walks a folder: call it off the main thread for
    // folders.
    std::optional<TrashedItem> capture(const std::string& trashPath,
                                       const std::string& originalPath, std::int64_t allocatedBytes,
                                       std::optional<Uuid> receiptID,
                                       std::optional<Uuid> operationID) const;

    // Hears, right before the item at `index` of deleteItems' list is
    // deleted (every check passed), that its deletion begins; false leaves
    // the item alone (Failed). A caller's journal records the intent here.
    using BeforeDeleting = std::function<bool(std::size_t index)>;

    // One result per item, in order; one item's problem never stops the
    // others. An item with a mount at it or anywhere inside it is refused
    // whole, nothing of it deleted.
    std::vector<TrashedItemResult> deleteItems(const std::vector<TrashedItem>& items,
                                               const BeforeDeleting& beforeDeleting = {}) const;

    // The last component is a name (not empty, "." or "..") and the parent,
    // standardized without resolving links, is the home Trash as text.
    bool isDirectlyInHomeTrash(const std::string& path) const;
};

} // namespace korvane
