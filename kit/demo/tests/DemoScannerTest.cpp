#include "demo/DemoScanner.h"

#include "DemoFixtures.h"
#include "support/CancellationError.h"
#include "testing/Patience.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace korvane::demo_scanner_test {
namespace {

using namespace demotest;
using namespace std::chrono_literals;

// A pause no scan of these tests may wait out: a test that sees its result
// before the patience ends proves the pause was skipped or cut short.
constexpr auto neverWaitedOut = std::chrono::hours(24);

// The stream's next update, received as the test's patience allows: a stream
// that gives nothing by then is cancelled, so receive() throws
// CancellationError instead of waiting for a day.
std::optional<ScanUpdate> receiveWithinPatience(Channel<ScanUpdate>& stream)
{
    std::stop_source giveUp;
    std::jthread watchdog([&giveUp](const std::stop_token& received) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, received, korvane::testing::patience, [] { return false; });
        if (!received.stop_requested()) {
            giveUp.request_stop();
        }
    });
    return stream.receive(giveUp.get_token());
}

class DemoScannerTest : public DemoTest {
protected:
    std::shared_ptr<DemoWorld> world =
        std::make_shared<DemoWorld>(standardScenario(), std::set<std::string>{});

    static ScanRequest request(std::vector<std::string_view> ruleIDs)
    {
        ScanRequest request;
        request.kind = ScanKind::full;
        request.enabledTiers = allTiers;
        for (std::string_view id : ruleIDs)
            request.rules.push_back(*bundledRules().rule(id));
        return request;
    }

    // Whether every scan thread let go of the world within the patience,
    // when only the fixture and one scanner are meant to hold it.
    bool producersEnded() const
    {
        const auto deadline = std::chrono::steady_clock::now() + korvane::testing::patience;
        while (world.use_count() > 2) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

// A recipe the demo computer has nothing of (the other system's Xcode
// folders) is counted but never named: the step before stays.
TEST_F(DemoScannerTest, streamsOneProgressPerRecipeThenTheResult)
{
    const DemoScanner scanner(world, DemoScanner::testStepDelay);
    ScanRequest asked =
        request({"xcode.derived-data", "pip.cache", "xcode.archives", "npm.cache", "downloads.aged"});
    asked.measuresFolders = true;
    asked.pinnedFolders = {"Music/GarageBand"};
    asked.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    Channel<ScanUpdate> stream = scanner.scan(asked);

    std::vector<ScanProgress> progress;
    std::optional<ScanResult> result;
    while (auto update = stream.receive()) {
        ASSERT_FALSE(result) << "nothing may follow the result";
        if (update->isFinished())
            result = *update->result();
        else
            progress.push_back(*update->progressValue());
    }
    ASSERT_EQ(progress.size(), 5u);
    const std::string pip = bundledRules().rule("pip.cache")->title;
    const std::string titles[] = {"Reading disk capacity", pip, pip,
                                  bundledRules().rule("npm.cache")->title,
                                  bundledRules().rule("downloads.aged")->title};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(progress[i].fractionCompleted, double(i + 1) / 5);
        EXPECT_EQ(progress[i].completedRules, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(progress[i].totalRules, 5);
        EXPECT_EQ(progress[i].currentLabel, titles[i]);
        EXPECT_EQ(progress[i].bytesMeasured, 0);
    }

    // The result is the world's for the request, whatever recipes it named.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, ScanKind::full);
    EXPECT_EQ(result->enabledTiers, asked.enabledTiers);
    EXPECT_EQ(result->ruleResults.size(), 43u);
    EXPECT_EQ(result->result("downloads.aged")->status, MeasurementStatus::skippedForAccess);
    ASSERT_TRUE(result->folders);
    EXPECT_EQ(result->folders->bytes.at("Music/GarageBand"), 960'000'000);
    EXPECT_EQ(result->finishedAt, result->startedAt.addingSeconds(2));
    EXPECT_TRUE(producersEnded());
}

TEST_F(DemoScannerTest, requestWithoutRecipesFinishesAtOnce)
{
    // Without a recipe there is no step, so no pause before the result.
    const DemoScanner scanner(world, neverWaitedOut);
    Channel<ScanUpdate> stream = scanner.scan(request({}));
    const auto update = receiveWithinPatience(stream);
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->isFinished());
    EXPECT_FALSE(stream.receive());
}

TEST_F(DemoScannerTest, cancellingInAPauseKeepsTheUpdatesBeforeItAndCutsThePauseShort)
{
    // The first update comes at once, then a pause of a day; the consumer
    // stops inside it, and the producer must end long before the pause would.
    const DemoScanner scanner(world, neverWaitedOut);
    Channel<ScanUpdate> stream = scanner.scan(request({"pip.cache", "npm.cache", "uv.cache"}));
    const auto first = receiveWithinPatience(stream);
    ASSERT_TRUE(first);
    stream.cancel();
    EXPECT_THROW(stream.receive(), CancellationError);
    ASSERT_TRUE(first->progressValue());
    EXPECT_EQ(first->progressValue()->completedRules, 1);
    EXPECT_TRUE(producersEnded());
}

TEST_F(DemoScannerTest, droppingTheStreamStopsTheProducer)
{
    const DemoScanner scanner(world, neverWaitedOut);
    {
        Channel<ScanUpdate> stream = scanner.scan(request({"pip.cache", "npm.cache"}));
        ASSERT_TRUE(stream.receive());
    }
    EXPECT_TRUE(producersEnded());
}

TEST_F(DemoScannerTest, everyScanRecordsItsPriorityEvenUnread)
{
    const DemoScanner scanner(world, DemoScanner::testStepDelay);
    ScanRequest background = request({"pip.cache"});
    background.priority = TaskPriority::background;
    scanner.scan(request({"pip.cache"}));
    scanner.scan(background);
    EXPECT_EQ(world->requestedPriorities(),
              (std::vector{TaskPriority::utility, TaskPriority::background}));
    EXPECT_TRUE(producersEnded());
    EXPECT_THROW(DemoScanner(nullptr, 1ms), std::invalid_argument);
}

} // namespace
} // namespace korvane::demo_scanner_test
