#pragma once

// How a recipe's data may be removed.

#include "support/Json.h"
#include "vocabulary/CleanupMechanism.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct CleanupSpec {
    CleanupMechanism mechanism = CleanupMechanism::none;
    std::optional<std::string> guide; // the printable guide of a guided clean-up
    bool requiresAdmin = false;
    bool requiresRecovery = false;
    // When missing from JSON: true exactly when the mechanism is trash.
    bool reversible = false;
    std::optional<std::int64_t> minimumAgeDays;
    std::optional<double> minimumItemMB;   // decimal megabytes
    std::vector<std::string> excludeNames; // name patterns ("*" and "?")
    bool choosesItems = false;

    bool movesToTrash() const { return mechanism == CleanupMechanism::trash; }
    // The two mechanisms that delete without the Trash.
    bool isPermanent() const { return isAppleTool(mechanism); }
    // minimumItemMB × 1,000,000, truncated toward zero; absent when it is.
    std::optional<std::int64_t> minimumItemBytes() const;

    bool operator==(const CleanupSpec&) const = default;
};

template <> struct JsonCodec<CleanupSpec> {
    static Json encode(const CleanupSpec& value);
    static CleanupSpec decode(const JsonDecoder& decoder);
};

} // namespace korvane

template <> struct std::hash<korvane::CleanupSpec> {
    std::size_t operator()(const korvane::CleanupSpec& value) const noexcept;
};
