// The main road through the model on this machine, in a fixture home (HOME
// and the XDG folders in a temporary folder) with the live services: a scan
// of the real file system, the snapshot stored in the history file, the plan,
// a clean-up of one item to the freedesktop Trash with its receipt stored,
// and the item put back. Also operations that a killed process left in
// progress, reconciled when a new model starts on the same history.

#include "../../services/tests/FixtureHome.h"
#include "cleanup/SystemTrash.h"
#include "common/ModelTestSupport.h"
#include "helper-core/TrashMover.h"
#include "model/StorageToolsModel.h"
#include "platform/XdgTrash.h"
#include "records/OperationRecord.h"
#include "removal/DuplicateRemover.h"
#include "removal/LargestFileRemover.h"
#include "store/LocalStore.h"
#include "system/StaticPermissions.h"
#include "testing/ChildProcess.h"
#include "testing/EventLoopWait.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app::app_model_main_road_test {
namespace {

namespace fs = std::filesystem;
using testing::wait;

template <class Predicate> bool settle(Predicate done)
{
    return korvane::testing::processUntil(std::move(done));
}

void writeFile(const std::string& path, std::size_t bytes, char fill)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

std::shared_ptr<PermissionProviding> grantedPermissions()
{
    PermissionState granted = PermissionState::initial();
    granted.fullDiskAccess = PermissionStatus::granted;
    return std::make_shared<StaticPermissions>(granted);
}

AppModel::Overrides overridesIn(const std::string& home)
{
    AppModel::Overrides overrides;
    overrides.standardDefaults = std::make_shared<UserDefaults>(
        home + "/.config/Korvane", std::string(UserDefaults::standardDomain));
    overrides.demoDefaults =
        std::make_shared<UserDefaults>(home + "/.config/Korvane", "Korvane.Demo.Preferences");
    return overrides;
}

TEST(AppModelMainRoadTest, scanPlanCleanUpOneItemToTheTrashAndPutItBack)
{
    testing::FixtureHome home;
    // More than the plan's 50 MB floor, in the pip cache.
    const std::string pip = home.home() + "/.cache/pip";
    writeFile(pip + "/http-v2/a/blob", 36'000'000, 'a');
    writeFile(pip + "/http-v2/b/blob", 30'000'000, 'b');
    writeFile(home.home() + "/Documents/notes.txt", 5, 'n');

    auto services = AppServices::makeLive(testing::bundledRecipes(), grantedPermissions());
    ASSERT_TRUE(services) << services.error().description();
    {
        AppModel model(*services, overridesIn(home.home()));
        wait(model.start());
        ASSERT_TRUE(model.isLoaded());
        // No automatic check may start while the test scans.
        model.shutDown();

        model.startScan(ScanKind::baseline);
        ASSERT_TRUE(settle([&] { return !model.scanState().isScanning(); }));
        ASSERT_EQ(model.scanState(), ScanState::idle()) << model.scanState().message;
        ASSERT_EQ(model.snapshots().size(), 1u);
        const auto stored = services->store->snapshots(std::nullopt);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->value.size(), 1u);
        EXPECT_GE(stored->value[0].allocated("pip.cache").value_or(0), 60'000'000);

        const auto item = std::ranges::find_if(
            model.plan().items, [](const PlanItem& i) { return i.finding.rule.id == "pip.cache"; });
        ASSERT_NE(item, model.plan().items.end());
        const PlanItem chosen = *item;
        model.startCleanupFlow(std::vector<PlanItem>{chosen});
        ASSERT_TRUE(model.cleanupFlow());
        wait(model.runConfirmedCleanup());
        ASSERT_TRUE(settle([&] {
            return model.cleanupFlow() &&
                   model.cleanupFlow()->stage.phase == CleanupFlow::Stage::Phase::done;
        }));
        EXPECT_FALSE(fs::exists(pip));
        const std::string trashed = home.dataHome() + "/Trash/files/pip";
        EXPECT_TRUE(fs::exists(trashed + "/http-v2/a/blob"));

        const auto receipts = services->store->receipts();
        ASSERT_TRUE(receipts);
        ASSERT_EQ(receipts->value.size(), 1u);
        const CleanupReceipt receipt = receipts->value[0];
        EXPECT_EQ(receipt.ruleID, "pip.cache");
        EXPECT_TRUE(receipt.movedToTrash);
        EXPECT_EQ(model.receipts().front().id, receipt.id);

        wait(model.putBackReceipt(receipt));
        EXPECT_TRUE(fs::exists(pip + "/http-v2/a/blob"));
        EXPECT_FALSE(fs::exists(trashed));
        EXPECT_EQ(services->store->receipts()->value[0].status, CleanupReceipt::Status::restored);
        settle([] { return workerJobsInFlight() == 0; });
    }
    drainWorkerJobs();
    QTest::qWait(250);
}

