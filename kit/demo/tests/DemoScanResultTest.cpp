/*
 * Checks the complete scan that a scenario makes up without scanning: scanResult takes the kind of
 * scan, the removed items, the bytes already freed and an optional start time, and returns one
 * result per rule. The tests compare those results with the scenario's own answers (gigabytes,
 * items, volume, systemFacts), so the two must stay in step, and pin chosen figures as literals.
 * Recipe results come first; the three computed ones follow and depend on them, since the
 * unclassified remainder is used space minus the recipes' sum. Tests that change a scenario do so
 * on their own copy before asking for the scan.
 */
#include "DemoFixtures.h"
#include "testing/WordingCheck.h"

#include <algorithm>

namespace korvane::demo_scan_result_test {
namespace {

using namespace demotest;

class DemoScanResultTest : public DemoTest {
protected:
    // Lists the rule identifiers in result order without sorting or dropping duplicates, so
    // comparing the list checks order and completeness at once.
    static std::vector<std::string> ids(const ScanResult& scan)
    {
        std::vector<std::string> list;
        for (const RuleScanResult& result : scan.ruleResults)
            list.push_back(result.rule.id);
        return list;
    }
};

TEST_F(DemoScanResultTest, everyRecipeMeasuresAsTheSizeModelSaysNow)
{
    // Both settings are run because the expected size is asked of the same scenario, so it has to
    // follow the games switch just as the scan does.
    for (const bool games : {true, false}) {
        DemoScenario demo = standardScenario();
        demo.setHasGames(games);
        const ScanResult scan = demo.scanResult(ScanKind::quick, {}, 0, std::nullopt);
        for (std::string_view id : DemoScenario::recipeOrder()) {
            const RuleScanResult* result = scan.result(id);
            // Stops the test when a recipe has no result, as the lines below dereference the
            // pointer.
            ASSERT_NE(result, nullptr) << id;
            EXPECT_EQ(result->measurement.allocatedBytes,
                      DemoScenario::bytes(demo.gigabytes(id, 0)))
                << id << (games ? "" : " without games");
            std::int64_t logical = 0;
            for (const FindingItem& item : result->items)
                logical += item.logicalBytes;
            // The application data also counts bytes that belong to none of its items, so its
            // total cannot be rebuilt from the rows. For the other recipes the logical size is
            // exactly the sum of their items.
            if (id != "apps.data") {
                EXPECT_EQ(result->measurement.logicalBytes, logical) << id;
            }
            EXPECT_EQ(result->measurement.itemCount,
                      static_cast<std::int64_t>(result->items.size()));
        }
    }
}

TEST_F(DemoScanResultTest, resultsComeInTheDemoOrderWithTheComputedThreeLast)
{
    const DemoScenario demo = standardScenario();
    const ScanResult scan = demo.scanResult(ScanKind::full, {}, 0, std::nullopt);
    std::vector<std::string> expected(DemoScenario::recipeOrder().begin(),
                                      DemoScenario::recipeOrder().end());
    expected.insert(expected.end(),
                    {"system.local-snapshots", "system.reclaimable-space", "pellune.unclassified"});
    EXPECT_EQ(ids(scan), expected);

    // A scenario built without a rule has no result for it, not even an empty one, and the
    // remaining results keep their order. That holds for a computed result as well as for a
    // recipe.
    const DemoScenario fewer(wednesdayNoon,
                             rulesWithout({"android.system-images", "system.reclaimable-space"}));
    const ScanResult partial = fewer.scanResult(ScanKind::full, {}, 0, std::nullopt);
    std::erase(expected, "android.system-images");
    std::erase(expected, "system.reclaimable-space");
    EXPECT_EQ(ids(partial), expected);
}

TEST_F(DemoScanResultTest, scanFieldsDescribeTheFictionalComputer)
{
    const DemoScenario demo = standardScenario();
    const ScanResult scan = demo.scanResult(ScanKind::quick, {}, 0, std::nullopt);
    EXPECT_EQ(scan.kind, ScanKind::quick);
    // With no start time given, the scan is placed just before the scenario's now: it starts 40
    // seconds earlier and ends 38 seconds earlier, so it lasts 2 seconds.
    EXPECT_EQ(scan.startedAt, demo.now().addingSeconds(-40));
    EXPECT_EQ(scan.finishedAt, demo.now().addingSeconds(-38));
    EXPECT_EQ(scan.volume, demo.volume(0, 0));
    EXPECT_EQ(scan.system, DemoScenario::systemInfo());
    EXPECT_EQ(scan.enabledTiers, allTiers);
    EXPECT_EQ(scan.localSnapshots, demo.systemFacts(allTiers, 0).localSnapshots);
    EXPECT_EQ(scan.startupVolumes, (StartupVolumes{17'200'000'000, 4'600'000'000, 4'300'000'000}));
    EXPECT_EQ(scan.trashBytes, 1'600'000'000);
    EXPECT_FALSE(scan.trashIsPartial);
    ASSERT_TRUE(scan.games);
    EXPECT_EQ(scan.games->entries.size(), 6u);
    // The scan names the six games but gives none of them a size.
    EXPECT_TRUE(std::none_of(scan.games->entries.begin(), scan.games->entries.end(),
                             [](const GameFacts::Entry& entry) { return entry.bytes; }));
    EXPECT_FALSE(scan.wasCancelled);
    // Folder sizes are neither included nor announced as pending in this result.
    EXPECT_FALSE(scan.folders);
    EXPECT_FALSE(scan.pendingFolders);

    const Date start = demo.date(3);
    // A given start time replaces the 40-second offset, while the length of 2 seconds stays the
    // same.
    const ScanResult timed = demo.scanResult(ScanKind::scheduled, {}, 0, start);
    EXPECT_EQ(timed.startedAt, start);
    EXPECT_EQ(timed.finishedAt, start.addingSeconds(2));
}

TEST_F(DemoScanResultTest, removedItemsLeaveByIdentityOrByPath)
{
    const DemoScenario demo = standardScenario();
    const auto environments = demo.items("conda.environments");
    ASSERT_EQ(environments.size(), 3u);
    // An item's identity is its path, then "#" and the tool's own identifier. The removal set
    // below may hold either this full form or the bare path.
    EXPECT_EQ(environments[0].id(), environments[0].url + "#torch-cuda");

    const auto pip = demo.items("pip.cache");
    // One environment is removed by identity, the next by path, and the third is named with a
    // foreign identifier, so exactly one of the three must be left.
    const std::set<std::string> removed{environments[0].id(), environments[1].url, pip[0].url,
                                        // a path with the wrong tool identifier takes nothing
                                        environments[2].url + "#another-environment"};
    const ScanResult scan = demo.scanResult(ScanKind::quick, removed, 0, std::nullopt);

    const RuleScanResult* left = scan.result("conda.environments");
    ASSERT_EQ(left->items.size(), 1u);
    EXPECT_EQ(left->items[0].url, environments[2].url);
    // The recipe's size is that of the one environment left, and the status stays measured as long
    // as an item remains.
    EXPECT_EQ(left->measurement.allocatedBytes, 9'600'000'000);
    EXPECT_TRUE(left->subjects.empty()) << "conda's environments are no public subjects";
    EXPECT_EQ(left->status, MeasurementStatus::measured);

    const RuleScanResult* gone = scan.result("pip.cache");
    // Once its last item is removed, a recipe still has a result, but with status notPresent and a
    // size of zero.
    EXPECT_EQ(gone->status, MeasurementStatus::notPresent);
    EXPECT_EQ(gone->measurement, SizeMeasurement::zero());
    EXPECT_TRUE(gone->items.empty());

    // The application data keeps its games and test-harness bytes without
    // any of its own items.
    std::set<std::string> allData;
    for (const FindingItem& item : demo.items("apps.data"))
        allData.insert(item.url);
    const ScanResult withoutData = demo.scanResult(ScanKind::quick, allData, 0, std::nullopt);
    const RuleScanResult* data = withoutData.result("apps.data");
    EXPECT_EQ(data->status, MeasurementStatus::notPresent);
    // Unlike pip's cache above, the status here is notPresent while the size is not zero, so the
    // status alone does not tell whether a result has bytes.
    EXPECT_EQ(data->measurement.allocatedBytes, 79'400'000'000); // 9.8 + 69.6
    EXPECT_EQ(data->measurement.itemCount, 0);
}

TEST_F(DemoScanResultTest, computedResultsExplainTheRestOfTheVolume)
{
    const DemoScenario demo = standardScenario();
    const ScanResult scan = demo.scanResult(ScanKind::quick, {}, 0, std::nullopt);
    const VolumeStats volume = demo.volume(0, 0);

    const RuleScanResult* snapshots = scan.result("system.local-snapshots");
    // Snapshots are known to exist but have no size, hence notMeasurable with zero bytes, where an
    // absent thing is notPresent. Their number is told in the subjects instead.
    EXPECT_EQ(snapshots->status, MeasurementStatus::notMeasurable);
    EXPECT_EQ(snapshots->measurement, SizeMeasurement::zero());
    EXPECT_EQ(snapshots->subjects,
              (std::vector<std::string>{"3 backup snapshots", "1 system update snapshot"}));
    EXPECT_TRUE(snapshots->note);

    // Linux frees no space by itself: nothing is found where the other
    // system's purgeable space would be, as on a live Linux computer.
    const RuleScanResult* purgeable = scan.result("system.reclaimable-space");
    EXPECT_EQ(purgeable->status, MeasurementStatus::notPresent);
    EXPECT_EQ(purgeable->measurement, SizeMeasurement::zero());
    EXPECT_EQ(volume.importantAvailableBytes, volume.availableBytes);

    // Used space minus what the recipes measured.
    std::int64_t classified = 0;
    // The three computed results are left out of this sum; adding the unclassified one would make
    // the remainder depend on itself.
    for (std::string_view id : DemoScenario::recipeOrder())
        classified += scan.result(id)->measurement.allocatedBytes;
    const RuleScanResult* unclassified = scan.result("pellune.unclassified");
    EXPECT_EQ(unclassified->measurement.allocatedBytes, volume.usedBytes() - classified);
    // In numbers, 477.01 GB used minus 334.21 GB measured leaves 142.8 GB unclassified.
    EXPECT_EQ(unclassified->measurement.allocatedBytes, 477'010'000'000 - 334'210'000'000);
    EXPECT_EQ(scan.classifiedBytes(), classified);

    // A large enough freed count would make used space smaller than what the
    // items still claim: the remainder stops at 0.
    const ScanResult freed = demo.scanResult(ScanKind::quick, {}, 400'000'000'000, std::nullopt);
    // Freeing 400 GB leaves about 77 GB in use against 334.21 GB still claimed, which would give a
    // negative remainder without the limit.
    EXPECT_EQ(freed.result("pellune.unclassified")->measurement.allocatedBytes, 0);
    EXPECT_EQ(freed.volume->availableBytes, volume.availableBytes + 400'000'000'000);

    DemoScenario huge = standardScenario();
    huge.setExtraSystemDataGigabytes(420);
    // No recipe claims the extra 420 GB, so the remainder grows by all of it, from 142.8 GB to
    // 562.8 GB.
    EXPECT_EQ(huge.scanResult(ScanKind::quick, {}, 0, std::nullopt)
                  .result("pellune.unclassified")
                  ->measurement.allocatedBytes,
              unclassified->measurement.allocatedBytes + 420'000'000'000);
}

TEST_F(DemoScanResultTest, itemRowsCarryTheirOwnFacts)
{
    const DemoScenario demo = standardScenario();
    const ScanResult scan = demo.scanResult(ScanKind::quick, {}, 0, std::nullopt);

    const RuleScanResult* disks = scan.result("libvirt.images");
    // Logical and allocated size differ for a sparse file, and the note must quote the same two
    // figures.
    EXPECT_EQ(disks->measurement.logicalBytes, 64'000'000'000);
    EXPECT_EQ(disks->measurement.allocatedBytes, 22'800'000'000);
    EXPECT_EQ(disks->note, "win11.qcow2 is a sparse file: 64 GB logical size, 22.8 GB actually "
                           "allocated on disk.");
    for (std::string_view id : DemoScenario::recipeOrder()) {
        if (id != "libvirt.images") {
            EXPECT_FALSE(scan.result(id)->note) << id;
        }
    }

    const auto models = demo.items(DemoScenario::modelsRecipeID);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].url, "/home/demo/.ollama/models");
    EXPECT_EQ(models[0].label, "models");
    EXPECT_EQ(models[0].allocatedBytes, 14'100'000'000);
    EXPECT_EQ(models[0].modified, demo.date(6));

    const auto caches = demo.items("apps.caches");
    const auto mail = std::find_if(caches.begin(), caches.end(),
                                   [](const FindingItem& i) { return i.label == "evolution"; });
    // Checked before the iterator is dereferenced, since find_if returns end() when no label
    // matches.
    ASSERT_NE(mail, caches.end());
    // An ineligible item is still listed among the recipe's rows; it is marked, not left out.
    EXPECT_FALSE(mail->isEligible);
    EXPECT_EQ(scan.result("apps.caches")->measurement.allocatedBytes, 9'800'000'000);

    const auto temporary = demo.items("system.temporary-files");
    // The temporary folder stays a literal {tmp} placeholder in the path, whereas home paths are
    // written out in full.
    EXPECT_EQ(temporary[0].url, "{tmp}/export-render-4K.mov");
    EXPECT_EQ(temporary[0].label, "export-render-4K.mov");
    EXPECT_EQ(demo.items("pip.cache")[0].url, "/home/demo/.cache/pip");
    // 17,280 seconds are 0.2 days, or 4 hours and 48 minutes.
    EXPECT_EQ(demo.items("gradle.cache")[0].modified, demo.now().addingSeconds(-17'280));

    const auto runtimes = demo.items("flatpak.unused-runtimes");
    ASSERT_EQ(runtimes.size(), 4u);
    // The label joins the runtime's name and branch with a space, while the path has the
    // architecture between them.
    EXPECT_EQ(runtimes[0].label, "org.gnome.Platform 46");
    EXPECT_EQ(runtimes[0].url,
              "/home/demo/.local/share/flatpak/runtime/org.gnome.Platform/x86_64/46");

    const auto environments = demo.items("conda.environments");
    EXPECT_EQ(environments[2].label, "llm-finetune");
    // Last use and last change are separate dates: this environment was used 0.2 days ago but
    // changed earlier. The first environment has the same date for both.
    EXPECT_EQ(environments[2].lastUsed, demo.now().addingSeconds(-17'280));
    EXPECT_EQ(environments[2].modified, demo.date(4));
    EXPECT_EQ(environments[0].lastUsed, environments[0].modified);

    const auto virtualenvs = demo.items("poetry.virtualenvs");
    EXPECT_EQ(std::count_if(virtualenvs.begin(), virtualenvs.end(),
                            [](const FindingItem& i) { return i.isEligible; }),
              2);

    const auto backups = demo.items("dejadup.backups");
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].url, "/home/demo/deja-dup");
    EXPECT_EQ(backups[0].modified, demo.date(8));
    EXPECT_EQ(backups[1].modified, demo.date(380));
    EXPECT_FALSE(backups[0].deviceBackup) << "a backup of this computer, of no other device";

    // An unknown identifier gives an empty list just like a recipe with nothing to show, so an
    // empty answer does not prove that the identifier exists.
    for (std::string_view none : {"snap.disabled-revisions", "system.reclaimable-space", "unknown.recipe"})
        EXPECT_TRUE(demo.items(none).empty()) << none;
    // A recipe without items still appears in the scan, as notPresent.
    EXPECT_EQ(scan.result("snap.disabled-revisions")->status, MeasurementStatus::notPresent);
    EXPECT_TRUE(scan.result("snap.disabled-revisions")->subjects.empty());
}

// What Demo Mode shows is a Linux computer's: every place and name of its
// scan lies where Linux keeps it (the home under /home, the drives under
// /media) and names nothing of another system.
TEST_F(DemoScanResultTest, everyItemIsOfALinuxComputer)
{
    const DemoScenario demo = standardScenario();
    const ScanResult scan = demo.scanResult(ScanKind::quick, {}, 0, std::nullopt);
    int homeItems = 0;
    for (const RuleScanResult& result : scan.ruleResults) {
        for (const FindingItem& item : result.items) {
            // Adds the rule and path to any failure below, which would otherwise not say which
            // item it came from.
            SCOPED_TRACE(result.rule.id + ": " + item.url);
            EXPECT_EQ(korvane::testing::refusedWordIn(item.url), "");
            EXPECT_EQ(korvane::testing::refusedWordIn(item.label), "");
            // A path is either absolute or starts with the temporary-folder placeholder; a
            // relative or "~" path would fail.
            EXPECT_TRUE(item.url.starts_with("/") || item.url.starts_with("{tmp}/"));
            homeItems += item.url.starts_with("/home/demo/") ? 1 : 0;
        }
        for (const std::string& subject : result.subjects) {
            EXPECT_EQ(korvane::testing::refusedWordIn(subject), "") << subject;
        }
        if (result.note) {
            EXPECT_EQ(korvane::testing::refusedWordIn(*result.note), "") << *result.note;
        }
    }
    // Guards against passing on an empty scan: with no items the loops above would check nothing,
    // so more than 60 must lie in the demo home.
    EXPECT_GT(homeItems, 60);
}

} // namespace
} // namespace korvane::demo_scan_result_test
