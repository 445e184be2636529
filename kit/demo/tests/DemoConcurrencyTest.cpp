// Scans, clean-ups, Trash deletions and volume readings running at once on
// one demo world. Run under ThreadSanitizer too (the tsan preset); here it
// also checks that nothing is lost or counted twice between them.

#include "DemoFixtures.h"
#include "demo/DemoCleanupExecutor.h"
#include "demo/DemoScanner.h"
#include "demo/DemoTrash.h"
#include "demo/DemoVolumeInspector.h"

#include <atomic>
#include <thread>

namespace korvane::demo_concurrency_test {
namespace {

using namespace demotest;

// Adds nothing of its own and exists to pin the locale through DemoTest.
class DemoConcurrencyTest : public DemoTest {};

TEST_F(DemoConcurrencyTest, scansCleanUpsAndTrashDeletionsShareOneWorld)
{
    const auto world = std::make_shared<DemoWorld>(standardScenario(), std::set<std::string>{});
    // Planned before a thread starts, so the plan comes from an untouched world.
    const std::vector<PlanItem> plan =
        demoPlan(world->scenario(),
                 world->scanResult(ScanKind::quick, world->scenario().now(), allTiers, false, {}));
    // Distinct items, so each byte is recorded once.
    const std::vector<PlanItem> trashItems{
        planItem(plan, "pip.cache"), planItem(plan, "yarn.cache"), planItem(plan, "cargo.registry"),
        planItem(plan, "browsers.chrome"), planItem(plan, "vscode.cache")};
    const std::string trash = "/home/demo/.local/share/Trash/files/";
    // Trash names are the last component of each cleaned path, which is why cargo.registry shows
    // up as "cache".
    const std::vector<std::string> trashKeys{trash + "pip", trash + "yarn", trash + "cache",
                                             trash + "google-chrome", trash + "CachedData"};
    const std::int64_t baseAvailable = world->currentVolume().availableBytes;

    const DemoCleanupExecutor executor(world);
    const DemoScanner scanner(world, DemoScanner::testStepDelay);
    const DemoTrash demoTrash(world);
    const DemoVolumeInspector volumes(world);

    // Set to the full count before the threads start. Counting up instead would let the deleting
    // thread see zero at once and leave its loop.
    std::atomic<int> cleanUpsRunning{static_cast<int>(trashItems.size())};
    std::atomic<int> receipts{0};
    std::atomic<int> finishedScans{0};
    {
        // A jthread joins when destroyed, so the end of this block waits for all the work. The
        // checks after it read final values, and the locals captured by reference outlive the
        // threads.
        std::vector<std::jthread> threads;
        for (const PlanItem& item : trashItems)
            threads.emplace_back([&, item] {
                const auto outcome = executor.execute(std::span(&item, 1),
                                                      confirmationOf(std::span(&item, 1)), "", {});
                receipts += static_cast<int>(outcome.receipts.size());
                --cleanUpsRunning;
            });
        for (int s = 0; s < 3; ++s)
            threads.emplace_back([&] {
                ScanRequest request;
                request.enabledTiers = allTiers;
                request.measuresFolders = true;
                for (std::string_view id : {"pip.cache", "yarn.cache", "npm.cache"})
                    request.rules.push_back(*bundledRules().rule(id));
                for (int round = 0; round < 3; ++round) {
                    Channel<ScanUpdate> stream = scanner.scan(request);
                    // Reads until the channel has no more updates. Three threads with three rounds
                    // each give the nine finished scans checked below.
                    while (auto update = stream.receive())
                        if (update->isFinished())
                            ++finishedScans;
                }
            });
        threads.emplace_back([&] {
            while (cleanUpsRunning > 0) {
                // The keys are deleted whether or not their items have arrived yet, so deletions
                // fall before, between and after the moves.
                world->deleteFromTrash(trashKeys);
                // Moving to the Trash frees nothing and deleting only adds space, so no reading
                // may fall below the starting value, whatever the interleaving.
                EXPECT_GE(volumes.stats("/")->availableBytes, baseAvailable);
                for (const std::string& key : trashKeys)
                    (void)demoTrash.itemExists(key);
                (void)world->requestedPriorities();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    }
    // A clean-up can finish after the loop's last deletion but before its last check of the
    // counter. This pass, run after the join, takes what was left.
    world->deleteFromTrash(trashKeys);

    EXPECT_EQ(receipts, 5);
    EXPECT_EQ(finishedScans, 9);
    EXPECT_EQ(world->requestedPriorities().size(), 9u);
    // 0.4 + 0.8 + 1.9 + 1.4 + 0.7 GB through the Trash.
    EXPECT_EQ(world->freedBytes(), 5'200'000'000);
    EXPECT_EQ(world->currentVolume().availableBytes, baseAvailable + 5'200'000'000);
    for (const std::string& key : trashKeys)
        EXPECT_FALSE(demoTrash.itemExists(key));
    const ScanResult after =
        world->scanResult(ScanKind::quick, world->scenario().now(), allTiers, false, {});
    for (std::string_view id :
         {"pip.cache", "yarn.cache", "cargo.registry", "browsers.chrome", "vscode.cache"})
        EXPECT_EQ(after.result(id)->status, MeasurementStatus::notPresent) << id;
}

} // namespace
} // namespace korvane::demo_concurrency_test
