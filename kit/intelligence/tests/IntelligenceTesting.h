/*
 * Lets a test write a whole scan as nested calls, from a path by asset() through found() and
 * ruleResult() to scanOf(), without touching the disk.
 */
#pragma once

// Builders shared by the Apple Intelligence tests.

#include "records/FindingItem.h"
#include "records/RuleScanResult.h"
#include "records/ScanResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::testing {

// The status doesn't alter the sizes: an item marked accessDenied keeps the bytes passed in, so
// the code under test has to look at the status.
inline FindingItem found(std::string url, std::int64_t bytes,
                         MeasurementStatus status = MeasurementStatus::measured)
{
    FindingItem item;
    item.url = std::move(url);
    item.label = FindingItem::lastPathComponent(item.url);
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    item.status = status;
    item.isEligible = true;
    return item;
}

// The rule's title and summary stay unset; tests that need them assign them afterwards.
inline RuleScanResult ruleResult(std::string id, std::vector<FindingItem> items,
                                 MeasurementStatus status = MeasurementStatus::measured)
{
    RuleScanResult result;
    result.rule.id = std::move(id);
    result.status = status;
    result.items = std::move(items);
    return result;
}

inline ScanResult scanOf(std::vector<RuleScanResult> results)
{
    ScanResult scan;
    scan.ruleResults = std::move(results);
    return scan;
}

inline std::string asset(std::string_view folder)
{
    return "/System/Library/AssetsV2/" + std::string(folder);
}

} // namespace korvane::testing
