#pragma once

// What the page of one finding says: the buttons of its header, the facts
// strip, the decision summary, the technical facts of its explanation, the
// rows, footer and dry run of its removal and the rows of its prevention.
// Pure functions of the finding, its planned action and the settings they
// name; no Qt, no model.

#include "cleanup/CleanupAction.h"
#include "cleanup/PlanItem.h"
#include "cleanup/StorageFinding.h"
#include "paths/PathContext.h"
#include "recipes/Prevention.h"
#include "support/Date.h"
#include "system/SystemSettingsLink.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::FindingPresentation {

inline constexpr std::string_view appleIntelligenceRecipeID = "apple-intelligence.caches";
inline constexpr std::string_view recoveryGuideID = "apple-intelligence-recovery";

// --- header buttons ---
enum class PrimaryActions {
    openAppleIntelligence, // "Open Apple Intelligence"
    nothing,
    guideOff,      // the note that the guide is switched off in Settings
    openGuide,     // "Review Removal Steps"
    chooseBackups, // "Choose Backups in Clean Up" alone
    chooseBackupsAndReview,
    toggleAndReview, // "Add to Clean Up"/"In Clean Up", then "Review Removal…"
};
PrimaryActions primaryActions(const StorageFinding& finding, const std::optional<PlanItem>& item,
                              bool showsRecoveryGuide);
std::string toggleTitle(bool selected);
std::string toggleHelp(bool selected);
std::string guideOffNote();
// The owner's name and the category's title: "Firefox  ·  Browser Caches".
std::string headerSubtitle(const StorageFinding& finding);

// --- facts strip ---
struct Facts {
    std::string spaceUsed;
    bool spaceIsMeasured = true; // false: "Needs access" or "—", shown muted
    std::string ifRemoved;
    std::string lastActivity;
    bool operator==(const Facts&) const = default;
};
// `relative` gives the relative text of a date ("3 hours ago").
Facts facts(const StorageFinding& finding, const std::optional<CleanupAction>& planned,
            const std::function<std::string(Date)>& relative);

// --- decision summary ---
struct Answer {
    std::string question;
    std::string answer;
    bool operator==(const Answer&) const = default;
};
// The five questions and their answers, in order. `item` is the finding's
// item in the plan, `selected` whether it is in Clean Up's selection: the
// recommendation names only what the page offers (adding a planned item not
// yet chosen, reviewing one already chosen, nothing to do for one the plan
// leaves out for its size).
std::vector<Answer> decisionSummary(const StorageFinding& finding,
                                    const std::optional<PlanItem>& item, bool selected);

// --- explanation ---
struct Fact {
    std::string label;
    std::string value;
    std::optional<std::string> info;
    bool operator==(const Fact&) const = default;
};
enum class OwnerTag { none, inferred, identified };
OwnerTag ownerTag(const StorageFinding& finding);
// The technical rows after the owner: first appeared, last grew, the 7-day
// change, size on disk, shared with copies, unreadable items and the recipe.
std::vector<Fact> technicalFacts(const StorageFinding& finding, const std::string& rulesetVersion);

// --- removal ---
// The finding's planned action, else one the planner builds for it now (the
// plan's own limits), else none.
std::optional<CleanupAction> resolvedAction(const StorageFinding& finding,
                                            const std::optional<PlanItem>& item,
                                            const PathContext& context, Date now);
// "Stops working" to "Administrator access"; the estimate row (when there is
// one) carries the "About" text, its confidence is shown beside it.
std::vector<Fact> removeFacts(const StorageFinding& finding,
                              const std::optional<CleanupAction>& resolved,
                              bool showsRecoveryGuide);
std::optional<std::string> removeFooter(const StorageFinding& finding, bool hasPlanItem,
                                        bool hasResolvedAction);

inline constexpr std::size_t dryRunLineLimit = 200;
struct DryRunLine {
    std::string id;
    std::string name;
    std::int64_t bytes = 0;
    bool operator==(const DryRunLine&) const = default;
};
struct DryRun {
    std::string label;             // counts every target
    std::vector<DryRunLine> lines; // at most dryRunLineLimit
    bool operator==(const DryRun&) const = default;
};
// None for a guided action or one without targets.
std::optional<DryRun> dryRun(const CleanupAction& action, const PathContext& context);

// --- prevention ---
// The settings pane a recipe's link may open: only an address of the fixed
// table of settings links; anything else (another scheme, a file address)
// opens nothing and shows no button.
std::optional<SystemSettingsLink> openableSettingsLink(const SettingsLink& link);
std::string returnsAfterUpdatesValue(bool returns);

} // namespace korvane::app::FindingPresentation
