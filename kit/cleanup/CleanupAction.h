#pragma once

#include "cleanup/ConsequencePreview.h"
#include "recipes/ClassificationRule.h"
#include "records/FindingItem.h"
#include "records/SafetyAssessment.h"
#include "vocabulary/CleanupMechanism.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What one plan item would do: remove `targets` of a finding by the recipe's
// mechanism. Confirmations, rejections and plan items refer to it by `id`.
struct CleanupAction {
    std::string id; // "action:" followed by the finding's id
    std::string findingID;
    ClassificationRule rule; // its clean-up settings govern the action
    std::string title;       // as on its button
    CleanupMechanism mechanism = CleanupMechanism::none;
    std::vector<FindingItem> targets;        // what the action will act on
    std::vector<FindingItem> offeredTargets; // what it may act on; targets is a part of it
    std::int64_t estimatedBytes = 0;
    SafetyAssessment safety;
    ConsequencePreview consequences;

    // The mechanism removes without the Trash (the two simulator tools); such
    // actions need the permanent removal acknowledged.
    bool isPermanent() const { return isAppleTool(mechanism); }
    bool isGuided() const { return mechanism == CleanupMechanism::guided; }
    // Trash actions whose recipe lets the user choose which items go.
    bool letsUserChooseItems() const
    {
        return mechanism == CleanupMechanism::trash && rule.cleanup.choosesItems;
    }
    const std::optional<std::string>& guide() const { return rule.cleanup.guide; }
    // For the Trash and the simulator tools, whether the safety allows an
    // automatic clean-up; never for guided and none.
    bool canRunAutomatically() const
    {
        return isAutomatic(mechanism) && safety.automaticCleanupAllowed;
    }

    bool operator==(const CleanupAction&) const = default;
};

} // namespace korvane
