/*
 * Checks how the selection in a clean-up plan is carried over when a new plan arrives. Each test
 * calls reconciled on a state with a plan and inspects the new state it returns, and some feed
 * that state into the next call to follow several refreshes. The state ties together the selected
 * ids, the ids already known, the items waiting for an application to quit and the chosen targets.
 * What a user decided has to outlive the refresh, while items that are new may be selected
 * automatically.
 */
#include "model/PlanSelectionState.h"

#include <gtest/gtest.h>

namespace korvane::app::plan_selection_state_test {
namespace {

using Selection = std::set<std::string>;

FindingItem target(const std::string& url)
{
    FindingItem value;
    value.url = url;
    return value;
}

// An item that is eligible and selected by default unless a case changes it.
PlanItem item(const std::string& name)
{
    PlanItem value;
    // The state refers to items by this prefixed id; the finding keeps the bare name.
    value.action.id = "action:" + name;
    value.action.mechanism = CleanupMechanism::trash;
    value.finding.id = name;
    value.finding.category = StorageCategory::applicationCaches;
    value.finding.safety.level = SafetyLevel::safe;
    value.finding.safety.inUse = InUseStatus::notDetected();
    value.kind = PlanItem::Kind::automatic;
    value.isRecommended = true;
    value.isSelectedByDefault = true;
    return value;
}

// Differs from item in two ways that go together: the application is in use, and the item is
// therefore not selected by default.
PlanItem runningItem(const std::string& name)
{
    PlanItem value = item(name);
    value.isSelectedByDefault = false;
    value.finding.safety.inUse = InUseStatus::running({"Editor"});
    return value;
}

PlanItem choosingItem(const std::string& name, std::vector<std::string> offered)
{
    PlanItem value = item(name);
    // The flag is set on the finding's rule, and the urls go into offeredTargets, the list that
    // stored choices are compared with.
    value.finding.rule.cleanup.choosesItems = true;
    for (const std::string& url : offered) {
        value.action.offeredTargets.push_back(target(url));
    }
    return value;
}

CleanupPlan plan(std::vector<PlanItem> items)
{
    CleanupPlan value = CleanupPlan::empty();
    value.items = std::move(items);
    return value;
}

TEST(PlanSelectionStateTest, onlyEligibleItemsAreEverSelectedWithoutTheUser)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. It takes a
        // reference so that it can alter the candidate in place.
        void (*change)(PlanItem&);
        bool eligible;
    };
    // Every row changes at most one property of an otherwise eligible item, so a failure points to
    // a single condition. For the orphan row an assessment with default contents is enough to
    // exclude the item.
    const Case cases[] = {
        {"plain", [](PlanItem&) {}, true},
        {"recoverable", [](PlanItem& i) { i.finding.safety.level = SafetyLevel::recoverable; },
         true},
        {"guided", [](PlanItem& i) { i.kind = PlanItem::Kind::guided; }, false},
        {"notRecommended", [](PlanItem& i) { i.isRecommended = false; }, false},
        {"permanent",
         [](PlanItem& i) { i.action.mechanism = CleanupMechanism::simctlRuntimeDelete; }, false},
        {"orphan", [](PlanItem& i) { i.finding.orphan = OrphanAssessment{}; }, false},
        {"review", [](PlanItem& i) { i.finding.safety.level = SafetyLevel::review; }, false},
        {"developer", [](PlanItem& i) { i.finding.category = StorageCategory::developer; }, false},
        {"containers", [](PlanItem& i) { i.finding.category = StorageCategory::containersAndVMs; },
         false},
        {"packages", [](PlanItem& i) { i.finding.category = StorageCategory::packageCaches; },
         false},
    };
    for (const Case& c : cases) {
        PlanItem candidate = item(c.name);
        c.change(candidate);
        // Starting from an empty state means that no earlier choice can explain what ends up
        // selected.
        const PlanSelectionState next = PlanSelectionState{}.reconciled(plan({candidate}));
        EXPECT_EQ(next.planSelection.contains(candidate.id()), c.eligible) << c.name;
        // An item that isn't eligible is not noted as known either.
        EXPECT_EQ(next.knownPlanItems.contains(candidate.id()), c.eligible) << c.name;
    }
}

