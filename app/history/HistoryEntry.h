#pragma once

// One entry of the Cleanup History list: a clean-up action's receipt or a
// removal operation's record, and the list's rules: all entries newest first,
// the search over them and the entry whose detail is shown.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::app {

struct HistoryEntry {
    std::variant<CleanupReceipt, OperationRecord> record;

    bool isCleanup() const { return std::holds_alternative<CleanupReceipt>(record); }
    const CleanupReceipt* receipt() const { return std::get_if<CleanupReceipt>(&record); }
    const OperationRecord* operation() const { return std::get_if<OperationRecord>(&record); }
    // "receipt-" or "operation-" and the record's upper-case UUID.
    std::string id() const;
    // A receipt's date; an operation's completion, else its request.
    Date date() const;
    // Whether `query` (not empty) is in the receipt's title or recipe id, or
    // in the operation's title, bundle identifier or an item's original path;
    // letter case ignored, accents not.
    bool matches(const std::string& query) const;

    bool operator==(const HistoryEntry&) const = default;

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
