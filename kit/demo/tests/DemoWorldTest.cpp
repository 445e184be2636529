/*
 * Checks how a demo world lays the effects of clean-ups and access limits over an unchanging
 * scenario. Recorded removals go in by key, with bytes either freed at once or held in the Trash
 * until deleted from there; the volume, the scan results and the folder sizes then have to reflect
 * them. Expected values come mostly from the scenario itself, read without any removal, so the
 * tests compare a world against its own untouched baseline. Access adjustment is tested
 * separately, on single recipe results.
 */
#include "demo/DemoWorld.h"

#include "DemoFixtures.h"

namespace korvane::demo_world_test {
namespace {

using namespace demotest;

class DemoWorldTest : public DemoTest {
protected:
    // Every call builds a new world over a new scenario, so removals recorded in one test or case
    // never reach another. Without an argument no folder is protected.
    static std::shared_ptr<DemoWorld> world(std::set<std::string> protectedFolders = {})
    {
        return std::make_shared<DemoWorld>(standardScenario(), std::move(protectedFolders));
    }
};

TEST_F(DemoWorldTest, recordsRemovalsTrashAndFreedBytes)
{
    const auto demo = world();
    // The baseline for the sums below, taken from the scenario, which recorded removals do not
    // alter.
    const VolumeStats fresh = demo->scenario().volume(0, 0);
    EXPECT_EQ(demo->currentVolume(), fresh);
    EXPECT_TRUE(demo->requestedPriorities().empty());

    // Freed at once, by a tool.
    demo->record({"/a#X", "/a"}, 0, {});
    EXPECT_EQ(demo->freedBytes(), 0);
    // With no Trash entries the second argument counts as freed at once, here 3,000 bytes. All
    // three available figures rise by it, while the total size stays.
    demo->record({"/b"}, 3'000, {});
    EXPECT_EQ(demo->freedBytes(), 3'000);
    EXPECT_EQ(demo->currentVolume().availableBytes, fresh.availableBytes + 3'000);
    EXPECT_EQ(demo->currentVolume().importantAvailableBytes, fresh.importantAvailableBytes + 3'000);
    EXPECT_EQ(demo->currentVolume().opportunisticAvailableBytes,
              fresh.opportunisticAvailableBytes + 3'000);
    EXPECT_EQ(demo->currentVolume().totalBytes, fresh.totalBytes);

    // Into the Trash: the freed argument does not count, equal keys add up.
    const std::string key = "/home/demo/.local/share/Trash/files/cache";
    // The key now holds 100 + 20 = 120 bytes, and the next call brings it to 123. Freed bytes stay
    // at 3,000 because moving something to the Trash releases no space.
    demo->record({"/c"}, 999'999, {{key, 100}, {key, 20}});
    demo->record({"/d"}, 999'999, {{key, 3}});
    EXPECT_EQ(demo->freedBytes(), 3'000);
    EXPECT_TRUE(demo->trashHolds(key));
    EXPECT_FALSE(demo->trashHolds("/home/demo/.local/share/Trash/files/other"));

    // Deleting frees each entry's bytes once; unknown keys change nothing.
    demo->deleteFromTrash({});
    demo->deleteFromTrash({"/home/demo/.local/share/Trash/files/other"});
    EXPECT_EQ(demo->freedBytes(), 3'000);
    // Naming the key twice still frees its 123 bytes once: 3,000 + 123 = 3,123.
    demo->deleteFromTrash({key, key});
    EXPECT_EQ(demo->freedBytes(), 3'123);
    EXPECT_FALSE(demo->trashHolds(key));
    // The entry is gone after the first deletion, so deleting it again adds nothing.
    demo->deleteFromTrash({key});
    EXPECT_EQ(demo->freedBytes(), 3'123);

    const ScanResult scan =
        demo->scanResult(ScanKind::quick, demo->scenario().now(), allTiers, false, {});
    EXPECT_EQ(scan.volume->availableBytes, fresh.availableBytes + 3'123);
}

TEST_F(DemoWorldTest, scanLeavesOutWhatWasRemovedAndTakesTheRequestsTiers)
{
    const auto demo = world();
    const auto caches = demo->scenario().items("gradle.cache");
    // Only the first cache is removed, under both its id and its path. The single Trash byte is
    // deliberately unlike the item's size: the scan drops the item by key, and its measurement
    // covers the three items left.
    demo->record({caches[0].id(), caches[0].url}, 0,
                 {{"/home/demo/.local/share/Trash/files/x", 1}});

    const Date start = demo->scenario().date(0.01);
    const std::set<AccessTier> tiers{AccessTier::standard, AccessTier::appData};
    const ScanResult scan = demo->scanResult(ScanKind::full, start, tiers, false, {});
    EXPECT_EQ(scan.kind, ScanKind::full);
    EXPECT_EQ(scan.startedAt, start);
    // A scan's duration is a fixed two seconds after the given start, not time measured on a
    // clock.
    EXPECT_EQ(scan.finishedAt, start.addingSeconds(2));
    EXPECT_EQ(scan.enabledTiers, tiers);
    EXPECT_EQ(scan.result("gradle.cache")->items.size(), 3u);
    EXPECT_EQ(scan.result("gradle.cache")->measurement.allocatedBytes, 4'800'000'000);
    // The fourth argument was false, so even a full scan carries no folder sizes.
    EXPECT_FALSE(scan.folders);
}

// A clean-up takes its items' bytes out of the folders that held them, and
// out of nothing else: the folders above an item shrink by its size, every
// other folder keeps its own.
TEST_F(DemoWorldTest, removedItemsLeaveTheFoldersThatHeldThem)
{
    struct Case {
        const char* recipe;
        // Nested folders are listed separately: an item under .config/Code shrinks .config as
        // well, by the same amount.
        std::vector<std::string> holders; // home-relative folders that shrink
    };
    const std::vector<Case> cases{
        {"slack.cache", {".config"}},
        {"vscode.cache", {".config", ".config/Code"}},
        {"telegram.media", {".local/share"}},
        {"downloads.aged", {"Downloads"}},
        {"browsers.chrome", {}}, // ~/.cache is no measured folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        // A fresh world per case, or the removals of earlier recipes would already be missing from
        // the sizes taken before.
        const auto demo = world();
        const Date start = demo->scenario().date(0.01);
        const FolderSizes before = *demo->scanResult(ScanKind::full, start, allTiers, true, {}).folders;
        std::vector<std::string> keys;
        std::int64_t taken = 0;
        for (const FindingItem& item : demo->scenario().items(c.recipe)) {
            keys.insert(keys.end(), {item.id(), item.url});
            taken += item.allocatedBytes;
        }
        // With nothing taken, before and after would be equal and the case would prove nothing.
        ASSERT_GT(taken, 0);
        // The bytes only move to the Trash, yet the folders shrink at once. The Trash path lies
        // under .local/share, but no folder may grow by it.
        demo->record(keys, 0, {{"/home/demo/.local/share/Trash/files/x", taken}});
        const FolderSizes after = *demo->scanResult(ScanKind::full, start, allTiers, true, {}).folders;
        // Equal counts here and at() below, which throws on a missing key, together show that the
        // set of folders is unchanged; a folder is never dropped because it shrank.
        ASSERT_EQ(after.bytes.size(), before.bytes.size());
        for (const auto& [folder, bytes] : before.bytes) {
            const bool holds = std::ranges::find(c.holders, folder) != c.holders.end();
            EXPECT_EQ(after.bytes.at(folder), holds ? bytes - taken : bytes)
                << folder;
        }
    }
}

TEST_F(DemoWorldTest, accessAdjustmentFollowsTheTiersAndTheProtectedFolders)
{
    const auto demo = world(DemoScenario::protectedModelFolders());
    // Taken from the scenario rather than the world, so these results carry no adjustment yet and
    // each case below starts from full figures.
    const ScanResult full = demo->scenario().scanResult(ScanKind::quick, {}, 0, std::nullopt);
    const std::set<AccessTier> standardOnly{AccessTier::standard};
    // Every tier named here leaves out full disk access, which is what case 2 depends on.
    const std::set<AccessTier> noFullDisk{AccessTier::standard, AccessTier::downloads,
                                          AccessTier::appData};

    // 1. A missing tier: skipped, with the tier named.
    const RuleScanResult downloads =
        demo->adjustedForAccess(*full.result("downloads.aged"), standardOnly);
    EXPECT_EQ(downloads.status, MeasurementStatus::skippedForAccess);
    EXPECT_EQ(downloads.measurement, SizeMeasurement::zero());
    EXPECT_TRUE(downloads.items.empty());
    EXPECT_EQ(downloads.note, "Needs Downloads folder.");

    // 2. Without read permission the local model stores are present but
    // unsized.
    const RuleScanResult studio =
        demo->adjustedForAccess(*full.result("lmstudio.models"), noFullDisk);
    EXPECT_EQ(studio.status, MeasurementStatus::accessDenied);
    EXPECT_EQ(studio.measurement, SizeMeasurement::zero());
    ASSERT_EQ(studio.items.size(), 2u);
    for (const FindingItem& item : studio.items) {
        EXPECT_EQ(item.status, MeasurementStatus::accessDenied);
        EXPECT_EQ(item.allocatedBytes, 0);
        EXPECT_EQ(item.logicalBytes, 0);
        EXPECT_FALSE(item.isEligible);
    }
    // Unlike the skipped recipe in case 1, a denied one keeps its items and their places; only
    // sizes, eligibility and subjects are lost.
    EXPECT_EQ(studio.items[0].url, full.result("lmstudio.models")->items[0].url);
    EXPECT_TRUE(studio.subjects.empty());
    EXPECT_EQ(studio.note, "Present, but your file permissions don't let Korvane read its size.");

    // 3. Protected folders: a store whose folder is protected is unsized,
    // the others of its recipe still measured. Case 2 comes first without
    // read permission.
    RuleScanResult mixed = *full.result("lmstudio.models");
    // Moves the second store out of the protected folders, in a copy, so one item is denied and
    // the other measured.
    mixed.items[1].url = "/home/demo/.cache/lm-studio/downloads";
    const RuleScanResult models = demo->adjustedForAccess(mixed, allTiers);
    EXPECT_EQ(models.status, MeasurementStatus::partial);
    EXPECT_EQ(models.measurement.allocatedBytes, 500'000'000); // 2.8 - 2.3
    // Counts measured items only: two are listed, one has a size.
    EXPECT_EQ(models.measurement.itemCount, 1);
    EXPECT_EQ(models.items.size(), 2u);
    EXPECT_EQ(models.items[0].status, MeasurementStatus::accessDenied);
    EXPECT_FALSE(models.items[0].isEligible);
    EXPECT_EQ(models.items[1].allocatedBytes, 500'000'000);
    EXPECT_EQ(demo->adjustedForAccess(mixed, noFullDisk).status, MeasurementStatus::accessDenied);

    // Here no store can be measured, so the result is denied rather than partial, even with all
    // tiers granted.
    const RuleScanResult allDenied =
        demo->adjustedForAccess(*full.result(DemoScenario::modelsRecipeID), allTiers);
    EXPECT_EQ(allDenied.status, MeasurementStatus::accessDenied);
    EXPECT_EQ(allDenied.measurement, SizeMeasurement::zero());

    // 4. Everything else is left alone.
    const RuleScanResult& pip = *full.result("pip.cache");
    // The standard tier is enough for this recipe and none of its folders is protected, so status,
    // measurement and items come back as they were.
    const RuleScanResult same = demo->adjustedForAccess(pip, standardOnly);
    EXPECT_EQ(same.status, pip.status);
    EXPECT_EQ(same.measurement, pip.measurement);
    EXPECT_EQ(same.items, pip.items);
}

TEST_F(DemoWorldTest, foldersAreMeasuredWithTheDownloadsTheScanSaw)
{
    const auto demo = world();
    const Date start = demo->scenario().now();
    const std::vector<std::string> pinned{"Music/Rhythmbox"};

    const ScanResult all = demo->scanResult(ScanKind::quick, start, allTiers, true, pinned);
    ASSERT_TRUE(all.folders);
    // 3.9 GB is what the scan found for the old downloads. The folder sizes must be built from
    // that figure, not from a separate one, to agree with the recipe's result.
    EXPECT_EQ(*all.folders,
              demo->scenario().folderSizes(allTiers, 3'900'000'000, false, pinned, 0));
    EXPECT_EQ(all.folders->bytes.at("Music/Rhythmbox"), 1'050'000'000);

    // The downloads recipe skipped for access: no downloads bytes, and the
    // measurement is not taken as missing.
    const std::set<AccessTier> noDownloads{AccessTier::standard, AccessTier::appData,
                                           AccessTier::fullDiskAccess};
    const ScanResult skipped = demo->scanResult(ScanKind::quick, start, noDownloads, true, {});
    EXPECT_EQ(*skipped.folders, demo->scenario().folderSizes(noDownloads, 0, false, {}, 0));

    // Its old downloads cleaned up: only the loose files are left.
    std::vector<std::string> keys;
    // The path alone is enough as a key; the ids are not recorded here.
    for (const FindingItem& item : demo->scenario().items("downloads.aged"))
        keys.push_back(item.url);
    demo->record(keys, 0, {{"/home/demo/.local/share/Trash/files/d", 1}});
    const ScanResult cleaned = demo->scanResult(ScanKind::quick, start, allTiers, true, {});
    // The whole folder is 5.0 GB, as the last check shows; without the 3.9 GB of old downloads,
    // 1.1 GB remain.
    EXPECT_EQ(cleaned.folders->bytes.at("Downloads"), 1'100'000'000);

    // A recipe set without the downloads recipe takes the model's figure.
    const DemoWorld without(DemoScenario(wednesdayNoon, rulesWithout({"downloads.aged"})), {});
    // No result exists to take a figure from, which differs from a result of zero: the folder
    // keeps its full 5.0 GB instead of falling to 1.1 GB.
    EXPECT_EQ(without.scanResult(ScanKind::quick, start, allTiers, true, {})
                  .folders->bytes.at("Downloads"),
              5'000'000'000);
}

} // namespace
} // namespace korvane::demo_world_test
