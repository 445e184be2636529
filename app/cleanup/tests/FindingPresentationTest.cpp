#include "cleanup/FindingPresentation.h"

#include "PlanFixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace korvane::app::cleanup_test {
namespace {

namespace FP = FindingPresentation;

// The texts are checked as this platform shows them: every test executable
// starts with the Linux wording installed.
using PA = FP::PrimaryActions;

TEST(FindingPresentationTest, primaryActionsFollowTheFirstMatchingRule)
{
    struct Case {
        const char* name;
        std::function<void(PlanItem&)> change;
        bool planned;
        bool guideSetting;
        PA expected;
    };
    const auto guided = [](std::optional<std::string> guide) {
        return [guide](PlanItem& i) {
            i.finding.rule.cleanup.mechanism = CleanupMechanism::guided;
            i.finding.rule.cleanup.guide = guide;
        };
    };
    const std::vector<Case> cases = {
        {"trash, planned", [](PlanItem&) {}, true, false, PA::toggleAndReview},
        {"trash, not planned", [](PlanItem&) {}, false, false, PA::nothing},
        {"trash, no automatic clean-up",
         [](PlanItem& i) { i.finding.safety.automaticCleanupAllowed = false; }, true, false,
         PA::nothing},
        {"Apple Intelligence caches, whatever else",
         [](PlanItem& i) { i.finding.rule.id = "apple-intelligence.caches"; }, true, false,
         PA::openAppleIntelligence},
        {"no mechanism",
         [](PlanItem& i) { i.finding.rule.cleanup.mechanism = CleanupMechanism::none; }, true,
         false, PA::nothing},
        {"guided without a guide", guided(std::nullopt), false, false, PA::nothing},
        {"recovery guide off", guided("apple-intelligence-recovery"), false, false, PA::guideOff},
        {"recovery guide on", guided("apple-intelligence-recovery"), false, true, PA::openGuide},
        {"another guide", guided("xcode"), false, false, PA::openGuide},
        {"choose items, none chosen",
         [](PlanItem& i) {
             i.action.rule.cleanup.choosesItems = true;
             i.action.targets.clear();
         },
         true, false, PA::chooseBackups},
        {"choose items, some chosen",
         [](PlanItem& i) { i.action.rule.cleanup.choosesItems = true; }, true, false,
         PA::chooseBackupsAndReview},
    };
    for (const Case& c : cases) {
        PlanItem item = readyItem("x");
        c.change(item);
        EXPECT_EQ(FP::primaryActions(item.finding, c.planned ? std::optional(item) : std::nullopt,
                                     c.guideSetting),
                  c.expected)
            << c.name;
    }
    EXPECT_EQ(FP::toggleTitle(true), "In Clean Up");
    EXPECT_EQ(FP::toggleTitle(false), "Add to Clean Up");
    EXPECT_EQ(FP::toggleHelp(true), "Remove from your cleanup");
}

TEST(FindingPresentationTest, factsComeFromThePlannedActionElseTheFinding)
{
    PlanItem item = readyItem("x");
    item.finding.measurement.allocatedBytes = 2'000'000'000;
    item.action.estimatedBytes = 1'500'000'000;
    const auto relative = [](Date) { return std::string("just now"); };
    auto facts = FP::facts(item.finding, item.action, relative);
    EXPECT_EQ(facts.spaceUsed, "About 1.5 GB");
    EXPECT_EQ(facts.ifRemoved, "Moves to Trash");
    EXPECT_EQ(facts.lastActivity, "Unknown");
    facts = FP::facts(item.finding, std::nullopt, relative);
    EXPECT_EQ(facts.spaceUsed, "2 GB");
    EXPECT_EQ(facts.ifRemoved, "Not reversible");

    // Protected wins over reversible without a plan; a plan wins over protected.
    item.finding.safety.level = SafetyLevel::protected_;
    item.finding.safety.reversible = true;
    EXPECT_EQ(FP::facts(item.finding, std::nullopt, relative).ifRemoved, "Can't be removed");
    EXPECT_EQ(FP::facts(item.finding, item.action, relative).ifRemoved, "Moves to Trash");
    item.finding.safety.level = SafetyLevel::safe;
    EXPECT_EQ(FP::facts(item.finding, std::nullopt, relative).ifRemoved, "Reversible");

    struct StatusCase {
        MeasurementStatus status;
        std::string space;
        bool measured;
    };
    for (const StatusCase& c : {StatusCase{MeasurementStatus::partial, "About 1.5 GB", true},
                                StatusCase{MeasurementStatus::accessDenied, "Needs access", false},
                                StatusCase{MeasurementStatus::skippedForAccess, "\u2014", false}}) {
        item.finding.status = c.status;
        facts = FP::facts(item.finding, item.action, relative);
        EXPECT_EQ(facts.spaceUsed, c.space);
        EXPECT_EQ(facts.spaceIsMeasured, c.measured);
    }
    item.finding.measurement.newestModification = Date{1000};
    EXPECT_EQ(FP::facts(item.finding, std::nullopt, relative).lastActivity, "Just now");
}

TEST(FindingPresentationTest, decisionSummaryAnswers)
{
    PlanItem item = readyItem("x");
    item.finding.rule.summary = "Firefox's web cache.";
    auto answers = FP::decisionSummary(item.finding, item, false);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[0].answer, "Firefox's web cache.");
    EXPECT_EQ(answers[1].answer, "Yes. Korvane can move the reviewed files to Trash.");
    EXPECT_EQ(answers[2].answer, "Nothing identified.");
    EXPECT_EQ(answers[3].answer, "It is not expected to return automatically.");
    EXPECT_EQ(answers[4].answer,
              "Add it to Clean Up, then review every affected item before confirming.");

