#include "intelligence/AICleanupResult.h"

#include "IntelligenceTesting.h"
#include "testing/EnglishTexts.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::ai_cleanup_result_test {
namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using Outcome = ReceiptPath::Outcome;
using Completion = AICleanupResult::Completion;
using Failure = AICleanupResult::Failure;

constexpr std::int64_t MB = 1'000'000;
const PathContext context{"/Users/ann", std::nullopt, "/"};
const std::string first = "/Users/ann/Library/Caches/com.apple.textunderstandingd";
const std::string second = "/Users/ann/Library/Caches/com.apple.visualintelligenced";

// Everything is still there unless a test says otherwise.
bool everythingExists(const std::string&)
{
    return true;
}

CleanupReceipt receipt(std::vector<ReceiptPath> paths, std::vector<std::string> warnings = {})
{
    CleanupReceipt receipt;
    receipt.paths = std::move(paths);
    receipt.warnings = std::move(warnings);
    return receipt;
}

AICleanupResult make(const AICleanupMeasurement& before,
                     const std::optional<AICleanupMeasurement>& after,
                     std::vector<CleanupReceipt> receipts, std::vector<AICleanupSkip> skipped = {},
                     std::vector<Failure> failures = {},
                     const AICleanupResult::ExistenceProbe& exists = everythingExists)
{
    return AICleanupResult::make(before, after, receipts, skipped, std::move(failures), context,
                                 exists);
}

