#include "history/HistoryEntry.h"

#include "records/OperationRecordTexts.h"
#include "support/TextCompare.h"

#include <QString>
#include <algorithm>

namespace korvane::app {

namespace {

// Trims space separators (Unicode Zs) and tabs, leaving line breaks.
std::string trimmedSpaces(const std::string& text)
{
    const QString q = QString::fromStdString(text);
    const auto isTrimmed = [](QChar c) {
        return c == QChar('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = q.size();
    while (start < end && isTrimmed(q[start]))
        ++start;
    while (end > start && isTrimmed(q[end - 1]))
        --end;
    return q.mid(start, end - start).toStdString();
}

} // namespace

bool containsIgnoringCase(const std::string& field, const std::string& query)
{
    if (query.empty())
        return true;
    return TextCompare::caseFolded(field).find(TextCompare::caseFolded(query)) != std::string::npos;
}

std::string historyEntryID(const CleanupReceipt& receipt)
{
    return "receipt-" + receipt.id.text();
}

std::string historyEntryID(const OperationRecord& record)
{
    return "operation-" + record.id.text();
}

HistoryEntry::SharedReceipt HistoryEntry::sharedReceipt() const
{
    const auto* held = std::get_if<SharedReceipt>(&record);
    return held ? *held : nullptr;
}

HistoryEntry::SharedOperation HistoryEntry::sharedOperation() const
{
    const auto* held = std::get_if<SharedOperation>(&record);
    return held ? *held : nullptr;
}

bool HistoryEntry::operator==(const HistoryEntry& other) const
{
    if (const auto* mine = receipt()) {
        const auto* theirs = other.receipt();
        return theirs && (mine == theirs || *mine == *theirs);
    }
    const auto* mine = operation();
    const auto* theirs = other.operation();
    return theirs && (mine == theirs || *mine == *theirs);
}

std::string HistoryEntry::id() const
{
    if (const auto* r = receipt())
        return historyEntryID(*r);
    return historyEntryID(*operation());
}

Date HistoryEntry::date() const
{
    if (const auto* r = receipt())
        return r->date;
    const auto* o = operation();
    return o->completedAt.value_or(o->requestedAt);
}

bool HistoryEntry::matches(const std::string& query) const
{
    if (const auto* r = receipt())
        return containsIgnoringCase(r->actionTitle, query) || containsIgnoringCase(r->ruleID, query);
    const auto* o = operation();
    if (containsIgnoringCase(title(*o), query))
        return true;
    if (o->bundleIdentifier && containsIgnoringCase(*o->bundleIdentifier, query))
        return true;
    return std::ranges::any_of(o->items, [&](const OperationItem& item) {
        return containsIgnoringCase(item.originalPath, query);
    });
}

std::vector<HistoryEntry> HistoryEntry::entries(const std::vector<CleanupReceipt>& receipts,
                                                const std::vector<OperationRecord>& operations)
{
    std::vector<HistoryEntry> all;
    all.reserve(receipts.size() + operations.size());
    for (const auto& receipt : receipts)
        all.push_back(HistoryEntry{std::make_shared<const CleanupReceipt>(receipt)});
    for (const auto& operation : operations)
        all.push_back(HistoryEntry{std::make_shared<const OperationRecord>(operation)});
    std::ranges::stable_sort(all, std::greater<>{},
                             [](const HistoryEntry& entry) { return entry.date(); });
    return all;
}

std::vector<HistoryEntry> filteredEntries(const std::vector<HistoryEntry>& all,
                                          const std::string& searchText)
{
    const std::string query = trimmedSpaces(searchText);
    if (query.empty())
        return all;
    std::vector<HistoryEntry> shown;
    for (const auto& entry : all) {
        if (entry.matches(query))
            shown.push_back(entry);
    }
    return shown;
}

std::optional<HistoryEntry> selectedEntry(const std::vector<HistoryEntry>& filtered,
                                          const std::optional<std::string>& selection)
{
    if (selection) {
        for (const auto& entry : filtered) {
            if (entry.id() == *selection)
                return entry;
        }
    }
    if (filtered.empty())
        return std::nullopt;
    return filtered.front();
}

} // namespace korvane::app
