#include "timeline/TimelineOrder.h"

#include "support/CheckedNumber.h"
#include "timeline/FolderChangeText.h"
#include "timeline/TimelineEngine.h"

#include <algorithm>

namespace korvane {

void sortByDate(std::vector<StorageSnapshot>& snapshots, DateOrder order)
{
    std::ranges::stable_sort(
        snapshots, [order](const StorageSnapshot& a, const StorageSnapshot& b) {
            return order == DateOrder::ascending ? a.date < b.date : b.date < a.date;
        });
}

void sortByDate(std::vector<const StorageSnapshot*>& snapshots, DateOrder order)
{
    std::ranges::stable_sort(
        snapshots, [order](const StorageSnapshot* a, const StorageSnapshot* b) {
            return order == DateOrder::ascending ? a->date < b->date : b->date < a->date;
        });
}

void sortByDate(std::vector<StorageEvent>& events, DateOrder order)
{
    std::ranges::stable_sort(events, [order](const StorageEvent& a, const StorageEvent& b) {
        return order == DateOrder::ascending ? a.date < b.date : b.date < a.date;
    });
}

void sortByMagnitude(std::vector<NamedChange>& changes)
{
    std::ranges::stable_sort(changes, [](const NamedChange& a, const NamedChange& b) {
        if (magnitude(a.bytes) != magnitude(b.bytes)) {
            return magnitude(a.bytes) > magnitude(b.bytes);
        }
        return a.name < b.name;
    });
}

void sortByMagnitudeStable(std::vector<NamedChange>& changes)
{
    std::ranges::stable_sort(changes, [](const NamedChange& a, const NamedChange& b) {
        return magnitude(a.bytes) > magnitude(b.bytes);
    });
}

void sortByValue(std::vector<NamedChange>& changes)
{
    std::ranges::stable_sort(changes, [](const NamedChange& a, const NamedChange& b) {
        if (a.bytes != b.bytes) {
            return a.bytes > b.bytes;
        }
        return a.name < b.name;
    });
}

void sortSigned(std::vector<NamedChange>& changes, std::int64_t total)
{
    std::ranges::stable_sort(changes, [total](const NamedChange& a, const NamedChange& b) {
        return total > 0 ? a.bytes > b.bytes : a.bytes < b.bytes;
    });
}

void sortByOwnerGrowth(std::vector<OwnerGrowth>& owners)
{
    std::ranges::stable_sort(owners, [](const OwnerGrowth& a, const OwnerGrowth& b) {
        if (a.growth7d != b.growth7d) {
            return a.growth7d > b.growth7d;
        }
        return a.growth30d > b.growth30d;
    });
}

void sortByTitle(std::vector<StorageCategory>& categories)
{
    // Titles are looked up once: they are localised texts.
    std::vector<std::pair<std::string, StorageCategory>> titled;
    titled.reserve(categories.size());
    for (const StorageCategory category : categories) {
        titled.emplace_back(title(category), category);
    }
    std::ranges::stable_sort(titled, {}, &std::pair<std::string, StorageCategory>::first);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        categories[i] = titled[i].second;
    }
}

std::vector<std::string> presentStrings(std::span<const std::optional<std::string>> texts)
{
    std::vector<std::string> present;
    for (const auto& text : texts) {
        if (text) {
            present.push_back(*text);
        }
    }
    return present;
}

std::optional<OSUpdateRecord> latestUpdate(std::span<const OSUpdateRecord> updates)
{
    const OSUpdateRecord* latest = nullptr;
    for (const OSUpdateRecord& update : updates) {
        if (!latest || update.date > latest->date) {
            latest = &update;
        }
    }
    return latest ? std::optional(*latest) : std::nullopt;
}

std::vector<ReceiptPath> trashedPaths(const CleanupReceipt& receipt)
{
    std::vector<ReceiptPath> trashed;
    for (const ReceiptPath& path : receipt.paths) {
        if (path.outcome == ReceiptPath::Outcome::movedToTrash) {
            trashed.push_back(path);
        }
    }
    return trashed;
}

std::vector<NamedChange> groupSizeItems(const std::map<EventGroup, std::int64_t>& sizes)
{
    std::vector<NamedChange> items;
    for (const auto& [group, bytes] : sizes) {
        items.push_back({title(group), bytes});
    }
    return items;
}

std::vector<std::string> changeNames(std::span<const NamedChange> changes)
{
    std::vector<std::string> names;
    for (const NamedChange& change : changes) {
        names.push_back(change.name);
    }
    return names;
}

std::vector<std::string> nameAndChangeItems(std::span<const NamedChange> changes)
{
    std::vector<std::string> items;
    for (const NamedChange& change : changes) {
        items.push_back(nameAndChangeItem(change.name, change.bytes));
    }
    return items;
}

std::vector<NamedChange> TimelineEngine::significantMembers(std::span<const NamedChange> members,
                                                            std::int64_t total)
{
    constexpr std::uint64_t largeGroup = 1'999'999'999;
    constexpr std::uint64_t smallMember = 99'999'999;
    const std::uint64_t totalSize = magnitude(total);
    std::vector<NamedChange> significant;
    for (const NamedChange& member : members) {
        const std::uint64_t size = magnitude(member.bytes);
        // Above 2 GB a member must hold 5 % of the change to be named.
        const bool qualifies = totalSize > largeGroup ? size >= totalSize / 20 : size > smallMember;
        if (qualifies) {
            significant.push_back(member);
        }
    }
    return significant;
}

std::vector<NamedChange> TimelineEngine::appDataMembers(std::span<const NamedChange> members) const
{
    std::vector<NamedChange> appData;
    for (const NamedChange& member : members) {
        const bool isAppData =
            member.name == "apps.data" || member.name == "apps.containers";
        if (isAppData && std::cmp_greater_equal(magnitude(member.bytes), groupEventThreshold)) {
            appData.push_back(member);
        }
    }
    return appData;
}

std::vector<std::string> TimelineEngine::ownerIDs(std::span<const NamedChange> members) const
{
    std::vector<std::string> owners;
    for (const NamedChange& member : members) {
        if (const auto rule = rules.find(member.name); rule != rules.end()) {
            owners.push_back(rule->second.owner.id);
        }
    }
    return owners;
}

std::vector<std::string>
TimelineEngine::appFolderNotes(std::span<const NamedChange> members, const StorageSnapshot& older,
                               const StorageSnapshot& newer,
                               const std::map<std::string, std::int64_t>& alreadyExplained) const
{
    std::vector<std::string> notes;
    for (const NamedChange& member : members) {
        if (auto note = appFolderNote(member.name, member.bytes, older, newer, alreadyExplained)) {
            notes.push_back(std::move(*note));
        }
    }
    return notes;
}

} // namespace korvane