// A journal that kills its process once a record it saves has an item in
// the Trash: the removal dies between two of its moves.
class KillingJournal final : public OperationJournal {
public:
    explicit KillingJournal(std::shared_ptr<LocalStore> store)
        : m_store(std::move(store))
    {
    }
    std::expected<void, DatabaseError> saveOperation(const OperationRecord& record) override
    {
        auto saved = m_store->saveOperation(record);
        if (std::ranges::any_of(record.items, [](const OperationItem& item) {
                return item.state == OperationItem::State::movedToTrash;
            })) {
            ::kill(::getpid(), SIGKILL);
        }
        return saved;
    }

private:
    std::shared_ptr<LocalStore> m_store;
};

// A removal killed between its moves: the record stays committing with one
// item moved to the Trash and one not yet tried. A model started on the same
// history shows it interrupted, the moved item where it is in the Trash.
TEST(AppModelMainRoadTest, aRemovalKilledMidwayIsInterruptedWithItsMovedItemInTheTrash)
{
    testing::FixtureHome home;
    const std::string first = home.home() + "/Downloads/first.iso";
    const std::string second = home.home() + "/Downloads/second.iso";
    writeFile(first, 4096, '1');
    writeFile(second, 4096, '2');
    const std::string trashFiles = home.dataHome() + "/Trash/files";
    fs::create_directories(trashFiles);

    // The child removes both files under a journal in the history and is
    // killed right after the journal heard that the first reached the Trash.
    const std::string history = home.historyPath();
    const std::string homeFolder = home.home();
    const auto finished = korvane::testing::runInChildProcess([&] {
        auto store = LocalStore::onDisk(history);
        if (!store) {
            return std::string("no history");
        }
        KillingJournal journal(*store);
        auto trash = std::make_shared<SystemTrash>(std::make_shared<TrashMover>(
            std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment()),
            std::make_shared<SystemClock>()));
        LargestFileRemover remover(homeFolder, trash, {});
        LargestFileRemovalRequest request;
        request.scanRoots = {homeFolder};
        request.reviewedPaths = true;
        for (const std::string& path : {first, second}) {
            struct stat status {};
            ::lstat(path.c_str(), &status);
            LargestFileItem file;
            file.url = path;
            file.logicalBytes = status.st_size;
            file.allocatedBytes = status.st_blocks * 512;
            file.modified = Date::fromTimespec(status.st_mtim);
            request.files.push_back(file);
        }
        const auto transaction = remover.remove(request, journal, SystemClock());
        return std::string("finished without being killed");
    });
    ASSERT_FALSE(finished) << *finished;
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));

    auto services = AppServices::makeLive(testing::bundledRecipes(), grantedPermissions());
    ASSERT_TRUE(services) << services.error().description();
    {
        AppModel model(*services, overridesIn(home.home()));
        wait(model.start());
        model.shutDown();
        ASSERT_EQ(model.operations().size(), 1u);
        const auto found = model.operations().begin();
        const Uuid id = found->id;
        EXPECT_EQ(found->status, OperationRecord::Status::interrupted);
        ASSERT_TRUE(found->failure);
        EXPECT_EQ(found->items[0].state, OperationItem::State::movedToTrash);
        ASSERT_TRUE(found->items[0].trashPath);
        EXPECT_TRUE(TrashMover::itemExists(*found->items[0].trashPath));
        EXPECT_EQ(found->items[1].state, OperationItem::State::notAttempted);
        EXPECT_FALSE(fs::exists(first));
        // Stored as repaired: a second start passes it through.
        const auto stored = services->store->operations();
        ASSERT_TRUE(stored);
        EXPECT_EQ(std::ranges::find(stored->value, id, &OperationRecord::id)->status,
                  OperationRecord::Status::interrupted);

        // The Trash as the Trash page measured it.
        model.storageTools().measureTrash();
        ASSERT_TRUE(settle([&] { return model.storageTools().trashReport().has_value(); }));
        QSignalSpy remeasured(&model.storageTools(), &StorageToolsModel::trashReportChanged);

        // Put back through the model: the moved item returns.
        wait(model.putBackOperation(*found));
        EXPECT_TRUE(fs::exists(first));
        // The Trash page measures the Trash again.
        EXPECT_TRUE(settle([&] { return remeasured.count() > 0; }));
        settle([] { return workerJobsInFlight() == 0; });
    }
    drainWorkerJobs();
    QTest::qWait(250);
}

