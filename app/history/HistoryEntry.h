#pragma once

// One entry of the Cleanup History list: a clean-up action's receipt or a
// removal operation's record, and the list's rules: all entries newest first,
// the search over them and the entry whose detail is shown. An entry holds
// its record shared: the page's list, the entry shown and its detail read one
// copy of a record, whatever its size.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::app {

struct HistoryEntry {
    using SharedReceipt = std::shared_ptr<const CleanupReceipt>;
    using SharedOperation = std::shared_ptr<const OperationRecord>;
    std::variant<SharedReceipt, SharedOperation> record; // never null

    bool isCleanup() const { return std::holds_alternative<SharedReceipt>(record); }
    const CleanupReceipt* receipt() const
    {
        const auto* held = std::get_if<SharedReceipt>(&record);
        return held ? held->get() : nullptr;
    }
    const OperationRecord* operation() const
    {
        const auto* held = std::get_if<SharedOperation>(&record);
        return held ? held->get() : nullptr;
    }
    // The record, shared with this entry; null for the other kind.
    SharedReceipt sharedReceipt() const;
    SharedOperation sharedOperation() const;
    // "receipt-" or "operation-" and the record's upper-case UUID.
    std::string id() const;
    // A receipt's date; an operation's completion, else its request.
    Date date() const;
    // Whether `query` (not empty) is in the receipt's title or recipe id, or
    // in the operation's title, bundle identifier or an item's original path;
    // letter case ignored, accents not.
    bool matches(const std::string& query) const;

    // The records are equal (the same record, or equal copies).
    bool operator==(const HistoryEntry& other) const;

    // Receipts then records in the model's order, sorted newest first (stable).
    static std::vector<HistoryEntry> entries(const std::vector<CleanupReceipt>& receipts,
                                             const std::vector<OperationRecord>& operations);
};

std::string historyEntryID(const CleanupReceipt& receipt);
std::string historyEntryID(const OperationRecord& record);

// The entries the list shows for `searchText` (spaces and tabs trimmed from
// both ends; empty: all).
std::vector<HistoryEntry> filteredEntries(const std::vector<HistoryEntry>& all,
                                          const std::string& searchText);
// The filtered entry whose id is `selection`, else the first one, else none.
std::optional<HistoryEntry> selectedEntry(const std::vector<HistoryEntry>& filtered,
                                          const std::optional<std::string>& selection);

// Whether `field` contains `query`, letter case ignored (full case folding),
// accents kept apart.
bool containsIgnoringCase(const std::string& field, const std::string& query);

} // namespace korvane::app
