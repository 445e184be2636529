#pragma once

#include "cleanup/CleanupAction.h"
#include "cleanup/StorageFinding.h"
#include "support/EnumText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// One offered clean-up of the plan, identified by its action's id.
struct PlanItem {
    enum class Kind { automatic, guided };

    CleanupAction action;
    StorageFinding finding;
    Kind kind = Kind::automatic;
    bool isSelectedByDefault = false;
    bool isRecommended = false;
    double priority = 0;                 // the planner's ranking score
    std::optional<std::int64_t> ageDays; // days since the finding's last activity

    const std::string& id() const { return action.id; }
    bool hasOrphanAssessment() const { return finding.hasOrphanAssessment(); }

    bool operator==(const PlanItem&) const = default;
};

template <> struct EnumRawValues<PlanItem::Kind> {
    static constexpr std::array<std::string_view, 2> values{"automatic", "guided"};
};

// A finding the plan shows without offering anything for it, and why.
struct ExcludedFinding {
    StorageFinding finding;
    std::string reason;

    const std::string& id() const { return finding.id; }

    bool operator==(const ExcludedFinding&) const = default;
};

} // namespace korvane
