// Deleting from the Trash through the model in Demo Mode: what the storage
// tools' removals moved lies in the one simulated Trash the clean-ups use,
// the deletion empties it of exactly those items, and the removal's Trash
// footer learns the result along with the clean-up flow.

#include "common/ModelTestSupport.h"
#include "demo/DemoWorld.h"
#include "model/StorageToolsModel.h"
#include "testing/EnglishTexts.h"
#include "testing/EventLoopWait.h"

#include <gtest/gtest.h>

namespace korvane::app::app_model_trash_deletion_test {
namespace {

[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using testing::TestDefaults;

TEST(appModelTrashDeletion, aRemovalsItemsAreDeletedFromTheOneDemoTrash)
{
    TestDefaults defaults;
    const AppServices services = testing::demoServices();
    AppModel model(services, defaults.overrides());
    const StorageToolsServices& tools = model.storageTools().services();

    LargestFileRemovalRequest request;
    LargestFileItem file;
    file.url = "/home/demo/Videos/Holiday.mov";
    file.allocatedBytes = 4'000'000'000;
    request.files = {file};
    request.reviewedPaths = true;
    const LargestFileRemovalTransaction removal = tools.removeLargestFiles(request);
    ASSERT_EQ(removal.record.items.size(), 1u);
    const OperationItem& moved = removal.record.items.front();
    ASSERT_TRUE(moved.isInTrash() && moved.trashPath);

    // The world's Trash holds it, so the Trash questions of the model and of
    // the tools have one answer: the Trash page lists it beside what the
    // demo Trash held, as the next scan counts it.
    EXPECT_TRUE(services.world->trashHolds(*moved.trashPath));
    const DemoScenario::TrashContents initial = DemoScenario::initialTrash;
    const TrashScanReport listed = tools.scanTrash({});
    EXPECT_EQ(listed.itemCount(), initial.itemCount + 1);
    EXPECT_EQ(listed.allocatedBytes(), initial.allocatedBytes + 4'000'000'000);
    EXPECT_EQ(services.world
                  ->scanResult(ScanKind::quick, services.demo->now(), {}, false, {})
                  .trashBytes,
              listed.allocatedBytes());
    EXPECT_EQ(tools.trashItemPresence(*moved.trashPath), TrashItemPresence::present);
    const std::optional<TrashedItem> item = tools.captureTrashedItem(
        moved.trashPath, moved.originalPath, moved.allocatedBytes, std::nullopt, removal.record.id);
    ASSERT_TRUE(item);
    EXPECT_FALSE(model.storageTools().trashDeletionOf(removal.record.id));

    // The Trash page is shown: its figure follows the deletion.
    model.storageTools().selectTool(StorageToolSection::trash);
    ASSERT_TRUE(korvane::testing::processUntil([&] {
        return model.storageTools().trashReport() &&
               model.storageTools().trashReport()->allocatedBytes() == listed.allocatedBytes();
    }));
    const std::int64_t freedBefore = services.world->freedBytes();
    model.setVerificationScan([]() -> QCoro::Task<> { co_return; });
    const TrashDeletionAnswer answer = testing::wait(model.deleteFromTrash({*item}));
    EXPECT_EQ(answer.deletedBytes, 4'000'000'000);
    EXPECT_TRUE(answer.problems.empty());
    EXPECT_FALSE(services.world->trashHolds(*moved.trashPath));
    EXPECT_EQ(services.world->freedBytes() - freedBefore, 4'000'000'000);
    EXPECT_EQ(tools.trashItemPresence(*moved.trashPath), TrashItemPresence::gone);
    EXPECT_EQ(tools.scanTrash({}).allocatedBytes(), initial.allocatedBytes);
    EXPECT_TRUE(korvane::testing::processUntil([&] {
        return model.storageTools().trashReport()->allocatedBytes() == initial.allocatedBytes;
    })) << "the Trash page measured the Trash again";
    EXPECT_EQ(model.storageTools().trashDeletionOf(removal.record.id),
              (TrashDeletionState{TrashDeletionState::Phase::done, 4'000'000'000, {}}));

    // Deleting it again finds it gone and says so to the same footer, apart
    // from the items still in the Trash (none).
    const TrashDeletionAnswer again = testing::wait(model.deleteFromTrash({*item}));
    EXPECT_EQ(again.deletedBytes, 0);
    EXPECT_TRUE(again.problems.empty());
    ASSERT_EQ(again.gone.size(), 1u);
    EXPECT_EQ(again.gone.front(), "Holiday.mov is no longer in the Trash.");
    EXPECT_EQ(model.storageTools().trashDeletionOf(removal.record.id)->gone, again.gone);
    ASSERT_TRUE(drainWorkerJobs());
}

} // namespace
} // namespace korvane::app::app_model_trash_deletion_test
