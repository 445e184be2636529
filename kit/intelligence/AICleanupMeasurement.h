#pragma once

#include "intelligence/AIStorageBreakdown.h"
#include "records/ScanResult.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvane {

// The Apple Intelligence cache sizes, model bytes and free space at one
// moment: before a clean-up, and after it when the application rescans.
struct AICleanupMeasurement {
    std::map<std::string, std::int64_t> cacheSizes; // absolute path → bytes
    std::optional<std::int64_t> systemManagedBytes; // absent when a model is unmeasured
    std::optional<std::int64_t> availableBytes;     // absent when unknown
    // The scan measured the caches recipe (its result was measured, partial
    // or not present), so a cache folder missing from `cacheSizes` is known
    // to be gone. False when the recipe was not measured at all.
    bool coversCaches = false;

    // From a breakdown: cacheSizesByPath, the system-managed bytes unless one
    // of them is unmeasured, and the given free space and coverage.
    static AICleanupMeasurement make(const AIStorageBreakdown& breakdown,
                                     std::optional<std::int64_t> availableBytes, bool coversCaches);
    // From a scan and the breakdown built from it: the free space of its
    // volume and its coverage of the caches recipe.
    static AICleanupMeasurement make(const AIStorageBreakdown& breakdown, const ScanResult& scan);
    // Whether `scan` measured the caches recipe (see coversCaches).
    static bool coversCachesRecipe(const ScanResult& scan);

    bool operator==(const AICleanupMeasurement&) const = default;
};

} // namespace korvane
