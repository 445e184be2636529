#pragma once

// One finding of the recipe checks: the recipe concerned ("ruleset" for the
// set as a whole), a severity and a message for developers (English).

#include "support/EnumText.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

struct RuleIssue {
    // A recipe with any error is set aside by the recipe store; warnings only
    // stay on record.
    enum class Severity { error, warning };

    inline static constexpr std::string_view rulesetID = "ruleset";

    std::string ruleID;
    Severity severity = Severity::error;
    std::string message;

    // "[error] xcode.cache: Version must be 1 or greater."
    std::string description() const;

    bool operator==(const RuleIssue&) const = default;
};

template <> struct EnumRawValues<RuleIssue::Severity> {
    static constexpr std::array<std::string_view, 2> values{"error", "warning"};
};

} // namespace korvane

template <> struct std::hash<korvane::RuleIssue> {
    std::size_t operator()(const korvane::RuleIssue& value) const noexcept;
};
