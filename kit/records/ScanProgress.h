#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

// How far a running scan is.
struct ScanProgress {
    double fractionCompleted = 0; // 0 to 1
    std::int64_t completedRules = 0;
    std::int64_t totalRules = 0;
    std::string currentLabel; // the localised text of the current step
    std::int64_t bytesMeasured = 0;

    // fractionCompleted compares by value, so 0 and -0 are equal.
    bool operator==(const ScanProgress&) const = default;
};

} // namespace korvane

// Consistent with ==: 0 and -0 hash alike.
template <> struct std::hash<korvane::ScanProgress> {
    std::size_t operator()(const korvane::ScanProgress& value) const noexcept;
};