    // The recipe's flag is consulted even when the planned action says no.
    item.finding.rule.prevention.returnsAfterUpdate = true;
    EXPECT_EQ(FP::decisionSummary(item.finding, item, false)[3].answer,
              "Yes. An app or the system may recreate or download it again.");
    // Recovery beats guided.
    item.finding.rule.cleanup.mechanism = CleanupMechanism::guided;
    item.finding.safety.requiresRecovery = true;
    EXPECT_EQ(FP::decisionSummary(item.finding, item, false)[4].answer,
              "Use the removal guide only if you need the space; this requires a recovery system.");
    item.finding.safety.requiresRecovery = false;
    item.finding.safety.automaticCleanupAllowed = false;
    item.finding.rule.cleanup.mechanism = CleanupMechanism::simctlRuntimeDelete;
    answers = FP::decisionSummary(item.finding, item, false);
    EXPECT_EQ(answers[1].answer,
              "Yes, using Xcode's own removal tool after explicit confirmation.");
    item.finding.safety.level = SafetyLevel::protected_;
    EXPECT_EQ(FP::decisionSummary(item.finding, item, false)[4].answer,
              "Leave it in place. The system manages this location.");
}

// The recommendation names only what the page offers: adding an item that
// is in the plan and not yet chosen; an item already in Clean Up is to be
// reviewed; one the plan leaves out for its size cannot be added at all.
TEST(FindingPresentationTest, theRecommendationMatchesWhatThePageOffers)
{
    const PlanItem item = readyItem("chrome");
    const std::string add = "Add it to Clean Up, then review every affected item before confirming.";
    struct Case {
        std::string name;
        std::optional<PlanItem> planned;
        bool selected;
        std::int64_t findingBytes;
        std::string expected;
    };
    const Case cases[] = {
        {"planned, not chosen", item, false, 1'000'000'000, add},
        {"already in Clean Up", item, true, 1'000'000'000,
         "It's in Clean Up. Review every affected item before confirming."},
        {"under the plan's minimum", std::nullopt, false, 12'000'000,
         "Clean Up lists items from 50 MB. This one is smaller, so there's nothing to do for "
         "now."},
        {"left out of the plan for another reason", std::nullopt, false, 1'000'000'000,
         "Inspect the details before deciding."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        StorageFinding finding = item.finding;
        finding.status = MeasurementStatus::measured;
        finding.measurement.allocatedBytes = entry.findingBytes;
        EXPECT_EQ(FP::decisionSummary(finding, entry.planned, entry.selected)[4].answer,
                  entry.expected);
        EXPECT_EQ(FP::primaryActions(finding, entry.planned, false) ==
                      FP::PrimaryActions::toggleAndReview,
                  entry.planned.has_value())
            << "only a planned item can be added";
    }
}

TEST(FindingPresentationTest, technicalFactsShowWhatIsKnown)
{
    PlanItem item = readyItem("x");
    StorageFinding& finding = item.finding;
    finding.rule.version = 3;
    finding.measurement.allocatedBytes = 2'000'000'000;
    finding.measurement.logicalBytes = 2'500'000'000;
    auto facts = FP::technicalFacts(finding, "2026.1");
    std::vector<std::string> labels;
    for (const auto& f : facts)
        labels.push_back(f.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"First appeared", "Last grew", "Size on disk",
                                                "Internal recipe"}));
    EXPECT_EQ(facts[0].value, "Before Korvane's history began");
    EXPECT_EQ(facts[1].value, "No growth recorded");
    EXPECT_EQ(facts[3].value, "x v3");
    EXPECT_EQ(facts[3].info, "Ruleset 2026.1.");
    EXPECT_NE(facts[2].info->find("(2.5 GB)"), std::string::npos);

    finding.history.growth7d = 0;
    finding.status = MeasurementStatus::accessDenied;
    finding.measurement.cloneCandidateBytes = 1'000'000;
    finding.measurement.unreadableCount = 4;
    facts = FP::technicalFacts(finding, "1");
    labels.clear();
    for (const auto& f : facts)
        labels.push_back(f.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"First appeared", "Last grew", "Change in 7 days",
                                                "Shared with copies", "Unreadable items",
                                                "Internal recipe"}));
    EXPECT_EQ(facts[3].value, "Up to 1 MB");
    EXPECT_EQ(facts[4].value, "4");

    EXPECT_EQ(FP::ownerTag(finding), FP::OwnerTag::identified); // low confidence
    finding.attributionConfidence = Confidence::high;
    EXPECT_EQ(FP::ownerTag(finding), FP::OwnerTag::none);
    finding.rule.attribution = AttributionKind::inferred;
    EXPECT_EQ(FP::ownerTag(finding), FP::OwnerTag::inferred);
}

