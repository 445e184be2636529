/*
 * Picks the removable entries of known size out of the breakdown and adds them up, so the total
 * covers exactly the entries listed.
 */
#include "model/AICleanupFlow.h"

#include "support/CheckedNumber.h"

namespace korvane::app {

std::vector<AIStorageEntry> AICleanupFlow::measuredEntries() const
{
    std::vector<AIStorageEntry> result;
    if (!breakdown) {
        return result;
    }
    for (const AIStorageEntry& entry : breakdown->entries) {
        if (entry.kind == AIStorageKind::removable && entry.bytes) {
            result.push_back(entry);
        }
    }
    return result;
}

std::int64_t AICleanupFlow::totalBytes() const
{
    std::int64_t total = 0;
    for (const AIStorageEntry& entry : measuredEntries()) {
        // Every entry here has its bytes set, because measuredEntries leaves out those without.
        total = saturatingAdd(total, *entry.bytes);
    }
    return total;
}

} // namespace korvane::app
