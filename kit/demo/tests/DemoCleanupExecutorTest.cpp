/*
 * Runs the demo executor on a simulated computer and checks that its receipts agree with what the
 * world reports afterwards. Most tests scan the world, plan from the scan, execute planned items
 * under a confirmation, then scan again or read the volume. The executor, the Trash and the scans
 * share one DemoWorld, so a change made through one is seen by the others. A plan has to be taken
 * before its items are executed, because a cleaned recipe is then reported as notPresent. Bytes
 * moved to the Trash count as freed only once they are deleted from it.
 */
#include "demo/DemoCleanupExecutor.h"

#include "DemoFixtures.h"
#include "demo/DemoInventory.h"
#include "demo/DemoStorageTools.h"
#include "demo/DemoTrash.h"
#include "demo/DemoVolumeInspector.h"

#include <algorithm>

namespace korvane::demo_cleanup_executor_test {
namespace {

using namespace demotest;

// GoogleTest builds a new fixture object for each test, so no test sees what another one moved or
// freed.
class DemoCleanupExecutorTest : public DemoTest {
protected:
    // Declared before executor and trash because members are initialized in declaration order and
    // both take this pointer in their initializers.
    std::shared_ptr<DemoWorld> world =
        std::make_shared<DemoWorld>(standardScenario(), std::set<std::string>{});
    DemoCleanupExecutor executor{world};
    DemoTrash trash{world};

    ScanResult scan() const
    {
        // The scan date is the scenario's fixed clock, not the real time, so ages and dates come
        // out the same on each run.
        return world->scanResult(ScanKind::quick, world->scenario().now(), allTiers, false, {});
    }
    // Scans again on each call, so the plan shows the world as it is at that moment. Tests keep
    // the result in a local before they execute anything.
    std::vector<PlanItem> plan() const { return demoPlan(world->scenario(), scan()); }

