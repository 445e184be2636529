// Deleting records from the history: one clean-up record, the whole cleanup
// history (operation records stay), one operation record; and what the
// model keeps listed when the store refuses.

#include "ModelTestSupport.h"
#include "testing/EnglishTexts.h"

#include <gtest/gtest.h>

namespace korvane::app::app_model_record_deletion_test {
namespace {

[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

using testing::FailingStore;
using testing::TestDefaults;

CleanupReceipt receipt(std::string title, double seconds)
{
    CleanupReceipt value;
    value.id = Uuid::random();
    value.date = Date::fromSecondsSince1970(seconds);
    value.actionTitle = std::move(title);
    value.status = CleanupReceipt::Status::verified;
    return value;
}

OperationRecord operation(std::string subject, double seconds)
{
    OperationRecord value;
    value.id = Uuid::random();
    value.status = OperationRecord::Status::succeeded;
    value.subjectName = std::move(subject);
    value.requestedAt = Date::fromSecondsSince1970(seconds);
    value.updatedAt = value.requestedAt;
    return value;
}

std::vector<Uuid> idsOf(const auto& records)
{
    std::vector<Uuid> ids;
    for (const auto& record : records) {
        ids.push_back(record.id);
    }
    return ids;
}

struct History {
    AppServices services = testing::liveServices("/home/fixture");
    CleanupReceipt older = receipt("Clear Caches", 1'700'000'000);
    CleanupReceipt newer = receipt("Empty Downloads", 1'700'100'000);
    OperationRecord removal = operation("Big Movie.mov", 1'700'050'000);
    OperationRecord uninstall = operation("Editor", 1'700'060'000);

    History()
    {
        EXPECT_TRUE(services.store->saveReceipt(older));
        EXPECT_TRUE(services.store->saveReceipt(newer));
        EXPECT_TRUE(services.store->saveOperation(removal));
        EXPECT_TRUE(services.store->saveOperation(uninstall));
    }
};

TEST(appModelRecordDeletion, oneReceiptThenTheWholeCleanupHistory)
{
    History history;
    TestDefaults defaults;
    AppModel model(history.services, defaults.overrides());
    testing::wait(model.reloadReceipts());
    testing::wait(model.reloadOperations());
    ASSERT_EQ(model.receipts().size(), 2u);
    model.setUnsavedReceipts({history.older});

    testing::wait(model.deleteRecord(history.older));
    EXPECT_EQ(idsOf(model.receipts()), std::vector<Uuid>{history.newer.id});
    EXPECT_TRUE(model.unsavedReceipts().empty());
    EXPECT_EQ(idsOf(history.services.store->receipts()->value),
              std::vector<Uuid>{history.newer.id});
    EXPECT_FALSE(model.errorMessage());

    testing::wait(model.deleteCleanupHistory());
    EXPECT_TRUE(model.receipts().empty());
    EXPECT_TRUE(history.services.store->receipts()->value.empty());
    // Operation records are not part of the cleanup history.
    EXPECT_EQ(model.operations().size(), 2u);
    EXPECT_EQ(history.services.store->operations()->value.size(), 2u);
    EXPECT_FALSE(model.errorMessage());
}

TEST(appModelRecordDeletion, aRefusedDeletionKeepsTheReceiptsListed)
{
    struct Case {
        const char* failing;
        const char* message;
    };
    for (const Case& refused :
         {Case{"deleteReceipt", "Korvane couldn't save or read the deletion of a record. The "
                                "record is still stored on this computer."},
          Case{"deleteAllReceipts",
               "Korvane couldn't save or read the deletion of your cleanup "
               "history. Your cleanup history is still stored on this computer."}}) {
        SCOPED_TRACE(refused.failing);
        History history;
        TestDefaults defaults;
        auto failing = std::make_shared<FailingStore>(history.services.store, refused.failing);
        AppModel model(history.services, defaults.overrides(HistoryStores::of(failing)));
        testing::wait(model.reloadReceipts());
        ASSERT_EQ(model.receipts().size(), 2u);
        if (std::string(refused.failing) == "deleteReceipt") {
            testing::wait(model.deleteRecord(history.older));
        } else {
            testing::wait(model.deleteCleanupHistory());
        }
        EXPECT_EQ(model.receipts().size(), 2u);
        ASSERT_EQ(model.persistenceIssues().size(), 1u);
        EXPECT_EQ(model.persistenceIssues().front().message, refused.message);
        ASSERT_TRUE(model.errorMessage());
        EXPECT_EQ(model.errorMessage()->rfind(refused.message, 0), 0u);
    }
}

TEST(appModelRecordDeletion, anOperationRecordIsDeletedOrKeptWithItsError)
{
    History history;
    TestDefaults defaults;
    AppModel model(history.services, defaults.overrides());
    testing::wait(model.reloadOperations());
    ASSERT_EQ(model.operations().size(), 2u);
    testing::wait(model.deleteOperationRecord(history.removal));
    EXPECT_EQ(idsOf(model.operations()), std::vector<Uuid>{history.uninstall.id});
    EXPECT_EQ(idsOf(history.services.store->operations()->value),
              std::vector<Uuid>{history.uninstall.id});
    EXPECT_FALSE(model.errorMessage());
    // The receipts are not touched.
    EXPECT_EQ(history.services.store->receipts()->value.size(), 2u);

    auto failing = std::make_shared<FailingStore>(history.services.store, "deleteOperation");
    AppModel refused(history.services, defaults.overrides(HistoryStores::of(failing)));
    testing::wait(refused.reloadOperations());
    testing::wait(refused.deleteOperationRecord(history.uninstall));
    EXPECT_EQ(idsOf(refused.operations()), std::vector<Uuid>{history.uninstall.id});
    ASSERT_TRUE(refused.errorMessage());
    EXPECT_EQ(*refused.errorMessage(),
              "Korvane couldn't delete this record: Database write failed: injected failure of "
              "deleteOperation");
    EXPECT_TRUE(refused.persistenceIssues().empty());
}

} // namespace
} // namespace korvane::app::app_model_record_deletion_test
