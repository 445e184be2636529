#include "intelligence/AIStorageBreakdown.h"

#include "intelligence/AppleIntelligenceCleanupPolicy.h"
#include "paths/PathText.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

namespace korvane {

AIStorageBreakdown AIStorageBreakdown::build(const ScanResult* scan,
                                             std::span<const AIAssetGroup> groups,
                                             const PathContext& context)
{
    AIStorageBreakdown breakdown;
    const RuleScanResult* caches =
        scan ? scan->result(AppleIntelligenceCleanupPolicy::recipeID) : nullptr;
    if (caches) {
        const auto& allowed = AppleIntelligenceCleanupPolicy::allowedCaches();
        for (const FindingItem& item : caches->items) {
            const std::string name = std::string(lastPathComponent(item.url));
            AIStorageEntry entry;
            entry.id = "cache:" + name;
            if (const auto known = allowed.find(name); known != allowed.end()) {
                entry.title = known->second.title;
                entry.detail = known->second.detail;
            } else {
                entry.title = name;
                entry.detail = localized("A cache used by an Apple Intelligence service.", "");
            }
            entry.kind = AIStorageKind::removable;
            if (hasSize(item.status)) {
                entry.bytes = item.allocatedBytes;
            }
            entry.status = item.status;
            entry.locations = {item.url};
            breakdown.entries.push_back(std::move(entry));
        }
    }
    for (const AIAssetGroup& group : groups) {
        AIStorageEntry entry;
        entry.id = "asset:" + group.folderName;
        entry.title = group.displayName;
        entry.detail = group.detail;
        entry.kind = group.family == AIAssetGroupInfo::Family::appleIntelligence
                         ? AIStorageKind::systemManaged
                         : AIStorageKind::protected_;
        entry.bytes = group.bytes;
        entry.status = group.status;
        const std::string location = "/System/Library/AssetsV2/" + group.folderName;
        entry.locations = {group.location.empty() ? context.expand(location).value_or(location)
                                                  : group.location};
        breakdown.entries.push_back(std::move(entry));
    }
    return breakdown;
}

std::vector<AIStorageEntry> AIStorageBreakdown::entriesOf(AIStorageKind kind) const
{
    std::vector<AIStorageEntry> result;
    for (const AIStorageEntry& entry : this->entries) {
        if (entry.kind == kind) {
            result.push_back(entry);
        }
    }
    return result;
}

std::int64_t AIStorageBreakdown::bytes(AIStorageKind kind) const
{
    std::int64_t total = 0;
    for (const AIStorageEntry& entry : entries) {
        if (entry.kind == kind) {
            total = saturatingAdd(total, entry.bytes.value_or(0));
        }
    }
    return total;
}

bool AIStorageBreakdown::hasUnmeasured(AIStorageKind kind) const
{
    for (const AIStorageEntry& entry : entries) {
        if (entry.kind == kind && !entry.bytes) {
            return true;
        }
    }
    return false;
}

std::int64_t AIStorageBreakdown::removableAndManagedBytes() const
{
    return saturatingAdd(bytes(AIStorageKind::removable), bytes(AIStorageKind::systemManaged));
}

std::map<std::string, std::int64_t> AIStorageBreakdown::cacheSizesByPath() const
{
    std::map<std::string, std::int64_t> sizes;
    for (const AIStorageEntry& entry : entries) {
        if (entry.kind != AIStorageKind::removable) {
            continue;
        }
        for (const std::string& location : entry.locations) {
            sizes[location] = entry.bytes.value_or(0);
        }
    }
    return sizes;
}

} // namespace korvane
