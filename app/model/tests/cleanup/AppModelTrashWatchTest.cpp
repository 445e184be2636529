// The watch of the home Trash folder on a fixture home: the event form runs
// whatever the windows do, the polling form only while a main window is
// shown, a burst of changes asks for at most two refreshes, and the watch
// survives the Trash folder being removed and made again. A refresh and a
// check of a clean-up look for each moved item on a worker, whatever the
// number of items.

#include "common/ModelTestSupport.h"
#include "model/ModelTask.h"
#include "model/StorageToolsModel.h"
#include "testing/EventLoopWait.h"

#include <QTest>
#include <atomic>
#include <thread>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::app::app_model_trash_watch_test {
namespace {

namespace fs = std::filesystem;
using testing::TestDefaults;

// Every Trash outcome refresh reads the volume once: the reads count them.
class CountingVolume final : public VolumeInspecting {
public:
    std::expected<VolumeStats, VolumeError> stats(const std::string&) const override
    {
        ++reads;
        return std::unexpected(VolumeError{});
    }
    std::optional<std::string> startupDevice() const override { return std::nullopt; }
    mutable std::atomic<int> reads = 0;
};

template <class Predicate> bool settle(Predicate done)
{
    return korvane::testing::processUntil(std::move(done));
}

struct Fixture {
    korvane::testing::TempDir home;
    TestDefaults defaults;
    std::shared_ptr<CountingVolume> volume = std::make_shared<CountingVolume>();
    std::unique_ptr<AppModel> model;
    fs::path trash = home.path() / ".local/share/Trash";