TEST(AICleanupResultTest, twoFoldersMovedOneRebuilt)
{
    const AICleanupMeasurement before{
        {{first, 400 * MB}, {second, 100 * MB}}, 9'000 * MB, 20'000 * MB, true};
    const AICleanupMeasurement after{{{first, 30 * MB}}, 9'500 * MB, 19'000 * MB, true};
    // The executor writes home paths as "~/...".
    const auto result =
        make(before, after,
             {receipt({{"~/Library/Caches/com.apple.textunderstandingd",
                        "~/.local/share/Trash/files/x", 400 * MB, Outcome::movedToTrash},
                       {second, std::nullopt, 100 * MB, Outcome::movedToTrash}})});

    EXPECT_EQ(result.movedCount, 2);
    EXPECT_EQ(result.movedBytes, 500 * MB);
    EXPECT_EQ(result.recreatedBytes, 30 * MB);
    EXPECT_EQ(result.netRemovedBytes(), 470 * MB);
    EXPECT_EQ(result.removedByMacOSBytes, 0) << "models grew meanwhile";
    EXPECT_EQ(result.remainingSystemManagedBytes, 9'500 * MB);
    EXPECT_EQ(result.remainingCacheBytes, 30 * MB);
    EXPECT_EQ(result.freeSpaceChange, -1'000 * MB);
    EXPECT_TRUE(result.wasVerified);
    EXPECT_EQ(result.completion, Completion::complete);
}

TEST(AICleanupResultTest, withoutAnAfterMeasurementOnlyTheMovedFiguresAreKnown)
{
    const AICleanupMeasurement before{{{first, 400 * MB}}, 100, std::nullopt, true};
    const auto result =
        make(before, std::nullopt, {receipt({{first, std::nullopt, 1, Outcome::movedToTrash}})});
    EXPECT_EQ(result.movedBytes, 400 * MB);
    EXPECT_EQ(result.recreatedBytes, 0);
    EXPECT_EQ(result.removedByMacOSBytes, std::nullopt);
    EXPECT_EQ(result.remainingCacheBytes, std::nullopt);
    EXPECT_EQ(result.freeSpaceChange, std::nullopt);
    EXPECT_FALSE(result.wasVerified);

    // A before-measurement without free space gives no change even with an after one.
    const AICleanupMeasurement after{{}, 50, 10, true};
    const auto verified =
        make(before, after, {receipt({{first, std::nullopt, 1, Outcome::movedToTrash}})});
    EXPECT_EQ(verified.freeSpaceChange, std::nullopt);
    EXPECT_EQ(verified.removedByMacOSBytes, 50);
    EXPECT_EQ(verified.remainingCacheBytes, 0);
}

// A failed folder is gone only when something says so: a rescan that
// measured the caches and did not find it, or the disk itself.
TEST(AICleanupResultTest, aFailedFolderCountsAsGoneOnlyWhenKnownToBe)
{
    const AICleanupMeasurement before{
        {{first, 10}, {second, 20}}, std::nullopt, std::nullopt, true};
    const auto gone = [](const std::string& path) { return path != second; };
    struct Case {
        const char* name;
        std::optional<AICleanupMeasurement> after;
        AICleanupResult::ExistenceProbe exists;
        bool listedAsGone;
    };
    const Case cases[] = {
        {"the rescan measured the caches and lacks it", AICleanupMeasurement{{}, 0, 0, true},
         everythingExists, true},
        {"the rescan did not measure the caches", AICleanupMeasurement{{}, 0, 0, false},
         everythingExists, false},
        {"the rescan still has it", AICleanupMeasurement{{{second, 20}}, 0, 0, true},
         everythingExists, false},
        {"no rescan, still on disk", std::nullopt, everythingExists, false},
        {"no rescan, gone from disk", std::nullopt, gone, true},
        {"a rescan without the caches, gone from disk", AICleanupMeasurement{{}, 0, 0, false}, gone,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            make(before, c.after,
                 {receipt({{first, std::nullopt, 10, Outcome::movedToTrash},
                           {"~/Library/Caches/com.apple.visualintelligenced", std::nullopt, 20,
                            Outcome::failed}},
                          {"com.apple.visualintelligenced: The item no longer exists."})},
                 {}, {}, c.exists);
        if (c.listedAsGone) {
            EXPECT_EQ(result.alreadyGone, std::vector<std::string>{second});
            EXPECT_TRUE(result.failures.empty());
            EXPECT_EQ(result.completion, Completion::complete);
        } else {
            EXPECT_TRUE(result.alreadyGone.empty());
            EXPECT_EQ(result.failures,
                      (std::vector<Failure>{
                          {second, "com.apple.visualintelligenced: The item no longer exists."}}));
            EXPECT_EQ(result.completion, Completion::partial);
        }
    }
}

TEST(AICleanupResultTest, aFailureShowsTheWarningThatNamesItsFolder)
{
    const AICleanupMeasurement before{{}, std::nullopt, std::nullopt, true};
    const auto result = make(
        before, std::nullopt,
        {receipt({{first, std::nullopt, 1, Outcome::failed},
                  {second, std::nullopt, 1, Outcome::failed},
                  {"/elsewhere", std::nullopt, 1, Outcome::removedByTool}},
                 {"com.apple.Safari: busy", "com.apple.visualintelligenced: Permission denied."})});
    EXPECT_EQ(result.failures, (std::vector<Failure>{
                                   {first, "It couldn't be moved to the Trash."},
                                   {second, "com.apple.visualintelligenced: Permission denied."},
                               }));
    EXPECT_EQ(result.completion, Completion::nothingMoved) << "failures but nothing moved";
}

TEST(AICleanupResultTest, skipsAndEarlierFailures)
{
    const AICleanupMeasurement before{{{first, 10}}, std::nullopt, std::nullopt, true};
    const std::vector<AICleanupSkip> skipped{
        {"/a", AICleanupRejection::of(AICleanupRejection::Kind::notConfirmed)},
        {"/b", AICleanupRejection::path({PathValidationError::Kind::doesNotExist})},
        {"/c", AICleanupRejection::of(AICleanupRejection::Kind::notAFolder)},
        {"/d", AICleanupRejection::path({PathValidationError::Kind::isSymbolicLink})},
    };
    const auto result =
        make(before, std::nullopt, {receipt({{first, std::nullopt, 1, Outcome::movedToTrash}})},
             skipped, {{"/e", "Earlier."}});
    EXPECT_EQ(result.alreadyGone, std::vector<std::string>{"/b"});
    EXPECT_EQ(result.failures,
              (std::vector<Failure>{
                  {"/e", "Earlier."},
                  {"/c", "It isn't a folder."},
                  {"/d", "The item is a symbolic link, which Korvane never follows or removes."},
              }));
    EXPECT_EQ(result.completion, Completion::partial);

    const auto notConfirmedOnly =
        make(before, std::nullopt, {receipt({{first, std::nullopt, 1, Outcome::movedToTrash}})},
             {skipped[0]});
    EXPECT_EQ(notConfirmedOnly.completion, Completion::complete);
}

TEST(AICleanupResultTest, rejectionsBecomeOneFailurePerTarget)
{
    CleanupAction action;
    action.id = "action:apple-intelligence.caches";
    action.targets = {testing::found(first, 1), testing::found(second, 1)};
    const std::vector<ActionRejection> rejections{
        {"action:other", "Other", CleanupRejection::of(CleanupRejection::Kind::notConfirmed)},
        {action.id, "Caches", CleanupRejection::of(CleanupRejection::Kind::pathsNotReviewed)},
    };
    const auto failures = AICleanupResult::failuresOf(rejections, action);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].path, first);
    EXPECT_EQ(failures[1].path, second);
    EXPECT_EQ(failures[0].reason, rejections[1].reason.message());
}

TEST(AICleanupResultTest, measurementsComeFromTheBreakdownAndTheScan)
{
    ScanResult scan = testing::scanOf({
        testing::ruleResult("apple-intelligence.caches", {testing::found(first, 5)}),
        testing::ruleResult(
            "apple-intelligence.models",
            {testing::found(testing::asset("m"), 0, MeasurementStatus::accessDenied)}),
    });
    scan.volume = VolumeStats{"Data", 100, 40, 40, 40, std::nullopt};
    AIAssetGroup model;
    model.folderName = "m";
    model.family = AIAssetGroupInfo::Family::appleIntelligence;
    const std::vector<AIAssetGroup> groups{model};
    const auto measurement =
        AICleanupMeasurement::make(AIStorageBreakdown::build(&scan, groups, context), scan);
    EXPECT_EQ(measurement.cacheSizes, (std::map<std::string, std::int64_t>{{first, 5}}));
    EXPECT_EQ(measurement.systemManagedBytes, std::nullopt);
    EXPECT_EQ(measurement.availableBytes, 40);
    EXPECT_TRUE(measurement.coversCaches);

    for (const auto status : {MeasurementStatus::skippedForAccess, MeasurementStatus::failed}) {
        scan.ruleResults[0].status = status;
        EXPECT_FALSE(AICleanupMeasurement::coversCachesRecipe(scan));
    }
    scan.ruleResults[0].status = MeasurementStatus::notPresent;
    EXPECT_TRUE(AICleanupMeasurement::coversCachesRecipe(scan));
    scan.ruleResults.erase(scan.ruleResults.begin());
    EXPECT_FALSE(AICleanupMeasurement::coversCachesRecipe(scan));
}

TEST(AICleanupResultTest, theLiveProbeSeesLinksAndMissingPaths)
{
    const testing::TempDir dir;
    const auto file = dir.writeFile("file");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_TRUE(AICleanupResult::pathExists(file.string()));
    EXPECT_TRUE(AICleanupResult::pathExists((dir / "dangling").string()));
    EXPECT_FALSE(AICleanupResult::pathExists((dir / "missing").string()));
    EXPECT_FALSE(AICleanupResult::pathExists((dir / "file/below").string()));
}

} // namespace
} // namespace korvane::ai_cleanup_result_test
