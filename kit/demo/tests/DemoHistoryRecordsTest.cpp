/*
 * Checks the demo's made-up past: two clean-up receipts, a watch for returning files, the alerts
 * and their recorded breaches. These records refer to one another by ID and date, so changing one
 * age or size in the scenario usually means changing its partners too. Expected ages are seconds
 * before a fixed moment, mostly tenths of a day times 86,400.
 */
#include "demo/DemoScenario.h"
#include "recipes/RuleStore.h"

#include <gtest/gtest.h>

namespace korvane::demo_history_records_test {
namespace {

constexpr Date now = Date::fromSecondsSince1970(1'765'368'000); // a Wednesday noon, UTC

class DemoHistoryRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale is shared by the whole process, so the old one is kept and put back for the
        // tests that run afterwards.
        saved = TextLocale::current();
        TextLocale::setCurrent({"en_US", "UTC"});
    }
    void TearDown() override { TextLocale::setCurrent(saved); }

    // A recipe set without the local AI models recipe: the history records
    // still describe their removal.
    DemoScenario demo{now, RuleStore(Ruleset{.rulesetVersion = "2025.7"})};
    TextLocale saved;
};

TEST_F(DemoHistoryRecordsTest, receiptsRecordBothCleanUpsAgainstTheSizeModel)
{
    const auto receipts = demo.receipts();
    ASSERT_EQ(receipts.size(), 2u);

    const CleanupReceipt& models = receipts[0];
    EXPECT_EQ(models.id.text(), "2B9E4D71-3C5A-4F8E-8D62-7A1B0C3E5F42");
    EXPECT_EQ(models.actionTitle, "Move Ollama's models out (by hand)");
    // 13.2 days back. The watch and the last alert below start at this same moment.
    EXPECT_EQ(now.secondsSince(models.date), 1'140'480);
    EXPECT_EQ(models.ruleID, "ollama.models");
    EXPECT_EQ(models.rulesetVersion, "2025.7");
    EXPECT_EQ(models.mechanism, CleanupMechanism::guided);
    // One path for each model group of the scenario, so adding a group there also lengthens this
    // receipt. The count is asserted before the first path is read.
    ASSERT_EQ(models.paths.size(), demo.aiGroups().size());
    EXPECT_EQ(models.paths[0],
              (ReceiptPath{"/home/demo/.ollama/models", "/home/demo/Korvane Holding/models",
                           14'100'000'000, ReceiptPath::Outcome::guided}));
    EXPECT_EQ(models.expectedRecoveryBytes, 14'100'000'000);
    // Both readings are equal because the models were only moved to another folder. The receipt is
    // verified all the same, but with no verified change.
    EXPECT_EQ(models.availableBytesBefore, 99'810'599'404);
    EXPECT_EQ(models.availableBytesAfter, 99'810'599'404);
    EXPECT_EQ(models.verifiedFreeSpaceChange, std::nullopt);
    // 13.1 days back, so the check came a tenth of a day (8,640 seconds) after the clean-up.
    EXPECT_EQ(now.secondsSince(*models.verifiedAt), 1'131'840);
    EXPECT_EQ(models.status, CleanupReceipt::Status::verified);
    EXPECT_FALSE(models.movedToTrash);
    EXPECT_TRUE(models.reversible);
    EXPECT_EQ(models.snapshotNote, "The models were moved to /home/demo/Korvane Holding. Space "
                                   "is released after you delete that folder.");
    EXPECT_EQ(models.warnings, std::vector<std::string>{"Completed by hand. Korvane compared free "
                                                        "space before and after."});
    EXPECT_EQ(models.preventionCreated,
              std::vector<std::string>{"Watching for Ollama's models returning"});
    EXPECT_TRUE(models.isDemo);

    const CleanupReceipt& buildCaches = receipts[1];
    EXPECT_EQ(buildCaches.id.text(), "6F1C2E4A-8B7D-4C3E-9A21-0D5E7F8A9B10");
    EXPECT_EQ(buildCaches.actionTitle, "Clear Gradle caches");
    EXPECT_EQ(buildCaches.ruleID, "gradle.cache");
    // 24.1 days in seconds, written with the rounding that a double gives to 24.1 times 86,400.
    EXPECT_EQ(buildCaches.date, now.addingSeconds(-2'082'240.0000000002));
    EXPECT_EQ(buildCaches.mechanism, CleanupMechanism::trash);
    ASSERT_EQ(buildCaches.paths.size(), 4u);
    // The four paths must add up to the receipt's expected bytes, so a new size for one path needs
    // a change in another or in the total.
    std::int64_t pathBytes = 0;
    for (const ReceiptPath& path : buildCaches.paths) {
        EXPECT_TRUE(path.originalPath.starts_with("~/.gradle/caches/"));
        EXPECT_TRUE(path.trashPath->starts_with("~/.local/share/Trash/files/"));
        EXPECT_EQ(path.outcome, ReceiptPath::Outcome::movedToTrash);
        pathBytes += path.allocatedBytes;
    }
    EXPECT_EQ(pathBytes, 18'400'000'000);
    EXPECT_EQ(buildCaches.expectedRecoveryBytes, 18'400'000'000);
    EXPECT_EQ(buildCaches.availableBytesBefore, 88'214'502'877);
    // Only 20,000,000 bytes above the reading before, since the files were still in the Trash. The
    // verified change is therefore not the difference of the two readings.
    EXPECT_EQ(buildCaches.availableBytesAfter, 88'234'502'877);
    // The expected 18.4 GB less the 1.5 GB that the snapshot note below says may still be held.
    EXPECT_EQ(buildCaches.verifiedFreeSpaceChange, 16'900'000'000);
    // 23.6 days back, half a day after the clean-up itself.
    EXPECT_EQ(buildCaches.verifiedAt, now.addingSeconds(-2'039'040.0000000002));
    EXPECT_TRUE(buildCaches.movedToTrash);
    EXPECT_EQ(buildCaches.snapshotNote,
              "Difference: 1.5 GB may still be held by a backup snapshot. It is released when the "
              "snapshot tool removes that snapshot.");
    EXPECT_TRUE(buildCaches.warnings.empty());
    EXPECT_EQ(buildCaches.preventionCreated,
              std::vector<std::string>{"Budget: Gradle caches above 15 GB"});
    EXPECT_TRUE(buildCaches.isDemo);
}

TEST_F(DemoHistoryRecordsTest, modelsReceiptFollowsTheScenarioGroupsButKeepsItsExpectedBytes)
{
    // The recipe is missing from this rule set, yet the watch and its 14.1 GB are still there, so
    // neither may be looked up through the recipe.
    EXPECT_EQ(demo.rules().count("ollama.models"), 0u);
    EXPECT_EQ(demo.regrowthWatches().size(), 1u);
    // Taken as a copy, so it does not depend on how long the returned list lives.
    const RegrowthWatch watch = demo.regrowthWatches()[0];
    EXPECT_EQ(watch.id, DemoScenario::modelsWatchID());
    // Ties the watch to the models receipt, whose size and date it repeats.
    EXPECT_EQ(watch.receiptID, DemoScenario::modelsReceiptID());
    EXPECT_EQ(watch.removedBytes, 14'100'000'000);
    EXPECT_EQ(now.secondsSince(watch.cleanupDate), 1'140'480);
    EXPECT_EQ(watch.createdAt, watch.cleanupDate);
    EXPECT_EQ(watch.state, RegrowthWatch::State::watching);
}

TEST_F(DemoHistoryRecordsTest, alertsAndTheirRecordedBreaches)
{
    const auto alerts = demo.budgets();
    ASSERT_EQ(alerts.size(), 6u);
    // One age in days for each alert, in the order of the list. The last, 13.2, is the age of the
    // models clean-up, so that alert begins when the models were removed.
    const double createdDaysAgo[] = {60, 80, 70, 70, 65, 13.2};
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        SCOPED_TRACE(alerts[i].name);
        // The index plus one is padded to two digits to fill the last group of the ID: the first
        // alert ends in 01 and the sixth in 06.
        EXPECT_EQ(alerts[i].id.text(), "11111111-2222-4333-8444-5555555555" +
                                           std::string(i < 9 ? "0" : "") + std::to_string(i + 1));
        EXPECT_TRUE(alerts[i].isEnabled);
        EXPECT_FALSE(alerts[i].snoozedUntil);
        EXPECT_EQ(now.secondsSince(alerts[i].createdAt), createdDaysAgo[i] * 86'400);
        EXPECT_EQ(alerts[i].notify, i != 3); // only the logs alert stays quiet
    }
    EXPECT_EQ(alerts[4].kind, BudgetRule::Kind::untouchedFiles(90, 5'000'000'000));
    EXPECT_EQ(alerts[5].kind, BudgetRule::Kind::returnsAfterCleanup());
    EXPECT_EQ(alerts[1].target, BudgetRule::Target::rule("gradle.cache"));
    EXPECT_EQ(alerts[2].target, BudgetRule::Target::rule("libvirt.images"));
    EXPECT_EQ(alerts[5].target, BudgetRule::Target::rule("ollama.models"));

    // Asked for twice because each call gives the breaches new IDs, while the rest of their
    // content must stay the same.
    const auto first = demo.violations();
    const auto second = demo.violations();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].message, "Gradle caches exceeded its 15 GB budget");
    EXPECT_EQ(first[0].budgetID, alerts[1].id);
    // The Gradle breach ends at the very moment of the Gradle clean-up receipt, 24.1 days back.
    EXPECT_EQ(first[0].resolvedAt, now.addingSeconds(-2'082'240.0000000002));
    EXPECT_EQ(first[1].message, "Spotify cache exceeded its 5 GB budget");
    // 20.5 days back and, as the next check shows, still open.
    EXPECT_EQ(now.secondsSince(first[1].date), 1'771'200);
    EXPECT_FALSE(first[1].resolvedAt);
    EXPECT_EQ(first[2].message, "Ollama models returned after cleanup");
    // This breach is about files coming back and not about a size, so it has no limit.
    EXPECT_EQ(first[2].limitBytes, std::nullopt);
    // 6 days back, which is after the clean-up of 13.2 days ago, as a return has to be.
    EXPECT_EQ(now.secondsSince(first[2].date), 518'400);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NE(first[i].id, second[i].id);
        // Giving the copy the first call's ID leaves the other fields to be compared in one step,
        // including ones added to the type later if its equality covers them.
        BudgetViolation same = second[i];
        same.id = first[i].id;
        EXPECT_EQ(same, first[i]);
        EXPECT_TRUE(first[i].notified);
    }
}

} // namespace
} // namespace korvane::demo_history_records_test
