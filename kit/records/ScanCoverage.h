#pragma once

#include "support/EnumText.h"
#include "support/Json.h"
#include "vocabulary/AccessTier.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// How much of the disk a scan could see and explain. Computed from a scan
// result, stored inside every snapshot.
struct ScanCoverage {
    enum class Level { limited, extended, full };

    std::set<AccessTier> enabledTiers;         // the tiers the scan ran with
    std::int64_t measuredRuleCount = 0;        // measured, partial or notPresent
    std::vector<std::string> skippedForAccess; // accessDenied or skippedForAccess, in result order
    std::int64_t partialRuleCount = 0;
    std::int64_t classifiedBytes = 0;      // allocated bytes that recipes explained
    std::optional<std::int64_t> usedBytes; // the volume's used bytes, when known

    // full with fullDiskAccess, nothing skipped for access and no partial
    // recipe; otherwise extended with more than one tier; otherwise limited.
    Level level() const;

    // classifiedBytes / usedBytes capped at 1; absent when usedBytes is absent
    // or not above 0.
    std::optional<double> classifiedFraction() const;

    bool operator==(const ScanCoverage&) const = default;
};

template <> struct EnumRawValues<ScanCoverage::Level> {
    static constexpr std::array<std::string_view, 3> values{"limited", "extended", "full"};
};

// "Limited coverage", "Extended coverage", "Full coverage".
std::string title(ScanCoverage::Level level);

// All keys required but "usedBytes", which is omitted when absent. The tiers
// are written in declaration order and read in any order.
template <> struct JsonCodec<ScanCoverage> {
    static Json encode(const ScanCoverage& value);
    static ScanCoverage decode(const JsonDecoder& decoder);
};

} // namespace korvane
