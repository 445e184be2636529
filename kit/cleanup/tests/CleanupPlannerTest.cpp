#include "cleanup/CleanupPlanner.h"

#include "CleanupTesting.h"
#include "cleanup/PlanSort.h"
#include "platform/XdgTrash.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::cleanup_planner_test {
namespace {

using testing::day;

const Date now{1'700'000'000};
const std::string caches = "/Users/ann/Library/Caches";

CleanupPlanner planner()
{
    return CleanupPlanner{50'000'000, PathContext{"/Users/ann", std::nullopt, "/"}, 8};
}

StorageFinding sized(std::string id, std::int64_t bytes, SafetyLevel level = SafetyLevel::safe)
{
    ClassificationRule rule = testing::cachesRule(id);
    rule.risk = level;
    StorageFinding finding = testing::finding(rule, {testing::item(caches + "/" + id, bytes)});
    finding.safety.level = level;
    return finding;
}

std::vector<std::string> ids(const std::vector<PlanItem>& items)
{
    std::vector<std::string> result;
    for (const PlanItem& item : items) {
        result.push_back(item.finding.id);
    }
    return result;
}

const PlanItem* itemOf(const CleanupPlan& plan, std::string_view findingID)
{
    const auto found = std::ranges::find_if(
        plan.items, [&](const PlanItem& item) { return item.finding.id == findingID; });
    return found == plan.items.end() ? nullptr : &*found;
}

TEST(CleanupPlannerTest, findingsBecomeItemsExclusionsOrNothing)
{
    StorageFinding denied = sized("denied", 10);
    denied.status = MeasurementStatus::accessDenied;
    StorageFinding nothingEligible = sized("nothing.eligible", 90'000'000);
    nothingEligible.items[0].isEligible = false;
    StorageFinding unmeasuredItem = sized("unmeasured.item", 90'000'000);
    unmeasuredItem.items[0].status = MeasurementStatus::accessDenied;

    const std::vector<StorageFinding> findings{
        sized("small.protected", 10'000, SafetyLevel::protected_),
        sized("large.protected", 60'000'000, SafetyLevel::protected_),
        denied,
        nothingEligible,
        unmeasuredItem,
        sized("too.small", 49'999'999),
        sized("just.enough", 50'000'000),
    };
    const CleanupPlan plan = planner().plan(findings, now);

    EXPECT_EQ(ids(plan.items), std::vector<std::string>{"just.enough"});
    ASSERT_EQ(plan.excluded.size(), 2u);
    EXPECT_EQ(plan.excluded[0].finding.id, "large.protected");
    EXPECT_EQ(plan.excluded[0].reason,
              "Managed by the system and not removable while it is running.");
    EXPECT_EQ(plan.excluded[1].finding.id, "denied");
    EXPECT_EQ(plan.excluded[1].reason,
              "Korvane can see this, but your file permissions don't let it measure it.");
    EXPECT_EQ(plan.generatedAt, now);

    // The action of a finding the plan leaves out for its size still exists.
    const auto small = planner().makeAction(sized("tiny", 10'000), now);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->estimatedBytes, 10'000);
    EXPECT_EQ(small->id, "action:tiny");
    EXPECT_EQ(small->findingID, "tiny");
}

TEST(CleanupPlannerTest, targetsMustMeetTheRecipesMinimumAgeAndSize)
{
    ClassificationRule rule = testing::cachesRule();
    rule.cleanup.minimumAgeDays = 30;
    rule.cleanup.minimumItemMB = 0.5;
    auto aged = [&](std::string name, std::int64_t bytes, std::optional<double> daysAgo,
                    bool asLastUse = false) {
        FindingItem item = testing::item(caches + "/" + name, bytes);
        if (daysAgo) {
            (asLastUse ? item.lastUsed : item.modified) = now.addingSeconds(-*daysAgo * day);
        }
        return item;
    };
    const StorageFinding finding =
        testing::finding(rule, {aged("29.9 days", 1'000'000, 29.9), aged("30 days", 1'000'000, 30),
                                aged("no dates", 1'000'000, std::nullopt),
                                aged("used recently, changed long ago", 1'000'000, 2, true),
                                aged("future", 1'000'000, -3), aged("499,999 bytes", 499'999, 100),
                                aged("500,000 bytes", 500'000, 100)});
    // "used recently": modified 100 days ago, but lastUsed wins.
    StorageFinding withUse = finding;
    withUse.items[3].modified = now.addingSeconds(-100 * day);

    const auto action = planner().makeAction(withUse, now);

    ASSERT_TRUE(action);
    std::vector<std::string> labels;
    for (const FindingItem& target : action->targets) {
        labels.push_back(target.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"30 days", "500,000 bytes"}));
    EXPECT_EQ(action->offeredTargets, action->targets);
    EXPECT_EQ(action->estimatedBytes, 1'500'000);

    ClassificationRule simulators = rule;
    simulators.cleanup.mechanism = CleanupMechanism::simctlRuntimeDelete;
    simulators.cleanup.minimumAgeDays.reset();
    simulators.cleanup.minimumItemMB.reset();
    FindingItem runtime = aged("iOS 17.5", 1'000'000, 100);
    runtime.toolIdentifier = "0C7A2F41-5D3E-4F67-8A9B-1C2D3E4F5A6B";
    runtime.status = MeasurementStatus::notMeasurable; // tool items need no size
    const auto tools =
        planner().makeAction(testing::finding(simulators, {runtime, aged("no id", 5, 100)}), now);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->targets, std::vector<FindingItem>{runtime});
}

TEST(CleanupPlannerTest, aGuidedFindingIsOfferedWithItsWholeSizeEvenWithoutItems)
{
    ClassificationRule rule = testing::cachesRule("guided");
    rule.cleanup.mechanism = CleanupMechanism::guided;
    rule.risk = SafetyLevel::guided;
    StorageFinding finding = testing::finding(rule, {});
    finding.measurement.allocatedBytes = 70'000'000;
    finding.safety.level = SafetyLevel::guided;

    const CleanupPlan plan = planner().plan(std::vector{finding}, now);

    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].kind, PlanItem::Kind::guided);
    EXPECT_TRUE(plan.items[0].action.targets.empty());
    EXPECT_EQ(plan.items[0].action.estimatedBytes, 70'000'000);
    EXPECT_FALSE(plan.items[0].isRecommended);
    EXPECT_EQ(plan.totals(plan.defaultSelection()), (CleanupPlan::Totals{0, 0, 0}));
}

TEST(CleanupPlannerTest, recommendationsAreCappedByPriorityAndSelectionSkipsDataInUse)
{
    std::vector<StorageFinding> findings;
    for (int i = 1; i <= 12; ++i) {
        findings.push_back(sized("f" + std::to_string(i), i * 100'000'000));
    }
    findings[11].safety.inUse = InUseStatus::running({"Xcode"}); // the largest
    StorageFinding orphan = sized("orphan", 2'000'000'000);
    orphan.orphan = OrphanAssessment{};
    findings.push_back(orphan);
    StorageFinding runtime = sized("runtime", 3'000'000'000);
    runtime.rule.cleanup.mechanism = CleanupMechanism::simctlRuntimeDelete;
    runtime.items[0].toolIdentifier = "0C7A2F41-5D3E-4F67-8A9B-1C2D3E4F5A6B";
    findings.push_back(runtime);

    const CleanupPlan plan = planner().plan(findings, now);

    ASSERT_EQ(plan.items.size(), 14u);
    std::vector<std::string> recommended;
    for (const PlanItem& item : plan.items) {
        if (item.isRecommended) {
            recommended.push_back(item.finding.id);
        }
        EXPECT_EQ(item.isSelectedByDefault, item.isRecommended && item.finding.id != "f12")
            << item.finding.id;
    }
    // The eight largest plain findings; f12 is recommended but, being in use,
    // not selected, so it sorts after the selected ones.
    EXPECT_EQ(recommended,
              (std::vector<std::string>{"f11", "f10", "f9", "f8", "f7", "f6", "f5", "f12"}));
    EXPECT_FALSE(itemOf(plan, "orphan")->isRecommended);
    EXPECT_FALSE(itemOf(plan, "runtime")->isRecommended);
}

TEST(CleanupPlannerTest, priorityWeighsSafetyConfidenceAndAge)
{
    StorageFinding review = sized("review", 1'000'000'000, SafetyLevel::review);
    review.safety.confidence = Confidence::medium;
    review.items[0].modified = now.addingSeconds(-730 * day);
    StorageFinding fresh = sized("fresh", 1'000'000'000, SafetyLevel::recoverable);
    fresh.safety.confidence = Confidence::low;
    StorageFinding halfYear = sized("half.year", 1'000'000'000);
    halfYear.items[0].modified = now.addingSeconds(-365.0 / 2 * day - 1);

    const CleanupPlan plan = planner().plan(std::vector{review, fresh, halfYear}, now);

    EXPECT_DOUBLE_EQ(itemOf(plan, "review")->priority, 400'000'000.0);
    EXPECT_FALSE(itemOf(plan, "review")->isRecommended);
    EXPECT_EQ(itemOf(plan, "review")->ageDays, 730);
    EXPECT_DOUBLE_EQ(itemOf(plan, "fresh")->priority, 0.85 * 1e9 * 0.5);
    EXPECT_EQ(itemOf(plan, "fresh")->ageDays, std::nullopt);
    EXPECT_DOUBLE_EQ(itemOf(plan, "half.year")->priority, 1e9 * (1 + 0.25 * 182 / 365.0));
}

// Two devices: A with backups on Monday and Tuesday, B with one backup.
TEST(CleanupPlannerTest, deviceBackupsOfferTheOlderBackupsOfEachDevice)
{
    ClassificationRule rule = testing::cachesRule("device.backups");
    rule.cleanup.choosesItems = true;
    rule.itemNoun = "device backup";
    auto backup = [](std::string name, std::string device, double date) {
        FindingItem item = testing::item("/Users/ann/Backup/" + name, 1'000'000'000);
        item.deviceBackup = DeviceBackupInfo{{}, {}, {}, std::move(device), Date{date}};
        return item;
    };
    const FindingItem monday = backup("a-monday", "A", 1'000);
    const FindingItem tuesday = backup("a-tuesday", "A", 1'000 + day);
    const FindingItem only = backup("b-only", "B", 1'000);

    const CleanupPlan plan =
        planner().plan(std::vector{testing::finding(rule, {monday, tuesday, only})}, now);
    ASSERT_EQ(plan.items.size(), 1u);
    const PlanItem& item = plan.items[0];
    EXPECT_EQ(item.action.targets, std::vector<FindingItem>{monday});
    EXPECT_EQ(item.action.offeredTargets, (std::vector<FindingItem>{monday, tuesday, only}));
    EXPECT_EQ(item.action.estimatedBytes, 1'000'000'000);
    EXPECT_EQ(item.action.consequences.affectedPathCount, 1);
    EXPECT_EQ(item.action.consequences.narrative,
              "Removing 1 device backups should recover approximately 1 GB.");
    EXPECT_TRUE(item.isRecommended);
    EXPECT_DOUBLE_EQ(item.priority, 1e9);

    // Every device has one backup: the item is offered with nothing chosen,
    // kept for its whole size but neither recommended nor selected.
    const CleanupPlan single =
        planner().plan(std::vector{testing::finding(rule, {tuesday, only})}, now);
    ASSERT_EQ(single.items.size(), 1u);
    EXPECT_TRUE(single.items[0].action.targets.empty());
    EXPECT_EQ(single.items[0].action.estimatedBytes, 0);
    EXPECT_FALSE(single.items[0].isRecommended);
    EXPECT_FALSE(single.items[0].isSelectedByDefault);
    EXPECT_EQ(single.items[0].priority, 0.0);
}

TEST(CleanupPlannerTest, restrictingNarrowsOnlyActionsThatLetTheUserChoose)
{
    ClassificationRule rule = testing::cachesRule();
    rule.cleanup.choosesItems = true;
    const FindingItem a = testing::item(caches + "/a", 100);
    const FindingItem b = testing::item(caches + "/b", 20);
    const StorageFinding choosing = testing::finding(rule, {a, b});
    const CleanupAction action = *planner().makeAction(choosing, now);

    const CleanupAction onlyB =
        planner().restrictAction(action, {b.id(), "/not/offered"}, choosing);
    EXPECT_EQ(onlyB.targets, std::vector<FindingItem>{b});
    EXPECT_EQ(onlyB.offeredTargets, action.offeredTargets);
    EXPECT_EQ(onlyB.estimatedBytes, 20);
    EXPECT_EQ(onlyB.consequences, CleanupPlanner::consequences(choosing, onlyB.targets, 20));

    const CleanupAction none = planner().restrictAction(action, {}, choosing);
    EXPECT_TRUE(none.targets.empty());
    EXPECT_EQ(none.estimatedBytes, 0);

    PlanItem item;
    item.action = action;
    item.finding = choosing;
    item.priority = 7;
    const PlanItem restricted = planner().restrictItem(item, {a.id()});
    EXPECT_EQ(restricted.action.targets, std::vector<FindingItem>{a});
    EXPECT_EQ(restricted.priority, 7);

    ClassificationRule guidedRule = rule;
    guidedRule.cleanup.mechanism = CleanupMechanism::guided;
    const StorageFinding guided = testing::finding(guidedRule, {a, b});
    const CleanupAction guidedAction = *planner().makeAction(guided, now);
    EXPECT_EQ(planner().restrictAction(guidedAction, {}, guided), guidedAction);
}

TEST(CleanupPlannerTest, everyOrderIsStableAndBreaksTiesByEstimate)
{
    auto item = [](std::string id, bool selected, double priority, std::int64_t bytes,
                   SafetyLevel level, std::optional<std::int64_t> age) {
        PlanItem item;
        item.finding.id = id;
        item.finding.safety.level = level;
        item.action.estimatedBytes = bytes;
        item.isSelectedByDefault = selected;
        item.priority = priority;
        item.ageDays = age;
        return item;
    };
    const std::vector<PlanItem> items{
        item("a", false, 9, 10, SafetyLevel::unknown, std::nullopt),
        item("b", true, 5, 10, SafetyLevel::guided, 0),
        item("c", true, 5, 30, SafetyLevel::protected_, 3),
        item("d", true, 5, 10, SafetyLevel::review, std::nullopt),
        item("e", true, 8, 1, SafetyLevel::safe, 3),
    };
    struct Case {
        PlanSort order;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {PlanSort::recommended, {"e", "c", "b", "d", "a"}},
        {PlanSort::size, {"c", "a", "b", "d", "e"}},
        {PlanSort::safety, {"e", "d", "b", "c", "a"}},
        {PlanSort::age, {"c", "e", "b", "a", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.order));
        EXPECT_EQ(ids(sorted(items, c.order)), c.ids);
    }
}

} // namespace
} // namespace korvane::cleanup_planner_test

namespace korvane::cleanup_planner_test {
namespace {

// A home whose cache folder is a link to another disk: nothing below it is
// offered, and the reason names the folder.
TEST(CleanupPlannerTest, targetsBelowALinkedFolderAreNeverOffered)
{
    namespace fs = std::filesystem;
    korvane::testing::TempDir dir;
    dir.writeFile("other-disk/cache/pip/wheel", "w");
    dir.writeFile("home/.cache-real/keep", "k");
    dir.writeFile("home/Library/Caches/com.example.kept/data", "d");
    const std::string home = fs::canonical(dir.path() / "home").string();
    fs::create_symlink(fs::canonical(dir.path() / "other-disk/cache"), home + "/Library/Linked");
    fs::create_symlink(home + "/Library/Caches/com.example.kept", home + "/Library/Caches/link");

    ClassificationRule rule = testing::cachesRule("linked.caches");
    rule.paths = {"~/Library/Linked", "~/Library/Caches"};
    rule.allowedRoots = {"~/Library/Linked", "~/Library/Caches"};
    const StorageFinding linked =
        testing::finding(rule, {testing::item(home + "/Library/Linked/pip", 80'000'000)});
    ClassificationRule mixedRule = testing::cachesRule("mixed.caches");
    mixedRule.paths = rule.paths;
    mixedRule.allowedRoots = rule.allowedRoots;
    const StorageFinding mixed = testing::finding(
        mixedRule, {testing::item(home + "/Library/Linked/pip", 80'000'000),
                    testing::item(home + "/Library/Caches/com.example.kept", 70'000'000),
                    testing::item(home + "/Library/Caches/link", 70'000'000)});

    CleanupPlanner checking = planner();
    checking.context = PathContext{home, std::nullopt, "/"};
    checking.validator = std::make_shared<PathValidator>(
        checking.context, ::geteuid(),
        std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{home, std::nullopt, ::geteuid(), {}}));
    const CleanupPlan plan = checking.plan(std::vector<StorageFinding>{linked, mixed}, now);

    ASSERT_EQ(plan.excluded.size(), 1u);
    EXPECT_EQ(plan.excluded[0].finding, linked);
    EXPECT_EQ(plan.excluded[0].reason, "~/Library/Linked is a symbolic link, which Korvane never "
                                       "follows, so it can't remove what is inside it.");
    ASSERT_EQ(plan.items.size(), 1u);
    const CleanupAction& action = plan.items[0].action;
    ASSERT_EQ(action.targets.size(), 1u);
    EXPECT_EQ(action.targets[0].url, home + "/Library/Caches/com.example.kept");
    EXPECT_EQ(action.estimatedBytes, 70'000'000);

    // Without a validator nothing is read and everything is offered.
    const CleanupPlan unchecked = planner().plan(std::vector<StorageFinding>{linked, mixed}, now);
    EXPECT_TRUE(unchecked.excluded.empty());
    EXPECT_EQ(unchecked.items.size(), 2u);
}

// What the desktop's indexer or an environment tool keeps is never offered,
// nor a cache folder holding one; a finding left with nothing to offer is
// shown excluded with the owner's reason.
//
//   home/.cache/tracker3/meta.db
//   home/.cache/pypoetry/virtualenvs/app/pyvenv.cfg
//   home/.cache/fontconfig/f
TEST(CleanupPlannerTest, whatAnOwnerManagesIsNeverOffered)
{
    namespace fs = std::filesystem;
    korvane::testing::TempDir dir;
    dir.writeFile("home/.cache/tracker3/meta.db", "index");
    dir.writeFile("home/.cache/pypoetry/virtualenvs/app/pyvenv.cfg", "env");
    dir.writeFile("home/.cache/fontconfig/f", "fonts");
    const std::string home = fs::canonical(dir.path() / "home").string();
    ClassificationRule rule = testing::cachesRule("linux.caches");
    rule.paths = {"~/.cache/*"};
    rule.allowedRoots = {"~/.cache"};
    const StorageFinding index =
        testing::finding(rule, {testing::item(home + "/.cache/tracker3", 80'000'000),
                                testing::item(home + "/.cache/pypoetry", 60'000'000)});
    ClassificationRule otherRule = testing::cachesRule("other.caches");
    otherRule.paths = rule.paths;
    otherRule.allowedRoots = rule.allowedRoots;
    const StorageFinding mixed =
        testing::finding(otherRule, {testing::item(home + "/.cache/pypoetry", 60'000'000),
                                     testing::item(home + "/.cache/fontconfig", 70'000'000)});

    CleanupPlanner checking = planner();
    checking.context = PathContext{home, std::nullopt, "/"};
    checking.validator = std::make_shared<PathValidator>(
        checking.context, ::geteuid(),
        std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{home, std::nullopt, ::geteuid(), {}}));
    const CleanupPlan plan = checking.plan(std::vector<StorageFinding>{index, mixed}, now);

    ASSERT_EQ(plan.excluded.size(), 1u);
    EXPECT_EQ(plan.excluded[0].finding, index);
    EXPECT_EQ(plan.excluded[0].reason,
              "This belongs to the desktop's search index, so Korvane never moves it to the "
              "Trash. Remove it with its own command instead.");
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_EQ(plan.items[0].action.targets.size(), 1u);
    EXPECT_EQ(plan.items[0].action.targets[0].url, home + "/.cache/fontconfig");
    EXPECT_EQ(plan.items[0].action.estimatedBytes, 70'000'000);
}

} // namespace
} // namespace korvane::cleanup_planner_test
