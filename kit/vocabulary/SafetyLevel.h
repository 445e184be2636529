#pragma once

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// How risky removing a finding is.
enum class SafetyLevel { safe, recoverable, review, protected_, guided, unknown };

template <> struct EnumRawValues<SafetyLevel> {
    static constexpr std::array<std::string_view, 6> values{"safe",      "recoverable", "review",
                                                            "protected", "guided",      "unknown"};
};

// "Safe", "Recoverable", "Check First", "Protected", "Guided", "Unknown".
std::string title(SafetyLevel level);
// One sentence that says what the level means.
std::string definition(SafetyLevel level);
// Position when sorting from the safest to the least known: safe 0, recoverable 1,
// review 2, guided 3, protected 4, unknown 5. Unlike declaration order, guided
// ranks before protected.
int sortRank(SafetyLevel level);
// Whether the level allows a clean-up that runs without a manual procedure: true
// for safe, recoverable and review, false for protected, guided and unknown.
bool permitsAutomaticAction(SafetyLevel level);

} // namespace korvane
