#pragma once

// Apple Intelligence storage split into removable caches, system-managed
// models and protected assets, from what a scan measured. Pure.

#include "intelligence/AIAssetGroup.h"
#include "intelligence/AIStorageEntry.h"
#include "paths/PathContext.h"
#include "records/ScanResult.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace korvane {

struct AIStorageBreakdown {
    std::vector<AIStorageEntry> entries; // cache entries first, then asset groups

    // One removable entry per item of the scan's "apple-intelligence.caches"
    // result (titled from the clean-up allow-list, else by folder name), then
    // one entry per group: systemManaged for the appleIntelligence family,
    // protected for the others, located where the group was found, else
    // under the context's spelling of /System/Library/AssetsV2. No scan, or
    // no caches result: no cache entries.
    static AIStorageBreakdown build(const ScanResult* scan, std::span<const AIAssetGroup> groups,
                                    const PathContext& context);

    std::vector<AIStorageEntry> entriesOf(AIStorageKind kind) const;
    // The sum of the sizes of that kind, an unmeasured entry counting 0
    // (saturating).
    std::int64_t bytes(AIStorageKind kind) const;
    bool hasUnmeasured(AIStorageKind kind) const;
    std::int64_t removableBytes() const { return bytes(AIStorageKind::removable); }
    // Removable and system-managed bytes; protected ones are not counted.
    std::int64_t removableAndManagedBytes() const;
    // Every location of every removable entry mapped to the entry's size (0
    // without one); a location met twice keeps the later entry's size.
    std::map<std::string, std::int64_t> cacheSizesByPath() const;

    bool operator==(const AIStorageBreakdown&) const = default;
};

} // namespace korvane