TEST(FindingPresentationTest, removeFooterAndRecoveryRows)
{
    PlanItem item = readyItem("x");
    StorageFinding& finding = item.finding;
    struct Case {
        const char* name;
        std::function<void(StorageFinding&)> change;
        bool planned;
        bool resolved;
        std::optional<std::string> footer;
    };
    const std::vector<Case> cases = {
        {"planned and automatic", [](StorageFinding&) {}, true, true, std::nullopt},
        {"not planned, the planner builds one", [](StorageFinding&) {}, false, true,
         "Korvane won't remove this automatically."},
        {"not planned, nothing to build", [](StorageFinding&) {}, false, false,
         "Nothing here meets the recipe's conditions for removal right now, for example because "
         "it was used recently."},
        {"guided", [](StorageFinding& f) { f.rule.cleanup.mechanism = CleanupMechanism::guided; },
         true, true, "Korvane explains each step; you perform it."},
        {"none, protected",
         [](StorageFinding& f) {
             f.rule.cleanup.mechanism = CleanupMechanism::none;
             f.safety.level = SafetyLevel::protected_;
         },
         false, false, "The system manages this. Korvane shows it so you know where space goes."},
        {"none, review",
         [](StorageFinding& f) {
             f.rule.cleanup.mechanism = CleanupMechanism::none;
             f.safety.level = SafetyLevel::review;
         },
         false, false, "Korvane has no supported way to remove this."},
    };
    for (const Case& c : cases) {
        StorageFinding changed = finding;
        c.change(changed);
        EXPECT_EQ(FP::removeFooter(changed, c.planned, c.resolved), c.footer) << c.name;
    }
    finding.rule.id = "apple-intelligence.caches";
    EXPECT_TRUE(FP::removeFooter(finding, true, true)
                    ->starts_with("Remove these from the Local AI Models"));

    const auto valueOf = [](const std::vector<FP::Fact>& facts, const std::string& label) {
        for (const auto& f : facts)
            if (f.label == label)
                return std::optional(f.value);
        return std::optional<std::string>();
    };
    finding.safety.requiresRecovery = true;
    finding.rule.cleanup.guide = "apple-intelligence-recovery";
    EXPECT_EQ(valueOf(FP::removeFacts(finding, std::nullopt, false), "Needs a recovery system"),
              "Yes");
    EXPECT_EQ(valueOf(FP::removeFacts(finding, std::nullopt, true), "Needs a recovery system"),
              "Yes \u2014 see the guide");
    // No estimate without an action, nor for an unmeasured finding.
    EXPECT_EQ(valueOf(FP::removeFacts(finding, std::nullopt, true), "Estimate"), std::nullopt);
    EXPECT_EQ(valueOf(FP::removeFacts(finding, item.action, true), "Estimate"), "About 1 GB");
    finding.status = MeasurementStatus::failed;
    EXPECT_EQ(valueOf(FP::removeFacts(finding, item.action, true), "Estimate"), std::nullopt);
    // Risk: the first reason, else the level's label with its explanation as info.
    const auto facts = FP::removeFacts(finding, std::nullopt, true);
    EXPECT_EQ(valueOf(facts, "Risk"), "Safe");
    finding.safety.reasons = {"Rebuilt on the next start."};
    EXPECT_EQ(valueOf(FP::removeFacts(finding, std::nullopt, true), "Risk"),
              "Rebuilt on the next start.");
    EXPECT_EQ(valueOf(facts, "Re-download"), "Not needed");
    finding.rule.redownload.required = true;
    EXPECT_EQ(valueOf(FP::removeFacts(finding, std::nullopt, true), "Re-download"),
              "May be needed");
    finding.rule.redownload.note = "Comes back from the store.";
    EXPECT_EQ(valueOf(FP::removeFacts(finding, std::nullopt, true), "Re-download"),
              "Comes back from the store.");
}

