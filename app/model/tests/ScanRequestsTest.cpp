#include "model/ScanRequests.h"

#include "model/ScanCompletion.h"
#include "testing/HistoryBuilders.h"

#include <gtest/gtest.h>

namespace korvane::app::scan_requests_test {
namespace {

using namespace korvane::testing;

StorageSnapshot withFacts(StorageSnapshot snapshot, std::optional<std::int64_t> trash,
                          std::optional<bool> partial, bool games)
{
    SystemFacts facts;
    facts.trashBytes = trash;
    facts.trashIsPartial = partial;
    if (games) {
        facts.games = GameFacts{};
    }
    snapshot.system = facts;
    return snapshot;
}

TEST(ScanRequestsTest, withoutHistoryTheRequestCarriesNothingPrevious)
{
    ScanRequests::Inputs inputs;
    inputs.kind = ScanKind::baseline;
    inputs.pinnedFolders = {"Projects"};
    const ScanRequest request = ScanRequests::make(inputs);
    EXPECT_EQ(request.kind, ScanKind::baseline);
    EXPECT_TRUE(request.previousAllocations.empty());
    EXPECT_FALSE(request.previousFolders);
    EXPECT_FALSE(request.previousTrash);
    EXPECT_FALSE(request.previousGames);
    EXPECT_TRUE(request.measuresFolders);
    EXPECT_EQ(request.pinnedFolders, std::vector<std::string>{"Projects"});
    EXPECT_EQ(request.priority, TaskPriority::utility);
    EXPECT_EQ(request.enabledTiers, PermissionState{}.enabledTiers());
}

TEST(ScanRequestsTest, theNewestSnapshotGivesAllocationsAndTrashOthersFillFoldersAndGames)
{
    // oldest: folders and games; middle: games only; newest: Trash, no folders.
    StorageSnapshot oldest =
        withFacts(snapshot(start, 500 * GB, {}, 1), std::nullopt, std::nullopt, true);
    oldest.folders = folders({{"Documents", 5 * GB}});
    StorageSnapshot middle =
        withFacts(snapshot(start + day, 500 * GB, {}, 2), std::nullopt, std::nullopt, true);
    middle.system->games->changeLogJournal = "middle";
    const StorageSnapshot newest =
        withFacts(snapshot(start + 2 * day, 500 * GB,
                           {measurement("pip", StorageCategory::packageCaches, 3 * GB),
                            measurement("go", StorageCategory::developer, 0)},
                           3),
                  7 * GB, std::nullopt, false);

    ScanRequests::Inputs inputs;
    inputs.automatic = true;
    inputs.snapshots = {oldest, middle, newest};
    inputs.foldersPending = {3};
    const ScanRequest request = ScanRequests::make(inputs);
    EXPECT_EQ(request.previousAllocations,
              (std::map<std::string, std::int64_t>{{"go", 0}, {"pip", 3 * GB}}));
    ASSERT_TRUE(request.previousTrash);
    EXPECT_EQ(*request.previousTrash,
              (ScanRequest::PreviousTrash{7 * GB, at(start + 2 * day), false}));
    EXPECT_EQ(request.previousFolders, oldest.folders);
    EXPECT_EQ(request.previousGames, middle.system->games);
    EXPECT_FALSE(request.measuresFolders);
    EXPECT_EQ(request.priority, TaskPriority::background);

    // Only the newest snapshot's Trash counts.
    inputs.snapshots = {withFacts(oldest, 9 * GB, true, false), middle};
    EXPECT_FALSE(ScanRequests::make(inputs).previousTrash);
    inputs.snapshots = {withFacts(oldest, 9 * GB, true, false)};
    EXPECT_EQ(ScanRequests::make(inputs).previousTrash->isPartial, true);
}

TEST(ScanCompletionTest, theHistoryIsThinnedAtEveryTwentiethSnapshot)
{
    for (const std::size_t count : {0u, 1u, 19u, 21u, 39u}) {
        EXPECT_FALSE(ScanCompletion::thinsHistory(count)) << count;
    }
    for (const std::size_t count : {20u, 40u, 200u}) {
        EXPECT_TRUE(ScanCompletion::thinsHistory(count)) << count;
    }
}

TEST(ScanCompletionTest, theApplicationsTotalIsAttemptedAtMostDailyWhenMissing)
{
    const StorageSnapshot without = snapshot(start);
    StorageSnapshot with = snapshot(start);
    with.system = SystemFacts{};
    with.system->appsBytes = 4 * GB;
    const Date now = at(start + 10 * day);
    struct Case {
        const char* name;
        bool finished, toolScan, demo;
        const StorageSnapshot* newest;
        std::optional<Date> lastTry;
        bool attempts;
    };
    const Case cases[] = {
        {"never tried", true, false, false, &without, std::nullopt, true},
        {"a day ago", true, false, false, &without, now.addingSeconds(-86'400), true},
        {"just under a day", true, false, false, &without, now.addingSeconds(-86'399), false},
        {"dated after now (clock set back)", true, false, false, &without, now.addingSeconds(60),
         true},
        {"not finished", false, false, false, &without, std::nullopt, false},
        {"tool scan running", true, true, false, &without, std::nullopt, false},
        {"demo", true, false, true, &without, std::nullopt, false},
        {"no snapshot", true, false, false, nullptr, std::nullopt, false},
        {"total already known", true, false, false, &with, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScanCompletion::attemptsAppsTotal(c.finished, c.toolScan, c.demo, c.newest,
                                                    c.lastTry, now),
                  c.attempts)
            << c.name;
    }
}

TEST(ScanCompletionTest, applicationsAreCheckedForSpotlightOrForTheTotal)
{
    using ScanCompletion::checksApps;
    // spotlight, tool scan, finished, total
    EXPECT_TRUE(checksApps(true, false, true, false));
    EXPECT_FALSE(checksApps(true, true, true, false));
    EXPECT_FALSE(checksApps(true, false, false, false));
    EXPECT_TRUE(checksApps(true, true, false, true));
    EXPECT_FALSE(checksApps(false, false, true, false));
    EXPECT_TRUE(checksApps(false, false, true, true));
}

} // namespace
} // namespace korvane::app::scan_requests_test
