#pragma once

// What one scan of the user's Trash folders found, and how much of the Trash
// it could see.

#include "support/Date.h"
#include "support/EnumText.h"
#include "tools/TrashLocationReport.h"

#include <vector>

namespace korvane {

struct TrashScanReport {
    enum class Visibility { available, partiallyAvailable, accessDenied, failed, confirmedEmpty };

    // The home Trash first, then the other disks' Trash folders.
    std::vector<TrashLocationReport> locations;
    Date scannedAt;

    std::vector<TrashLocationReport> readableLocations() const;
    std::vector<TrashLocationReport> unreadableLocations() const;

    // Sums over the readable locations, saturating.
    std::int64_t itemCount() const;
    std::int64_t allocatedBytes() const;
    std::int64_t logicalBytes() const;
    // False when some readable location's size is incomplete.
    bool sizeIsComplete() const;

    // With a readable location: partiallyAvailable when another is not
    // readable, else confirmedEmpty when no items were counted, else
    // available. With none: accessDenied when a location was refused, else
    // failed (also when there are no locations).
    Visibility visibility() const;

    bool operator==(const TrashScanReport&) const = default;
};

template <> struct EnumRawValues<TrashScanReport::Visibility> {
    static constexpr std::array<std::string_view, 5> values{
        "available", "partiallyAvailable", "accessDenied", "failed", "confirmedEmpty"};
};

} // namespace korvane
