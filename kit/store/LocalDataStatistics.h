#pragma once

// What the local history holds and where: shown on the privacy page before the
// user erases it. Built fresh by the store on every request; never stored.

#include "support/Date.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

struct LocalDataStatistics {
    std::int64_t snapshotCount = 0;
    std::optional<Date> oldestSnapshot; // none without snapshots
    std::int64_t receiptCount = 0;
    std::int64_t operationCount = 0;
    std::int64_t budgetCount = 0; // storage alerts
    std::int64_t watchCount = 0;
    // The database file with its write-ahead-log and shared-memory files (a
    // missing one counts 0); none for the in-memory store.
    std::optional<std::int64_t> databaseBytes;
    // The database file's path, or "In memory (Demo Mode)" (localised).
    std::string location;

    bool operator==(const LocalDataStatistics&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::LocalDataStatistics> {
    std::size_t operator()(const korvane::LocalDataStatistics& value) const noexcept;
};
