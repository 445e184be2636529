/*
 * Checks how a removal done by hand in a recovery system is completed after the restart. isReady
 * decides whether the session, the boot time, a scan and a report together allow a comparison. The
 * groups in the report are then set against those noted beforehand, and the difference goes into a
 * receipt and a watch for regrowth. Both get identifiers derived from the session, so doing the
 * work again yields the same ones.
 */
#include "model/RecoveryCompletion.h"

#include <gtest/gtest.h>

namespace korvane::app::recovery_completion_test {
namespace {

using Names = std::vector<std::string>;

// Small numbers keep the order of events readable: the session at 1000, a restart at 2000, a scan
// at 3000.
Date at(double seconds)
{
    return Date::fromSecondsSince1970(seconds);
}

RecoverySession session()
{
    RecoverySession value;
    // fromText returns an optional, and the text is well formed, so it can be dereferenced. A
    // fixed id makes each call describe the same session.
    value.id = *Uuid::fromText("0E2B6F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    value.createdAt = at(1000);
    value.ruleID = "apple-intelligence.models";
    value.availableBytesBefore = 50'000;
    value.assetBytesBefore = 8'000;
    value.assetGroupsBefore = {"b_group", "a_group", "c_group"};
    return value;
}

// hasVolume false leaves the volume unset, as in a scan that could not read the free space.
ScanResult scan(double finishedAt, bool hasVolume = true)
{
    ScanResult value;
    value.finishedAt = at(finishedAt);
    if (hasVolume) {
        value.volume = VolumeStats{};
        value.volume->availableBytes = 42'000;
    }
    return value;
}

// Both lists go into the same assetGroups; only the family tells the models from the rest.
AppleIntelligenceReport report(Names models, Names others = {})
{
    AppleIntelligenceReport value;
    for (const std::string& name : models) {
        value.assetGroups.push_back({name, name, AIAssetGroupInfo::Family::appleIntelligence});
    }
    for (const std::string& name : others) {
        value.assetGroups.push_back({name, name, AIAssetGroupInfo::Family::other});
    }
    return value;
}

TEST(RecoveryCompletionTest, readyOnlyAfterARestartAndAScanOfItWithAReadableReport)
{
    const RecoverySession pending = session();
    const ScanResult afterBoot = scan(3000);
    const ScanResult beforeBoot = scan(1500);
    const ScanResult noVolume = scan(3000, false);
    const AppleIntelligenceReport readable = report({"a_group"});
    AppleIntelligenceReport unreadable = readable;
    // The groups are still listed, but the flag alone has to make the report unusable.
    unreadable.sizeRequiresFullDiskAccess = true;
    struct Case {
        const char* name;
        std::optional<Date> boot;
        // A null pointer stands for a scan or a report that doesn't exist yet.
        const ScanResult* scan;
        const AppleIntelligenceReport* report;
        bool ready;
    };
    // The order must be session, restart, scan. A restart at 1000, the very moment of the session,
    // is not enough, and a scan at 1500 is later than the session but earlier than the restart at
    // 2000.
    const Case cases[] = {
        {"all met", at(2000), &afterBoot, &readable, true},
        {"no boot time", std::nullopt, &afterBoot, &readable, false},
        {"no restart since the session", at(900), &afterBoot, &readable, false},
        {"restart at the same moment", at(1000), &afterBoot, &readable, false},
        {"no scan", at(2000), nullptr, &readable, false},
        {"scan from before the restart", at(2000), &beforeBoot, &readable, false},
        {"scan without volume", at(2000), &noVolume, &readable, false},
        {"no report", at(2000), &afterBoot, nullptr, false},
        {"groups unreadable", at(2000), &afterBoot, &unreadable, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecoveryCompletion::isReady(pending, c.boot, c.scan, c.report), c.ready)
            << c.name;
    }
}

TEST(RecoveryCompletionTest, removedGroupsAreTheModelGroupsGoneSortedOnce)
{
    const AppleIntelligenceReport after = report({"c_group", "z_new"}, {"a_group"});
    // a_group is present but belongs to the other family, so it doesn't count as a model group.
    EXPECT_EQ(RecoveryCompletion::groupsAfter(after), (Names{"c_group", "z_new"}));
    // Taking away c leaves b, a, a, which is sorted and reduced to a, b.
    EXPECT_EQ(RecoveryCompletion::removedGroups({"b", "a", "c", "a"}, {"c"}), (Names{"a", "b"}));
    EXPECT_TRUE(RecoveryCompletion::removedGroups({"a"}, {"a"}).empty());
}

TEST(RecoveryCompletionTest, theReceiptRecordsTheGuidedRemovalWithoutClampingAShrink)
{
    ClassificationRule rule;
    rule.id = "apple-intelligence.models";
    rule.title = "Apple Intelligence models";
    rule.version = 4;
    const RecoverySession pending = session();
    const CleanupReceipt receipt = RecoveryCompletion::receipt(
        pending, {"a_group", "b_group"}, &rule, "2026.3", 42'000, at(3100), at(3101));

    EXPECT_EQ(receipt.id, RecoveryCompletion::receiptID(pending));
    // The receipt's id is derived from the session's but must not be the same.
    EXPECT_NE(receipt.id, pending.id);
    EXPECT_EQ(receipt.ruleVersion, 4);
    EXPECT_EQ(receipt.rulesetVersion, "2026.3");
    EXPECT_EQ(receipt.mechanism, CleanupMechanism::guided);
    ASSERT_EQ(receipt.paths.size(), 2u);
    EXPECT_EQ(receipt.paths[0].originalPath, "/System/Library/AssetsV2/a_group");
    // trashPath names the place in the holding folder, not in the Trash. That is why movedToTrash
    // is false further down while the receipt still counts as reversible.
    EXPECT_EQ(receipt.paths[0].trashPath, "/Users/Shared/Korvane Holding/a_group");
    EXPECT_EQ(receipt.paths[0].outcome, ReceiptPath::Outcome::guided);
    // Taken from the size of the assets noted in the session, not from the change in free space.
    EXPECT_EQ(receipt.expectedRecoveryBytes, 8'000);
    EXPECT_EQ(receipt.availableBytesBefore, 50'000);
    EXPECT_EQ(receipt.availableBytesAfter, 42'000);
    // 42,000 - 50,000. Free space went down, and the negative figure is kept and not raised to
    // zero.
    EXPECT_EQ(receipt.verifiedFreeSpaceChange, -8'000);
    EXPECT_EQ(receipt.date, at(3100));
    EXPECT_EQ(receipt.verifiedAt, at(3101));
    EXPECT_EQ(receipt.status, CleanupReceipt::Status::verified);
    EXPECT_FALSE(receipt.movedToTrash);
    EXPECT_TRUE(receipt.reversible);
    EXPECT_EQ(receipt.snapshotNote, "The models were moved to the holding folder Korvane Holding. "
                                    "Space is released after you delete that folder.");
    EXPECT_EQ(receipt.warnings, (Names{"Completed manually in a recovery system. Korvane compared "
                                       "free space before and after."}));
    EXPECT_TRUE(receipt.preventionCreated.empty());

    // With no rule and no noted size the receipt can still be written: the rule version becomes 1
    // and the expected recovery 0.
    RecoverySession withoutBytes = pending;
    withoutBytes.assetBytesBefore.reset();
    const CleanupReceipt unknownRule = RecoveryCompletion::receipt(
        withoutBytes, {"a_group"}, nullptr, "2026.3", 60'000, at(3100), at(3100));
    EXPECT_EQ(unknownRule.ruleVersion, 1);
    EXPECT_EQ(unknownRule.expectedRecoveryBytes, 0);

    const RegrowthWatch watch = RecoveryCompletion::watch(pending, rule, receipt, at(3102));
    EXPECT_EQ(watch.id, RecoveryCompletion::watchID(pending));
    EXPECT_EQ(watch.ruleID, rule.id);
    EXPECT_EQ(watch.title, rule.title);
    EXPECT_EQ(watch.removedBytes, 8'000);
    // The watch counts from the session at 1000, when the clean-up began, and not from the
    // receipt's date of 3100.
    EXPECT_EQ(watch.cleanupDate, pending.createdAt);
    EXPECT_EQ(watch.receiptID, receipt.id);
    EXPECT_EQ(watch.createdAt, at(3102));
}

TEST(RecoveryCompletionTest, derivedIdentifiersAreStablePerSessionAndDistinct)
{
    const RecoverySession first = session();
    RecoverySession second = first;
    // Only the last digit differs, the smallest change that still has to give another receipt id.
    second.id = *Uuid::fromText("0E2B6F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5C");
    // The right-hand side uses a newly built session, so the id depends on the contents and not on
    // the object.
    EXPECT_EQ(RecoveryCompletion::receiptID(first), RecoveryCompletion::receiptID(session()));
    EXPECT_NE(RecoveryCompletion::receiptID(first), RecoveryCompletion::receiptID(second));
    // Receipt and watch come from one session and still need separate ids.
    EXPECT_NE(RecoveryCompletion::receiptID(first), RecoveryCompletion::watchID(first));
    // A well-formed identifier: it survives its text form.
    EXPECT_EQ(Uuid::fromText(RecoveryCompletion::receiptID(first).text()),
              RecoveryCompletion::receiptID(first));
}

} // namespace
} // namespace korvane::app::recovery_completion_test