    explicit Fixture(bool demo = false)
    {
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
        AppServices services =
            demo ? testing::demoServices() : testing::liveServices(home.path().string());
        services.volumeInspector = volume;
        model = std::make_unique<AppModel>(services, defaults.overrides());
        model->setTrashWatchTiming(std::chrono::milliseconds(60), std::chrono::milliseconds(100));
        model->setIsLoaded(true);
    }
    ~Fixture()
    {
        model.reset();
        drainWorkerJobs();
    }
    // The refreshes asked for within `milliseconds`.
    int refreshesWithin(int milliseconds) const
    {
        const int before = volume->reads;
        QTest::qWait(milliseconds);
        drainWorkerJobs();
        return volume->reads - before;
    }
};

TEST(appModelTrashWatch, theEventFormRunsWithoutWindowsAndFoldsABurstIntoAtMostTwoRefreshes)
{
    Fixture f;
    f.model->setIsMainWindowOpen([] { return false; });
    f.model->startTrashWatch();
    ASSERT_TRUE(f.model->trashWatchUsesEvents());
    ASSERT_TRUE(f.model->trashMonitor());
    EXPECT_TRUE(f.model->trashMonitor()->usesEvents());
    EXPECT_EQ(f.model->trashMonitor()->trashFolder(), f.trash.string());
    f.model->updateTrashWatch(false); // windows do not matter to the event form
    ASSERT_TRUE(f.model->trashMonitor());
    EXPECT_EQ(f.refreshesWithin(200), 0); // nothing changed, nothing asked

    for (int i = 0; i < 30; ++i) {
        f.home.writeFile(".local/share/Trash/files/item" + std::to_string(i), "x");
    }
    const int refreshes = f.refreshesWithin(600);
    EXPECT_GE(refreshes, 1);
    EXPECT_LE(refreshes, 2);

    // The Trash emptied by another program, folder and all, then made again.
    fs::remove_all(f.trash);
    EXPECT_GE(f.refreshesWithin(400), 1);
    const int beforeRemade = f.volume->reads;
    f.home.writeFile(".local/share/Trash/files/later", "x");
    EXPECT_TRUE(settle([&] { return f.volume->reads > beforeRemade; }));

    f.model->shutDown();
    EXPECT_FALSE(f.model->trashMonitor());
    f.home.writeFile(".local/share/Trash/files/after", "x");
    EXPECT_EQ(f.refreshesWithin(300), 0);
}

// The Trash page follows the Trash: once measured, it is measured again
// when the Trash changes outside Korvane.
TEST(appModelTrashWatch, aChangeMeasuresTheTrashPageAgain)
{
    Fixture f;
    f.model->startTrashWatch();
    StorageToolsModel& tools = f.model->storageTools();
    tools.measureTrash();
    ASSERT_TRUE(settle([&] { return tools.trashReport() && !tools.activeScan(); }));
    const std::int64_t before = tools.trashReport()->itemCount();
    f.home.writeFile(".local/share/Trash/files/new", "x");
    EXPECT_TRUE(settle(
        [&] { return !tools.activeScan() && tools.trashReport()->itemCount() == before + 1; }));
}

TEST(appModelTrashWatch, thePollingFormFollowsTheMainWindow)
{
    Fixture f;
    bool open = false;
    f.model->setTrashEventsAvailable([](const std::string&) { return false; });
    f.model->setIsMainWindowOpen([&] { return open; });
    f.model->startTrashWatch();
    EXPECT_FALSE(f.model->trashWatchUsesEvents());
    EXPECT_FALSE(f.model->trashMonitor());

    // Shown: the watch starts and the outcome is refreshed at once.
    open = true;
    const int before = f.volume->reads;
    f.model->updateTrashWatch(true);
    ASSERT_TRUE(f.model->trashMonitor());
    ASSERT_TRUE(settle([&] { return f.volume->reads > before; }));
    // Shown again while it runs: nothing new.
    f.model->updateTrashWatch(true);
    EXPECT_EQ(f.refreshesWithin(150), 0);
    // A change is seen.
    const int beforeChange = f.volume->reads;
    f.home.writeFile(".local/share/Trash/files/item", "x");
    EXPECT_TRUE(settle([&] { return f.volume->reads > beforeChange; }));

    // Hidden: the polling stops and changes go unseen.
    open = false;
    f.model->updateTrashWatch(false);
    EXPECT_FALSE(f.model->trashMonitor());
    f.home.writeFile(".local/share/Trash/files/unseen", "x");
    EXPECT_EQ(f.refreshesWithin(400), 0);
}

TEST(appModelTrashWatch, demoModeWatchesNothing)
{
    Fixture f(true);
    f.model->startTrashWatch();
    f.model->updateTrashWatch(true);
    EXPECT_FALSE(f.model->trashMonitor());
}

TEST(appModelTrashWatch, aRefreshAndACheckLookForEveryMovedItemOnAWorkerNeverOnTheMainThread)
{
    korvane::testing::TempDir home;
    TestDefaults defaults;
    struct Looks {
        std::atomic<int> all = 0;
        std::atomic<int> onTheMainThread = 0;
    };
    auto looks = std::make_shared<Looks>();
    const std::thread::id mainThread = std::this_thread::get_id();
    AppModel::Overrides overrides = defaults.overrides();
    overrides.adjustStorageTools = [looks, mainThread](StorageToolsServices& services) {
        services.trashItemPresence = [looks, mainThread](const std::string&) {
            ++looks->all;
            if (std::this_thread::get_id() == mainThread)
                ++looks->onTheMainThread;
            return TrashItemPresence::present;
        };
    };
    AppServices services = testing::liveServices(home.path().string());
    // The check's own look at the Trash, after the presence of each item, is
    // a demo Trash's: only the looks of the model are counted.
    services.verifier = testing::demoServices().verifier;
    auto model = std::make_unique<AppModel>(std::move(services), overrides);
    model->setIsLoaded(true);

    // A clean-up that moved 5,000 items to the Trash an hour ago.
    CleanupReceipt receipt;
    receipt.id = Uuid::random();
    receipt.actionTitle = "Remove caches";
    receipt.ruleID = "bench.caches";
    receipt.date = model->services().now().addingSeconds(-3600);
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    receipt.movedToTrash = true;
    for (int i = 0; i < 5'000; ++i) {
        const std::string name = "item-" + std::to_string(i);
        receipt.paths.push_back({"~/caches/" + name, "~/.local/share/Trash/files/" + name, 4'096,
                                 ReceiptPath::Outcome::movedToTrash});
    }
    model->setReceipts({receipt});
    ASSERT_TRUE(settle([&] { return looks->all >= 5'000; }));
    drainWorkerJobs();
    EXPECT_EQ(looks->onTheMainThread, 0);

    // Checking the clean-up looks at each of its items again, there too.
    const int before = looks->all;
    ModelTask check = ModelTask::start([&](std::stop_token) -> QCoro::Task<> {
        co_await model->verifyCleanup(receipt, true);
    });
    ASSERT_TRUE(settle([&] { return check.isFinished(); }));
    EXPECT_GE(looks->all - before, 5'000);
    EXPECT_EQ(looks->onTheMainThread, 0);
    model.reset();
    drainWorkerJobs();
}

} // namespace
} // namespace korvane::app::app_model_trash_watch_test