// The same for a duplicate removal: the child is killed after the first of
// two ticked copies reached the Trash. The next start shows the record
// interrupted with the moved copy in the Trash and the other not tried; Put
// Back returns the moved copy whole, and the kept copy was never touched.
TEST(AppModelMainRoadTest, aDuplicateRemovalKilledMidwayIsRepairedAndPutBack)
{
    testing::FixtureHome home;
    const std::string kept = home.home() + "/Pictures/a.jpg";
    const std::string first = home.home() + "/Desktop/b.jpg";
    const std::string second = home.home() + "/Documents/c.jpg";
    for (const std::string& path : {kept, first, second}) {
        writeFile(path, 8192, 'p');
    }
    fs::create_directories(home.dataHome() + "/Trash/files");

    const std::string history = home.historyPath();
    const std::string homeFolder = home.home();
    const auto finished = korvane::testing::runInChildProcess([&] {
        auto store = LocalStore::onDisk(history);
        if (!store) {
            return std::string("no history");
        }
        KillingJournal journal(*store);
        auto trash = std::make_shared<SystemTrash>(std::make_shared<TrashMover>(
            std::make_shared<platform::XdgTrash>(platform::XdgTrash::liveEnvironment()),
            std::make_shared<SystemClock>()));
        DuplicateRemover remover(homeFolder, trash, DuplicateRemover::minimumChunkSize);
        DuplicateRemovalRequest request;
        request.group.id = "set";
        for (const std::string& path : {kept, first, second}) {
            struct stat status {};
            ::lstat(path.c_str(), &status);
            DuplicateFileItem copy;
            copy.url = path;
            copy.logicalBytes = status.st_size;
            copy.allocatedBytes = status.st_blocks * 512;
            copy.modified = Date::fromTimespec(status.st_mtim);
            request.group.files.push_back(copy);
        }
        request.scanRoots = {homeFolder};
        request.selectedFileIDs = {first, second};
        request.reviewedPaths = true;
        const auto transaction = remover.remove(request, journal, SystemClock());
        return "finished without being killed: " + std::string(rawValue(transaction.record.status));
    });
    ASSERT_FALSE(finished) << *finished;
    ASSERT_EQ(fs::exists(first) + fs::exists(second), 1) << "one copy moved before the kill";
    const std::string moved = fs::exists(first) ? second : first;

    auto services = AppServices::makeLive(testing::bundledRecipes(), grantedPermissions());
    ASSERT_TRUE(services) << services.error().description();
    {
        AppModel model(*services, overridesIn(home.home()));
        wait(model.start());
        model.shutDown();
        ASSERT_EQ(model.operations().size(), 1u);
        const OperationRecord found = model.operations().front();
        EXPECT_EQ(found.kind, OperationRecord::Kind::duplicateRemoval);
        EXPECT_EQ(found.status, OperationRecord::Status::interrupted);
        ASSERT_EQ(found.items.size(), 2u);
        int inTrash = 0;
        for (const OperationItem& item : found.items) {
            if (item.originalPath == moved) {
                EXPECT_EQ(item.state, OperationItem::State::movedToTrash);
                ++inTrash;
            } else {
                EXPECT_EQ(item.state, OperationItem::State::notAttempted);
            }
        }
        EXPECT_EQ(inTrash, 1);
        EXPECT_TRUE(found.canPutBack());

        wait(model.putBackOperation(found));
        EXPECT_TRUE(fs::exists(moved));
        std::ifstream back(moved, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), std::string(8192, 'p'));
        EXPECT_TRUE(fs::exists(kept));
        settle([] { return workerJobsInFlight() == 0; });
    }
    drainWorkerJobs();
    QTest::qWait(250);
}

} // namespace
} // namespace korvane::app::app_model_main_road_test
