#include "settings/BudgetEditorPresentation.h"

#include "testing/HistoryBuilders.h"
#include "text/ByteFormat.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane::app::budget_editor_presentation_test {
namespace {

using namespace BudgetEditorPresentation;
using testing::GB;

ClassificationRule recipe(std::string id, std::string title, bool monitorable = true,
                          ProbeKind probe = ProbeKind::directorySize)
{
    ClassificationRule rule =
        testing::rule(std::move(id), StorageCategory::developer, {"~/Library/Developer"}, probe);
    rule.title = std::move(title);
    rule.prevention.monitorable = monitorable;
    return rule;
}

StorageFinding finding(const ClassificationRule& rule, std::int64_t bytes)
{
    StorageFinding f;
    f.id = rule.id;
    f.rule = rule;
    f.measurement.allocatedBytes = bytes;
    return f;
}

BudgetRule stored(BudgetRule::Kind kind, BudgetRule::Target target)
{
    BudgetRule rule;
    rule.id = Uuid::random();
    rule.name = "Build caches";
    rule.target = std::move(target);
    rule.kind = kind;
    rule.notify = false;
    rule.isEnabled = false;
    rule.snoozedUntil = testing::at(testing::start + testing::day);
    rule.createdAt = testing::at(testing::start);
    return rule;
}

TEST(BudgetEditorPresentationTest, kindChoicesRoundTripTheirRawValues)
{
    for (KindChoice kind : kindChoices)
        EXPECT_EQ(kindChoice(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(KindChoice::returns), "Returns after cleanup");
    EXPECT_EQ(kindChoice("size limit"), std::nullopt);
}

TEST(BudgetEditorPresentationTest, gigabytesConvertHalfAwayAndRefuseWhatCannotBeStored)
{
    struct Case {
        double gigabytes;
        std::optional<std::int64_t> bytes;
    };
    for (const Case& c : {Case{5.0, 5 * GB}, Case{0.5, 500'000'000}, Case{2.5, 2'500'000'000},
                          Case{0.0000000005, 1}, Case{0, 0}, Case{-1, std::nullopt},
                          Case{NAN, std::nullopt}, Case{INFINITY, std::nullopt},
                          Case{9.3e9, std::nullopt}, Case{9.2e9, 9'200'000'000'000'000'000}})
        EXPECT_EQ(bytesFromGigabytes(c.gigabytes), c.bytes) << c.gigabytes;
}

TEST(BudgetEditorPresentationTest, aSizeAlertRoundTripsThroughTheEditor)
{
    const BudgetRule original =
        stored(BudgetRule::Kind::sizeAbove(2'500'000'000), BudgetRule::Target::rule("xcode"));
    const State state = load(original);
    EXPECT_EQ(state.kind, KindChoice::size);
    EXPECT_DOUBLE_EQ(state.limitGB, 2.5);
    EXPECT_EQ(state.ruleID, "xcode");
    EXPECT_EQ(state.name, "Build caches");
    EXPECT_FALSE(state.notify);
    const RuleStore rules(Ruleset{});
    // Saving unchanged stores the same alert: its id, switch, snooze and
    // creation date carried over.
    EXPECT_EQ(save(state, original, rules), original);
}

TEST(BudgetEditorPresentationTest, loadsUntouchedAndReturnsAndLeavesOwnerTargetsUnchosen)
{
    const State untouched = load(stored(BudgetRule::Kind::untouchedFiles(90, 5 * GB),
                                        BudgetRule::Target::rule("downloads")));
    EXPECT_EQ(untouched.kind, KindChoice::untouched);
    EXPECT_EQ(untouched.days, 90);
    EXPECT_DOUBLE_EQ(untouched.limitGB, 5);
    const State returns = load(
        stored(BudgetRule::Kind::returnsAfterCleanup(), BudgetRule::Target::owner("com.example")));
    EXPECT_EQ(returns.kind, KindChoice::returns);
    EXPECT_DOUBLE_EQ(returns.limitGB, 5.0);
    EXPECT_EQ(returns.days, 90);
    EXPECT_EQ(returns.ruleID, "") << "an owner target chooses no recipe";
    EXPECT_FALSE(canSave(returns));
}

TEST(BudgetEditorPresentationTest, savingBuildsTheKindAndFallsBackForTheName)
{
    Ruleset set;
    set.rules = {recipe("xcode", "Xcode build data")};
    const RuleStore rules(set);
    ASSERT_NE(rules.rule("xcode"), nullptr);
    const BudgetRule draft = stored(BudgetRule::Kind::sizeAbove(GB),
                                    BudgetRule::Target::category(StorageCategory::developer));
    State state;
    state.ruleID = "xcode";
    state.kind = KindChoice::untouched;
    state.limitGB = 1.5;
    state.days = 120;
    BudgetRule saved = save(state, draft, rules);
    EXPECT_EQ(saved.name, "Xcode build data") << "an empty name takes the recipe's title";
    EXPECT_EQ(saved.target, BudgetRule::Target::rule("xcode"));
    EXPECT_EQ(saved.kind, BudgetRule::Kind::untouchedFiles(120, 1'500'000'000));
    state.kind = KindChoice::returns;
    state.name = "  Spaces kept  ";
    saved = save(state, draft, rules);
    EXPECT_EQ(saved.kind, BudgetRule::Kind::returnsAfterCleanup());
    EXPECT_EQ(saved.name, "  Spaces kept  ");
    state.name.clear();
    state.ruleID = "gone.recipe";
    EXPECT_EQ(save(state, draft, rules).name, "Storage Alert");
}

TEST(BudgetEditorPresentationTest, saveNeedsARecipeAndAStorableLimit)
{
    State state;
    EXPECT_FALSE(canSave(state));
    state.ruleID = "xcode";
    EXPECT_TRUE(canSave(state));
    state.limitGB = -3;
    EXPECT_FALSE(canSave(state));
    state.kind = KindChoice::returns; // has no limit to store
    EXPECT_TRUE(canSave(state));
    state.kind = KindChoice::size;
    state.limitGB = 5000; // beyond the stepper, kept as typed
    EXPECT_TRUE(canSave(state));
}

TEST(BudgetEditorPresentationTest, watchListsWatchableRecipesLargestFirstThenByTitle)
{
    const auto xcode = recipe("xcode", "Xcode");
    const auto docker = recipe("docker", "Docker");
    const auto brew = recipe("brew", "Homebrew");
    const auto apt = recipe("apt", "Apt");
    const auto bare = recipe("bare", "Bare");
    const auto hidden = recipe("hidden", "Hidden", false);
    const auto purgeable = recipe("purge", "Purgeable", true, ProbeKind::purgeable);
    const auto rest = recipe("rest", "Rest", true, ProbeKind::unclassifiedRemainder);
    const std::vector<StorageFinding> findings{finding(xcode, 2 * GB), finding(docker, 3 * GB),
                                               finding(xcode, 2 * GB), finding(brew, 4 * GB),
                                               finding(apt, 0),        finding(hidden, 9 * GB)};
    const auto options =
        watchOptions({bare, xcode, docker, brew, apt, hidden, purgeable, rest}, findings);
    std::vector<std::string> ids, labels;
    for (const auto& o : options) {
        ids.push_back(o.ruleID);
        labels.push_back(o.label);
    }
    // Xcode totals 4 GB like Homebrew: the titles decide. Apt (0 bytes) and
    // Bare (no finding) come after, by title, without a size.
    EXPECT_EQ(ids, (std::vector<std::string>{"brew", "xcode", "docker", "apt", "bare"}));
    EXPECT_EQ(labels[0], "Homebrew (" + ByteFormat::string(4 * GB) + ")");
    EXPECT_EQ(labels[1], "Xcode (" + ByteFormat::string(2 * GB) + ")")
        << "the first finding's size";
    EXPECT_EQ(labels[3], "Apt");
    EXPECT_EQ(labels[4], "Bare");
}

TEST(BudgetEditorPresentationTest, choosingARecipeNamesOnlyANewAlert)
{
    Ruleset set;
    set.rules = {recipe("xcode", "Xcode build data")};
    const RuleStore rules(set);
    EXPECT_EQ(nameAfterChoosing("xcode", true, rules), "Xcode build data");
    EXPECT_EQ(nameAfterChoosing("xcode", false, rules), std::nullopt);
    EXPECT_EQ(nameAfterChoosing("gone", true, rules), std::nullopt);
}

TEST(BudgetEditorPresentationTest, whatShowsUnderTheNotificationSwitch)
{
    struct Case {
        bool notify;
        PermissionStatus status;
        bool isNew;
        NotifyNote note;
    };
    for (const Case& c :
         {Case{false, PermissionStatus::notRequested, true, NotifyNote::none},
          Case{false, PermissionStatus::denied, false, NotifyNote::none},
          Case{true, PermissionStatus::notRequested, true, NotifyNote::firstTimeText},
          Case{true, PermissionStatus::notRequested, false, NotifyNote::firstTimeText},
          Case{true, PermissionStatus::denied, false, NotifyNote::deliveryNote},
          Case{true, PermissionStatus::granted, false, NotifyNote::deliveryNote},
          Case{true, PermissionStatus::denied, true, NotifyNote::none}})
        EXPECT_EQ(notifyNote(c.notify, c.status, c.isNew), c.note)
            << c.notify << int(c.status) << c.isNew;
}

} // namespace
} // namespace korvane::app::budget_editor_presentation_test