    // The demo computer runs Linux and has no simulators; to show the
    // executor's removal by a tool, the scan gains the other system's
    // simulator devices, two of them unavailable (eligible).
    std::vector<PlanItem> planWithSimulators() const
    {
        ScanResult withDevices = scan();
        RuleScanResult devices;
        // at() throws when the bundled set lacks this recipe, so the test fails here and not later
        // with an empty plan.
        devices.rule = bundledRules().rulesByID().at("xcode.simulator-devices");
        devices.status = MeasurementStatus::measured;
        // Starts from zero because the lambda below adds one device at a time. The three devices
        // come to 5.0 GB, of which the two eligible ones hold 2.1 GB.
        devices.measurement = SizeMeasurement::zero();
        // Appends one device to the result and adds its size to the total in the same step, so the
        // measurement and the item list cannot drift apart. It captures devices by reference, so
        // it must not be called after devices is moved into the scan.
        const auto device = [&](std::string id, std::string label, std::int64_t bytes,
                                bool eligible) {
            FindingItem item = FindingItem::make(
                "/home/demo/Library/Developer/CoreSimulator/Devices/" + id, std::move(label), bytes,
                bytes, world->scenario().date(5), std::nullopt, id, MeasurementStatus::measured,
                eligible, std::nullopt);
            SizeMeasurement one;
            one.logicalBytes = bytes;
            one.allocatedBytes = bytes;
            one.itemCount = 1;
            devices.measurement.add(one);
            devices.items.push_back(std::move(item));
        };
        // The ineligible device is measured like the others but must not become a target. It shows
        // that the plan takes two of the three.
        device("0A1B2C3D-1111-4A6B-8C7D-9E0F1A2B3C4D", "Phone 17 (27.0)", 2'900'000'000, false);
        device("0A1B2C3D-3333-4A6B-8C7D-9E0F1A2B3C4D", "Phone 15 (25.4)", 1'300'000'000, true);
        device("0A1B2C3D-4444-4A6B-8C7D-9E0F1A2B3C4D", "Phone SE (25.2)", 800'000'000, true);
        withDevices.ruleResults.push_back(std::move(devices));
        return demoPlan(world->scenario(), withDevices);
    }
};

TEST_F(DemoCleanupExecutorTest, trashActionRecordsItsItemsInTheSimulatedTrash)
{
    // planItem returns a copy, so the item outlives the temporary plan it came from.
    const PlanItem npm = planItem(plan(), "npm.cache");
    ASSERT_EQ(npm.action.mechanism, CleanupMechanism::trash);
    ASSERT_EQ(npm.action.targets.size(), 2u);
    const VolumeStats before = world->currentVolume();

    std::vector<CleanupProgress> progress;
    // A steady clock cannot be set back during the test, which a wall clock could be.
    const auto started = std::chrono::steady_clock::now();
    const CleanupOutcome outcome =
        executor.execute(std::span(&npm, 1), confirmationOf(std::span(&npm, 1)), "2026.3",
                         [&](const CleanupProgress& p) { progress.push_back(p); });
    // Two targets mean at least two pauses. Only the lower bound is checked, so a slow machine
    // cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2 * DemoCleanupExecutor::pausePerTarget);

    // Progress counts the targets already done: 0 of 2, then 1 of 2. There is no closing call with
    // 2 of 2, so a display cannot wait for one.
    EXPECT_EQ(progress,
              (std::vector<CleanupProgress>{{npm.action.title, 0, 2}, {npm.action.title, 1, 2}}));
    EXPECT_TRUE(outcome.rejections.empty());
    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    EXPECT_EQ(receipt.actionTitle, npm.action.title);
    EXPECT_EQ(receipt.ruleID, "npm.cache");
    EXPECT_EQ(receipt.ruleVersion, npm.action.rule.version);
    EXPECT_EQ(receipt.rulesetVersion, "2026.3");
    EXPECT_EQ(receipt.mechanism, CleanupMechanism::trash);
    // The items still take up space in the Trash, so the receipt stays open and the verified
    // fields checked below are empty.
    EXPECT_EQ(receipt.status, CleanupReceipt::Status::awaitingTrashEmpty);
    EXPECT_EQ(receipt.paths,
              (std::vector<ReceiptPath>{
                  {"~/.npm/_cacache/content-v2", "~/.local/share/Trash/files/content-v2",
                   1'500'000'000, ReceiptPath::Outcome::movedToTrash},
                  {"~/.npm/_cacache/index-v5", "~/.local/share/Trash/files/index-v5", 100'000'000,
                   ReceiptPath::Outcome::movedToTrash}}));
    // Both paths together: 1.5 GB and 0.1 GB.
    EXPECT_EQ(receipt.expectedRecoveryBytes, 1'600'000'000);
    EXPECT_EQ(receipt.availableBytesBefore, before.availableBytes);
    EXPECT_EQ(receipt.availableBytesAfter, before.availableBytes);
    EXPECT_FALSE(receipt.verifiedFreeSpaceChange);
    EXPECT_FALSE(receipt.verifiedAt);
    EXPECT_TRUE(receipt.movedToTrash);
    EXPECT_TRUE(receipt.reversible);
    EXPECT_EQ(receipt.warnings,
              std::vector<std::string>{"Demo Mode: nothing on this computer was changed."});
    EXPECT_TRUE(receipt.preventionCreated.empty());
    EXPECT_FALSE(receipt.snapshotNote);
    EXPECT_TRUE(receipt.isDemo);

    // The world keys Trash entries by absolute path, while the receipt above writes the same
    // entries with "~".
    EXPECT_TRUE(trash.itemExists("/home/demo/.local/share/Trash/files/content-v2"));
    EXPECT_TRUE(trash.itemExists("/home/demo/.local/share/Trash/files/index-v5"));
    // Nothing cleaned pip here, so this shows that itemExists does not simply agree to whatever
    // name it is given.
    EXPECT_FALSE(trash.itemExists("/home/demo/.local/share/Trash/files/pip"));
    EXPECT_FALSE(trash.itemExists("/home/demo/.npm/_cacache/content-v2"));
    const ScanResult next = scan();
    // A new scan no longer finds the recipe's files, yet free space is unchanged: the bytes have
    // changed place and are not gone.
    EXPECT_EQ(next.result("npm.cache")->status, MeasurementStatus::notPresent);
    EXPECT_EQ(next.volume->availableBytes, before.availableBytes);

    // Emptying the simulated Trash frees the bytes.
    world->deleteFromTrash({"/home/demo/.local/share/Trash/files/content-v2",
                            "/home/demo/.local/share/Trash/files/index-v5"});
    EXPECT_EQ(world->currentVolume().availableBytes, before.availableBytes + 1'600'000'000);
    EXPECT_FALSE(trash.itemExists("/home/demo/.local/share/Trash/files/content-v2"));
}

// What a clean-up moves to the Trash leaves the recipes and lies in the one
// demo Trash: the scan's Trash, the Trash page and the world all say the
// same, and the used space is still every byte in one place (recipes, the
// Trash, the estimate of the rest unchanged), never space nothing measured.
TEST_F(DemoCleanupExecutorTest, whatACleanUpMovesIsInTheOneDemoTrash)
{
    // Adds the Trash and the measured recipes, leaving out the estimate of unclassified space. A
    // move from a recipe to the Trash must leave this sum alone. A missing Trash figure counts as
    // -1, so it cannot pass for an empty Trash.
    const auto measuredOutsideTheEstimate = [](const ScanResult& result) {
        std::int64_t sum = result.trashBytes.value_or(-1);
        for (const RuleScanResult& rule : result.ruleResults)
            if (rule.rule.id != "pellune.unclassified")
                sum += rule.measurement.allocatedBytes;
        return sum;
    };
    const DemoStorageTools tools({}, [](double) {});
    const ScanResult before = scan();
    const DemoScenario::TrashContents initial = DemoScenario::initialTrash;
    EXPECT_EQ(before.trashBytes, initial.allocatedBytes);
    // The world, the scan and the Trash page each give their own figure, so all three are compared
    // before anything moves.
    EXPECT_EQ(world->trash(), initial);
    EXPECT_EQ(tools.trashReport(world->scenario().now(), world->trash()).allocatedBytes(),
              initial.allocatedBytes);

    const std::vector<PlanItem> items{planItem(plan(), "npm.cache"), planItem(plan(), "pip.cache")};
    const CleanupOutcome outcome =
        executor.execute(items, confirmationOf(items), "2026.3", [](const CleanupProgress&) {});
    ASSERT_EQ(outcome.receipts.size(), 2u);
    // Totals are taken from the receipts, so the checks below compare what the executor claims
    // with what the world holds. Here 1.6 GB of npm.cache and 0.4 GB of pip.cache make 2.0 GB.
    std::int64_t moved = 0;
    std::int64_t entries = 0;
    for (const CleanupReceipt& receipt : outcome.receipts) {
        moved += receipt.expectedRecoveryBytes;
        entries += static_cast<std::int64_t>(receipt.paths.size());
    }
    // Guards the equalities below, which would also hold if nothing had been moved.
    ASSERT_GT(moved, 1'000'000'000);

    const ScanResult after = scan();
    EXPECT_EQ(after.trashBytes, initial.allocatedBytes + moved);
    // The Trash gains one entry for each receipt path, not one for each recipe.
    EXPECT_EQ(world->trash().itemCount, initial.itemCount + entries);
    const TrashScanReport page = tools.trashReport(world->scenario().now(), world->trash());
    EXPECT_EQ(page.allocatedBytes(), *after.trashBytes);
    EXPECT_EQ(page.itemCount(), initial.itemCount + entries);
    EXPECT_EQ(after.volume->availableBytes, before.volume->availableBytes);
    EXPECT_EQ(measuredOutsideTheEstimate(after), measuredOutsideTheEstimate(before));

    // Emptied, the Trash is back to what it held and the space is free.
    std::vector<std::string> keys;
    for (const CleanupReceipt& receipt : outcome.receipts)
        for (const ReceiptPath& path : receipt.paths)
            keys.push_back(DemoScenario::pathContext().unabbreviate(*path.trashPath));
    world->deleteFromTrash(keys);
    // Compares the whole contents, so both the bytes and the item count must be back, and the
    // entries that were there from the start must have survived.
    EXPECT_EQ(world->trash(), initial);
    EXPECT_EQ(scan().trashBytes, initial.allocatedBytes);
    EXPECT_EQ(world->currentVolume().availableBytes, before.volume->availableBytes + moved);
}

TEST_F(DemoCleanupExecutorTest, simulatorToolActionFreesItsBytesAtOnce)
{
    const PlanItem devices = planItem(planWithSimulators(), "xcode.simulator-devices");
    ASSERT_EQ(devices.action.mechanism, CleanupMechanism::simctlDeleteUnavailable);
    ASSERT_EQ(devices.action.targets.size(), 2u); // the two eligible devices
    const VolumeStats before = world->currentVolume();

    // The last argument is an empty callback, so execute has to work without anyone listening for
    // progress.
    const CleanupOutcome outcome = executor.execute(
        std::span(&devices, 1), confirmationOf(std::span(&devices, 1)), "2026.3", {});
    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    EXPECT_EQ(receipt.status, CleanupReceipt::Status::verified);
    // A device removed by the tool is recorded under its label, not its folder, and has no Trash
    // path because there is nothing to put back.
    EXPECT_EQ(
        receipt.paths,
        (std::vector<ReceiptPath>{
            {"Phone 15 (25.4)", std::nullopt, 1'300'000'000, ReceiptPath::Outcome::removedByTool},
            {"Phone SE (25.2)", std::nullopt, 800'000'000, ReceiptPath::Outcome::removedByTool}}));
    // The tool's removal passes through no Trash, so the change can be verified at once: 1.3 GB
    // and 0.8 GB make 2.1 GB. The receipt, the volume and the freed total must all show the same
    // figure.
    EXPECT_EQ(receipt.verifiedFreeSpaceChange, 2'100'000'000);
    EXPECT_TRUE(receipt.verifiedAt);
    EXPECT_FALSE(receipt.movedToTrash);
    EXPECT_FALSE(receipt.reversible);
    EXPECT_EQ(receipt.availableBytesAfter, before.availableBytes + 2'100'000'000);
    EXPECT_EQ(world->currentVolume().availableBytes, before.availableBytes + 2'100'000'000);
    EXPECT_EQ(world->freedBytes(), 2'100'000'000);
}

TEST_F(DemoCleanupExecutorTest, refusedActionsChangeNothing)
{
    const std::vector<PlanItem> items = planWithSimulators();
    const PlanItem pip = planItem(items, "pip.cache");
    const PlanItem devices = planItem(items, "xcode.simulator-devices");
    const PlanItem both[] = {pip, devices};

    // Confirms only the devices and then withdraws the consent to permanent removal. Each of the
    // two items is thus refused for its own reason: pip because its ID is absent, the devices
    // because their removal cannot be undone.
    CleanupConfirmation notConfirmed = confirmationOf(std::span(&devices, 1));
    notConfirmed.acknowledgedPermanentActions = false;
    const CleanupOutcome outcome = executor.execute(both, notConfirmed, "2026.3", {});
    EXPECT_TRUE(outcome.receipts.empty());
    ASSERT_EQ(outcome.rejections.size(), 2u);
    // Rejections come in the order of the items passed in.
    EXPECT_EQ(outcome.rejections[0].id, pip.id());
    EXPECT_EQ(outcome.rejections[0].title, pip.action.title);
    EXPECT_EQ(outcome.rejections[0].reason,
              CleanupRejection::of(CleanupRejection::Kind::notConfirmed));
    EXPECT_EQ(outcome.rejections[1].reason,
              CleanupRejection::of(CleanupRejection::Kind::permanentNotAcknowledged));

    // A guided recipe never runs.
    const PlanItem guided = planItem(items, "go.module-cache");
    // The guided item is confirmed in full, so its refusal cannot come from a missing
    // confirmation.
    const CleanupOutcome guidedOutcome =
        executor.execute(std::span(&guided, 1), confirmationOf(std::span(&guided, 1)), "", {});
    ASSERT_EQ(guidedOutcome.rejections.size(), 1u);

    // Neither the freed bytes nor a new scan may show a trace of the refused actions.
    EXPECT_EQ(world->freedBytes(), 0);
    EXPECT_EQ(scan().result("pip.cache")->items.size(), 1u);
}

TEST_F(DemoCleanupExecutorTest, trashPathsAreWrittenAgainstTheDemoHome)
{
    // Targets the validator would never pass, to show how paths are written:
    // the home itself, a name shared by two folders, a path outside the home.
    PlanItem item = planItem(plan(), "pip.cache");
    const auto target = [](std::string url, std::int64_t bytes) {
        return FindingItem::make(std::move(url), std::nullopt, bytes, bytes, std::nullopt,
                                 std::nullopt, std::nullopt, MeasurementStatus::measured, true,
                                 std::nullopt);
    };
    // Each size is a different power of ten, so a sum shows which targets are in it. For example,
    // 1110 is 10 + 100 + 1000 without the home's 1.
    item.action.targets = {target("/home/demo", 1), target("/home/demo/a/cache", 10),
                           target("/home/demo/b/cache", 100), target("/opt/cache", 1000)};
    const CleanupOutcome outcome =
        executor.execute(std::span(&item, 1), confirmationOf(std::span(&item, 1)), "", {});
    ASSERT_EQ(outcome.receipts.size(), 1u);
    std::vector<std::string> original;
    std::vector<std::optional<std::string>> trashed;
    for (const ReceiptPath& path : outcome.receipts[0].paths) {
        original.push_back(path.originalPath);
        trashed.push_back(path.trashPath);
    }
    // The home itself becomes a bare "~", paths below it are abbreviated, and a path outside it
    // stays absolute.
    EXPECT_EQ(original, (std::vector<std::string>{"~", "~/a/cache", "~/b/cache", "/opt/cache"}));
    // Each Trash path is built from the last path component alone, with no number added when names
    // repeat. Three targets therefore share one entry.
    EXPECT_EQ(trashed,
              (std::vector<std::optional<std::string>>{
                  "~/.local/share/Trash/files/demo", "~/.local/share/Trash/files/cache",
                  "~/.local/share/Trash/files/cache", "~/.local/share/Trash/files/cache"}));

    // One entry holds every "cache".
    world->deleteFromTrash({"/home/demo/.local/share/Trash/files/cache"});
    // The three shared targets are freed together, and the home's single byte stays in the Trash
    // under "demo".
    EXPECT_EQ(world->freedBytes(), 1110);
}

TEST_F(DemoCleanupExecutorTest, demoTrashMovesNothingAndPuttingBackChangesNothing)
{
    const PlanItem pip = planItem(plan(), "pip.cache");
    executor.execute(std::span(&pip, 1), confirmationOf(std::span(&pip, 1)), "", {});
    const std::string key = "/home/demo/.local/share/Trash/files/pip";
    ASSERT_TRUE(trash.itemExists(key));

    // The restore reports success, but the checks below find the entry still in the Trash and the
    // recipe still empty.
    EXPECT_TRUE(trash.moveItem(ValidatedRestore{}));
    const auto moved = trash.trashItem(ValidatedTarget{});
    // There are two layers: the outer result says the call succeeded, the inner one is empty
    // because no item was moved. The outer one is asserted first, since the next line dereferences
    // it.
    ASSERT_TRUE(moved);
    EXPECT_FALSE(*moved);
    EXPECT_FALSE(trash.recordedOrigin(key));
    EXPECT_TRUE(trash.itemExists(key));
    EXPECT_EQ(scan().result("pip.cache")->status, MeasurementStatus::notPresent);
    EXPECT_EQ(world->freedBytes(), 0);

    const DemoVolumeInspector volumes(world);
    EXPECT_EQ(volumes.stats("/"), world->currentVolume());
    // The path makes no difference: even one that does not exist gets the world's single volume.
    EXPECT_EQ(volumes.stats("/nowhere/at/all"), world->currentVolume());
    EXPECT_FALSE(volumes.startupDevice());
}

TEST(DemoInventoryTest, answersFromTheFictionalComputersApplications)
{
    const DemoInventory inventory(DemoScenario::installedBundleIDs(),
                                  DemoScenario::runningBundleIDs());
    EXPECT_TRUE(inventory.isInstalled("com.google.android.studio"));
    // IDs are compared with case, so "Android" does not match "android".
    EXPECT_FALSE(inventory.isInstalled("com.google.Android.studio"));
    // A prefix of an installed ID is not a match here, unlike in installedBundleIDs below.
    EXPECT_FALSE(inventory.isInstalled("com.google"));
    EXPECT_TRUE(inventory.isRunning("com.spotify.client"));
    EXPECT_FALSE(inventory.isRunning("com.google.android.studio"));
    // The order is by byte value, so the capital T sorts before the small f.
    EXPECT_EQ(inventory.installedBundleIDs("org.mozilla."),
              (std::vector<std::string>{"org.mozilla.Thunderbird", "org.mozilla.firefox"}));
    EXPECT_TRUE(inventory.installedBundleIDs("net.").empty());
    // An empty prefix matches all installed IDs.
    const auto all = inventory.installedBundleIDs("");
    EXPECT_EQ(all.size(), 15u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_FALSE(inventory.isInstalledNamed("kdenlive"));
}

} // namespace
} // namespace korvane::demo_cleanup_executor_test
