#pragma once

// The period a storage map's changes are measured over. Its JSON form is the
// case's text ("sinceLastScan", "thisWeek"), which the screens remember.

#include "records/StorageSnapshot.h"
#include "support/EnumText.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace korvane {

enum class MapPeriod { sinceLastScan, thisWeek };

template <> struct EnumRawValues<MapPeriod> {
    static constexpr std::array<std::string_view, 2> values{"sinceLastScan", "thisWeek"};
};

// The stored snapshot a period starts from, among those dated before
// `latest` (sorted oldest first, stably): sinceLastScan takes the newest of
// them; thisWeek the newest one at or before a week (604,800 s) before
// `latest`, else the oldest. None when no snapshot is older than `latest`.
std::optional<StorageSnapshot> baseSnapshot(MapPeriod period, const StorageSnapshot& latest,
                                            std::span<const StorageSnapshot> history);

} // namespace korvane