TEST(FindingPresentationTest, theDryRunListsAtMost200TargetsButCountsAll)
{
    PathContext context;
    context.home = "/home/u";
    PlanItem item = readyItem("x");
    item.action.targets.clear();
    for (int i = 0; i < 250; ++i)
        item.action.targets.push_back(target("/home/u/.cache/x/f" + std::to_string(i), 10));
    item.action.targets.push_back(target("/var/tmp/outside", 10));
    auto run = FP::dryRun(item.action, context);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->label, "Dry run: 251 items would be affected");
    ASSERT_EQ(run->lines.size(), 200u);
    EXPECT_EQ(run->lines[0].name, "~/.cache/x/f0");
    EXPECT_EQ(run->lines[199].name, "~/.cache/x/f199");

    // Paths outside the home stay as they are; a tool's items go by label.
    item.action.targets = {target("/var/tmp/outside", 10)};
    EXPECT_EQ(FP::dryRun(item.action, context)->lines[0].name, "/var/tmp/outside");
    item.action.mechanism = CleanupMechanism::simctlRuntimeDelete;
    item.action.targets[0].label = "iOS 17.2";
    EXPECT_EQ(FP::dryRun(item.action, context)->lines[0].name, "iOS 17.2");
    // Guided actions and actions without targets have no dry run.
    item.action.mechanism = CleanupMechanism::guided;
    EXPECT_EQ(FP::dryRun(item.action, context), std::nullopt);
    item.action.mechanism = CleanupMechanism::trash;
    item.action.targets.clear();
    EXPECT_EQ(FP::dryRun(item.action, context), std::nullopt);
}

TEST(FindingPresentationTest, onlyAddressesOfTheFixedSettingsTableAreOpened)
{
    // A recipe set is outside input: its address must not choose what opens.
    const std::string known(address(SystemSettingsLink::notifications));
    EXPECT_EQ(FP::openableSettingsLink({"Notifications", known}),
              SystemSettingsLink::notifications);
    for (const char* hostile :
         {"file:///etc/passwd", "file:///usr/bin/xterm", "https://example.com/",
          "x-apple.systempreferences:com.apple.preference.notifications;rm -rf ~",
          "javascript:alert(1)", "", "x-apple.systempreferences:"})
        EXPECT_EQ(FP::openableSettingsLink({"Pane", std::string(hostile)}), std::nullopt)
            << hostile;
    EXPECT_EQ(FP::openableSettingsLink({"Pane", std::nullopt}), std::nullopt);
    EXPECT_EQ(FP::returnsAfterUpdatesValue(true), "It may");
    EXPECT_EQ(FP::returnsAfterUpdatesValue(false), "Not usually");
}

} // namespace
} // namespace korvane::app::cleanup_test