TEST(PlanSelectionStateTest, theUsersChoiceSurvivesAndNewOpportunitiesAreSelected)
{
    PlanItem notDefault = item("quiet");
    notDefault.isSelectedByDefault = false;
    const PlanSelectionState first = PlanSelectionState{}.reconciled(plan({item("a"), notDefault}));
    EXPECT_EQ(first.planSelection, (Selection{"action:a"}));

    // The user deselects a and picks quiet; a new item b appears; a dropped
    // item's selection goes.
    PlanSelectionState chosen = first;
    chosen.planSelection = {"action:quiet", "action:gone"};
    // a is known and was deselected, so it stays out. quiet stays selected although it isn't a
    // default, b is new and gets selected, and gone is dropped because the plan no longer has it.
    const PlanSelectionState second = chosen.reconciled(plan({item("a"), notDefault, item("b")}));
    EXPECT_EQ(second.planSelection, (Selection{"action:quiet", "action:b"}));
    // a remains known while deselected; this is what tells a user's refusal from an item never
    // seen before.
    EXPECT_EQ(second.knownPlanItems, (Selection{"action:a", "action:quiet", "action:b"}));
}

TEST(PlanSelectionStateTest, anItemWaitingForItsApplicationIsSelectedOnceItQuits)
{
    const PlanSelectionState whileRunning =
        PlanSelectionState{}.reconciled(plan({runningItem("x")}));
    EXPECT_TRUE(whileRunning.planSelection.empty());
    // The id is remembered here, so that a later refresh can tell that the item was held back by
    // its application and not by the user.
    EXPECT_EQ(whileRunning.itemsWaitingForQuit, (Selection{"action:x"}));

    const PlanSelectionState stillRunning = whileRunning.reconciled(plan({runningItem("x")}));
    EXPECT_TRUE(stillRunning.planSelection.empty());

    // Now the item is free and a default again. As its id was waiting, it is selected and stops
    // waiting.
    const PlanSelectionState afterQuit = stillRunning.reconciled(plan({item("x")}));
    EXPECT_EQ(afterQuit.planSelection, (Selection{"action:x"}));
    EXPECT_TRUE(afterQuit.itemsWaitingForQuit.empty());

    // Once it has left the plan it no longer waits.
    const PlanSelectionState left = whileRunning.reconciled(plan({}));
    EXPECT_TRUE(left.itemsWaitingForQuit.empty());
}

TEST(PlanSelectionStateTest, targetChoicesKeepWhatIsStillOfferedAndDeselectWhenNothingIs)
{
    PlanSelectionState state;
    // All three are known and selected beforehand, so a deselection below can only come from the
    // target choices.
    state.knownPlanItems = {"action:c", "action:d", "action:e"};
    state.planSelection = {"action:c", "action:d", "action:e"};
    state.planTargetChoices = {
        {"action:c", {"/c/1", "/c/2"}}, {"action:d", {"/d/1"}}, {"action:e", {}}};
    // For c, {1, 2} against the offered {2, 3} leaves {2}, and the new /c/3 is not added. For d,
    // {1} against {9} leaves nothing, so the item is deselected. f has no stored choice.
    const PlanSelectionState next =
        state.reconciled(plan({choosingItem("c", {"/c/2", "/c/3"}), choosingItem("d", {"/d/9"}),
                               choosingItem("e", {"/e/1"}), choosingItem("f", {"/f/1"})}));
    EXPECT_EQ(next.planTargetChoices.at("action:c"), (Selection{"/c/2"}));
    EXPECT_EQ(next.planTargetChoices.at("action:d"), Selection{});
    EXPECT_FALSE(next.planSelection.contains("action:d"));
    // An empty choice that was already empty does not deselect.
    EXPECT_TRUE(next.planSelection.contains("action:e"));
    // A new item is selected without an entry for its targets, so a missing entry is different
    // from an empty one.
    EXPECT_FALSE(next.planTargetChoices.contains("action:f"));
    EXPECT_TRUE(next.planSelection.contains("action:f"));
}

} // namespace
} // namespace korvane::app::plan_selection_state_test
