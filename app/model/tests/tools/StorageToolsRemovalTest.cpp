// The largest-file and duplicate removal flows over fake removers: the
// confirmation a permanent deletion needs, what a finished run changes (the
// done stage, the Trash values, the tool's list, selection and notice), runs
// that overlap, and the Trash deletion reaching the flows.

#include "model/StorageToolsModel.h"
#include "testing/EventLoopWait.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace korvane::app::storage_tools_removal_test {
namespace {

using State = OperationItem::State;

using korvane::testing::processUntil;

LargestFileItem file(const std::string& path, std::int64_t bytes = 1000)
{
    LargestFileItem item;
    item.url = path;
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    return item;
}

DuplicateFileItem copy(const std::string& path, std::int64_t bytes = 1000)
{
    DuplicateFileItem item;
    item.url = path;
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    return item;
}

OperationItem item(const std::string& path, State state, std::int64_t bytes = 1000)
{
    OperationItem entry;
    entry.id = Uuid::random();
    entry.originalPath = path;
    entry.state = state;
    entry.allocatedBytes = bytes;
    if (OperationItem::isInTrash(state)) {
        entry.trashPath = "/home/u/.local/share/Trash/files/" + path.substr(path.rfind('/') + 1);
    }
    return entry;
}

// A record as the removers write it: a file removal's, or with `kind` a
// duplicate removal's.
OperationRecord record(std::vector<OperationItem> items, OperationRecord::Status status,
                       RemovalMethod method = RemovalMethod::trash,
                       OperationRecord::Kind kind = OperationRecord::Kind::fileRemoval)
{
    OperationRecord result;
    result.id = Uuid::random();
    result.kind = kind;
    result.removalMethod = method;
    result.status = status;
    result.items = std::move(items);
    return result;
}

// Blocks a fake remover until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;

    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

// A model with a largest-files result over /home/u and fake removers; the
// records it reports are kept in order.
struct Fixture {
    std::vector<LargestFileItem> files{file("/home/u/a.iso"), file("/home/u/b.iso"),
                                       file("/home/u/c.iso")};
    std::vector<DuplicateGroup> groups{
        DuplicateGroup{"g1", {copy("/home/u/p/1.jpg"), copy("/home/u/q/1.jpg")}},
        DuplicateGroup{
            "g2", {copy("/home/u/p/2.jpg"), copy("/home/u/q/2.jpg"), copy("/home/u/r/2.jpg")}}};
    std::function<LargestFileRemovalTransaction(const LargestFileRemovalRequest&)> removeLarge;
    std::function<DuplicateRemovalTransaction(const DuplicateRemovalRequest&)> removeCopies;
    std::shared_ptr<std::vector<OperationRecord>> reported =
        std::make_shared<std::vector<OperationRecord>>();
    std::unique_ptr<StorageToolsModel> tools;

    Fixture()
    {
        StorageToolsServices services;
        services.homeURL = "/home/u";
        services.scanLargestFiles = [this](const std::vector<std::string>& roots, ScanPauseGate*,
                                           const StorageToolsServices::Progress&, std::stop_token) {
            LargestFilesResult result;
            result.roots = roots;
            result.files = files;
            return result;
        };
        services.scanDuplicates = [this](const std::vector<std::string>& roots, ScanPauseGate*,
                                         const StorageToolsServices::Progress&, std::stop_token) {
            DuplicateScanResult result;
            result.roots = roots;
            result.groups = groups;
            return result;
        };
        services.removeLargestFiles = [this](const LargestFileRemovalRequest& request) {
            return removeLarge(request);
        };
        services.removeDuplicates = [this](const DuplicateRemovalRequest& request) {
            return removeCopies(request);
        };
        services.captureTrashedItem =
            [](const std::optional<std::string>& trashPath, const std::string& originalPath,
               std::int64_t bytes, std::optional<Uuid> receipt,
               std::optional<Uuid> operation) -> std::optional<TrashedItem> {
            if (!trashPath) {
                return std::nullopt;
            }
            TrashedItem trashed;
            trashed.trashURL = *trashPath;
            trashed.originalPath = originalPath;
            trashed.allocatedBytes = bytes;
            trashed.receiptID = receipt;
            trashed.operationID = operation;
            return trashed;
        };
        tools = std::make_unique<StorageToolsModel>(false, services);
        tools->onOperationFinished =
            [reported = reported](OperationRecord finished,
                                  std::optional<OperationFailure>) -> QCoro::Task<> {
            reported->push_back(std::move(finished));
            co_return;
        };
        tools->findLargestFiles({"/home/u"});
        EXPECT_TRUE(processUntil([&] { return tools->largestFiles().has_value(); }));
        tools->findDuplicates({"/home/u"});
        EXPECT_TRUE(processUntil([&] { return tools->duplicates().has_value(); }));
    }

    void openLargest(const std::vector<std::string>& ticked)
    {
        for (const std::string& path : ticked) {
            tools->setLargestFileSelected(*tools->largestFile(path), true);
        }
        tools->beginLargestFileRemoval();
        ASSERT_TRUE(tools->largestFileRemovalFlow());
    }
};

// The permanent clause: the tick and exactly "DELETE"; the Trash needs
// neither. Changing the method empties the word and the tick.
TEST(storageToolsRemoval, aPermanentDeletionNeedsTheTickAndTheExactWord)
{
    struct Case {
        RemovalMethod method;
        bool reviewed;
        std::string typed;
        bool confirms;
    };
    const Case cases[] = {
        {RemovalMethod::trash, false, "", true},
        {RemovalMethod::permanent, true, "DELETE", true},
        {RemovalMethod::permanent, false, "DELETE", false},
        {RemovalMethod::permanent, true, "delete", false},
        {RemovalMethod::permanent, true, "Delete", false},
        {RemovalMethod::permanent, true, " DELETE", false},
        {RemovalMethod::permanent, true, "DELETE ", false},
        {RemovalMethod::permanent, true, "DELET", false},
        {RemovalMethod::permanent, true, "", false},
    };
    for (const Case& c : cases) {
        LargestFileRemovalFlow large;
        large.method = c.method;
        large.reviewedPaths = c.reviewed;
        large.permanentConfirmation = c.typed;
        EXPECT_EQ(large.canConfirm(), c.confirms) << "'" << c.typed << "'";

        DuplicateRemovalFlow copies;
        copies.sets = {{DuplicateGroup{"g", {copy("/a"), copy("/b")}}, {"/b"}}};
        copies.method = c.method;
        copies.reviewedPaths = c.reviewed;
        copies.permanentConfirmation = c.typed;
        EXPECT_EQ(copies.canConfirm(), c.confirms) << "'" << c.typed << "'";
    }

    // Every set keeps a copy and has one ticked.
    DuplicateRemovalFlow copies;
    EXPECT_FALSE(copies.canConfirm()) << "no set";
    copies.sets = {{DuplicateGroup{"g", {copy("/a"), copy("/b")}}, {"/a", "/b"}}};
    EXPECT_FALSE(copies.canConfirm()) << "no copy kept";
    copies.sets = {{DuplicateGroup{"g", {copy("/a"), copy("/b")}}, {}}};
    EXPECT_FALSE(copies.canConfirm()) << "nothing ticked";

    Fixture fixture;
    fixture.openLargest({"/home/u/a.iso"});
    StorageToolsModel& tools = *fixture.tools;
    tools.setLargestFileRemovalMethod(RemovalMethod::permanent);
    tools.modifyLargestFileRemovalFlow([](LargestFileRemovalFlow& flow) {
        flow.permanentConfirmation = "DELETE";
        flow.reviewedPaths = true;
    });
    EXPECT_TRUE(tools.largestFileRemovalFlow()->canConfirm());
    tools.setLargestFileRemovalMethod(RemovalMethod::trash);
    tools.setLargestFileRemovalMethod(RemovalMethod::permanent);
    EXPECT_EQ(tools.largestFileRemovalFlow()->permanentConfirmation, "");
    EXPECT_FALSE(tools.largestFileRemovalFlow()->reviewedPaths);
    // Confirming now does nothing: nothing is removed before the word.
    bool asked = false;
    fixture.removeLarge = [&](const LargestFileRemovalRequest&) {
        asked = true;
        return LargestFileRemovalTransaction{};
    };
    tools.confirmLargestFileRemoval();
    EXPECT_EQ(tools.largestFileRemovalFlow()->stage.phase, LargestFileRemovalStage::Phase::review);
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
}

// Three files to the Trash, one failing, one moved and put back in the same
// run: the one no longer in its place leaves the list and the ticks, the
// notice counts it, the flow is done with what is still in the Trash, and the
// record is reported. The file put back is where it was: it stays listed.
TEST(storageToolsRemoval, aFinishedLargestFileRunUpdatesTheFlowTheListAndTheHistory)
{
    Fixture fixture;
    LargestFileRemovalRequest seen;
    fixture.removeLarge = [&](const LargestFileRemovalRequest& request) {
        seen = request;
        return LargestFileRemovalTransaction{
            record({item("/home/u/a.iso", State::movedToTrash, 4000),
                    item("/home/u/b.iso", State::rolledBack), item("/home/u/c.iso", State::failed)},
                   OperationRecord::Status::partial),
            std::nullopt, std::nullopt};
    };
    fixture.openLargest({"/home/u/a.iso", "/home/u/b.iso", "/home/u/c.iso"});
    StorageToolsModel& tools = *fixture.tools;
    tools.confirmLargestFileRemoval();
    EXPECT_EQ(tools.largestFileRemovalFlow()->stage.phase, LargestFileRemovalStage::Phase::running);
    EXPECT_TRUE(tools.largestFileRemovalFlow()->reviewedPaths) << "the Trash counts as reviewed";
    ASSERT_TRUE(processUntil([&] { return fixture.reported->size() == 1; }));

    EXPECT_TRUE(seen.reviewedPaths);
    EXPECT_EQ(seen.files.size(), 3u);
    const auto& flow = *tools.largestFileRemovalFlow();
    EXPECT_EQ(flow.stage.phase, LargestFileRemovalStage::Phase::done);
    ASSERT_TRUE(flow.stage.transaction);
    EXPECT_EQ(flow.inTrashCount, 1);
    EXPECT_EQ(flow.inTrashBytes, 4000);
    ASSERT_EQ(flow.trashedItems.size(), 1u);
    EXPECT_EQ(flow.trashedItems[0].operationID, flow.stage.transaction->record.id);
    EXPECT_EQ(flow.trashDeletion.phase, TrashDeletionState::Phase::offered);
    ASSERT_EQ(tools.largestFiles()->files.size(), 2u);
    EXPECT_EQ(tools.largestFiles()->files[0].url, "/home/u/b.iso");
    EXPECT_EQ(tools.largestFiles()->files[1].url, "/home/u/c.iso");
    EXPECT_EQ(tools.selectedLargestFileIDs(),
              (std::set<std::string>{"/home/u/b.iso", "/home/u/c.iso"}));
    EXPECT_EQ(tools.notice(), "Moved 1 file to the Trash.");
    EXPECT_EQ(tools.noticeTool(), StorageToolSection::largestFiles);
    EXPECT_EQ(fixture.reported->front().id, flow.stage.transaction->record.id);

    // Deleting those items from the Trash shows on the flow.
    const TrashDeletionState deleted{TrashDeletionState::Phase::done, 4000, {}};
    tools.noteTrashedItemsDeleted(deleted, {Uuid::random()});
    EXPECT_EQ(tools.largestFileRemovalFlow()->trashDeletion.phase,
              TrashDeletionState::Phase::offered)
        << "another operation's items";
    tools.noteTrashedItemsDeleted(deleted, {flow.stage.transaction->record.id});
    EXPECT_EQ(tools.largestFileRemovalFlow()->trashDeletion, deleted);
}

// Run A is still removing when its sheet closes and run B is confirmed and
// finishes. B's flow shows B; A, ending later, still reports its record to
// the history and takes its file off the list, and changes neither B's flow
// nor its notice.
TEST(storageToolsRemoval, overlappingRunsEachReachTheHistory)
{
    Fixture fixture;
    Gate gate;
    fixture.removeLarge = [&](const LargestFileRemovalRequest& request) {
        if (request.files.front().url == "/home/u/a.iso") {
            gate.wait();
        }
        return LargestFileRemovalTransaction{
            record({item(request.files.front().url, State::movedToTrash)},
                   OperationRecord::Status::succeeded),
            std::nullopt, std::nullopt};
    };
    StorageToolsModel& tools = *fixture.tools;
    fixture.openLargest({"/home/u/a.iso"});
    tools.confirmLargestFileRemoval();
    tools.setLargestFileRemovalFlow(std::nullopt); // the sheet closed; A runs on
    tools.setLargestFileSelected(*tools.largestFile("/home/u/a.iso"), false);
    fixture.openLargest({"/home/u/b.iso"});
    const Uuid second = tools.largestFileRemovalFlow()->id;
    tools.confirmLargestFileRemoval();
    EXPECT_EQ(tools.runningRemovals(), 2u);
    ASSERT_TRUE(processUntil([&] { return fixture.reported->size() == 1; }));
    EXPECT_EQ(fixture.reported->at(0).items[0].originalPath, "/home/u/b.iso");
    const LargestFileRemovalFlow afterB = *tools.largestFileRemovalFlow();
    EXPECT_EQ(afterB.id, second);
    EXPECT_EQ(afterB.stage.phase, LargestFileRemovalStage::Phase::done);

    const auto noticeAfterB = tools.notice();
    gate.release();
    ASSERT_TRUE(processUntil([&] { return fixture.reported->size() == 2; }));
    EXPECT_EQ(fixture.reported->at(1).items[0].originalPath, "/home/u/a.iso");
    EXPECT_EQ(*tools.largestFileRemovalFlow(), afterB);
    EXPECT_EQ(tools.notice(), noticeAfterB);
    EXPECT_FALSE(tools.largestFile("/home/u/a.iso")) << "a closed flow's run still trims the list";
    EXPECT_EQ(tools.runningRemovals(), 0u);
}

// Two sets: one request per set in order, two records reported, Trash values
// summed; the set whose ticked copy went is gone from the result, the other
// keeps its two remaining copies; the ticks and the notice follow.
TEST(storageToolsRemoval, aDuplicateRunReportsEverySetAndShrinksTheResult)
{
    Fixture fixture;
    std::vector<DuplicateRemovalRequest> requests;
    fixture.removeCopies = [&](const DuplicateRemovalRequest& request) {
        requests.push_back(request);
        DuplicateRemovalTransaction transaction;
        std::vector<OperationItem> items;
        for (const std::string& path : request.selectedFileIDs) {
            items.push_back(item(path, State::movedToTrash, 1000));
            transaction.outcome.results.push_back(
                {path, "/home/u/.local/share/Trash/files/x", true, false, std::nullopt});
        }
        transaction.record = record(items, OperationRecord::Status::succeeded,
                                    RemovalMethod::trash, OperationRecord::Kind::duplicateRemoval);
        return transaction;
    };
    StorageToolsModel& tools = *fixture.tools;
    tools.setDuplicateSelected(copy("/home/u/q/1.jpg"), true);
    tools.setDuplicateSelected(copy("/home/u/r/2.jpg"), true);
    tools.beginDuplicateRemoval();
    ASSERT_TRUE(tools.duplicateRemovalFlow());
    EXPECT_EQ(tools.duplicateRemovalFlow()->selectedBytes(), 2000);
    tools.confirmDuplicateRemoval();
    ASSERT_TRUE(processUntil([&] { return fixture.reported->size() == 2; }));

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].group.id, "g1");
    EXPECT_EQ(requests[0].selectedFileIDs, std::set<std::string>{"/home/u/q/1.jpg"});
    EXPECT_EQ(requests[1].group.id, "g2");
    EXPECT_TRUE(requests[1].reviewedPaths);
    const auto& flow = *tools.duplicateRemovalFlow();
    EXPECT_EQ(flow.stage.phase, DuplicateRemovalStage::Phase::done);
    EXPECT_EQ(flow.stage.transactions.size(), 2u);
    EXPECT_EQ(flow.inTrashCount, 2);
    EXPECT_EQ(flow.inTrashBytes, 2000);
    EXPECT_EQ(flow.trashedItems.size(), 2u);
    ASSERT_EQ(tools.duplicates()->groups.size(), 1u);
    EXPECT_EQ(tools.duplicates()->groups[0].id, "g2");
    EXPECT_EQ(tools.duplicates()->groups[0].files.size(), 2u);
    EXPECT_TRUE(tools.duplicateSelection().empty());
    EXPECT_EQ(tools.notice(), "2 copies were moved to the Trash.");
    EXPECT_EQ(tools.noticeTool(), StorageToolSection::duplicates);
}

// The page that showed the sheet went while the removal ran (the tray's
// "Ready to clean up" row or a notification took the window elsewhere, and
// the sheet closed with its page): the files and copies the run moved still
// leave the lists and the ticks, from its record, and the record reaches the
// history. Nothing else of the tools changes: no flow reopens and no notice
// is set for a page the person left.
TEST(storageToolsRemoval, aRunWhoseSheetClosedStillTakesWhatItMovedOffTheLists)
{
    for (const bool duplicates : {false, true}) {
        SCOPED_TRACE(duplicates ? "duplicates" : "largest files");
        Fixture fixture;
        Gate gate;
        fixture.removeLarge = [&](const LargestFileRemovalRequest& request) {
            gate.wait();
            return LargestFileRemovalTransaction{
                record({item(request.files.front().url, State::movedToTrash)},
                       OperationRecord::Status::succeeded),
                std::nullopt, std::nullopt};
        };
        fixture.removeCopies = [&](const DuplicateRemovalRequest& request) {
            gate.wait();
            DuplicateRemovalTransaction transaction;
            std::vector<OperationItem> items;
            for (const std::string& path : request.selectedFileIDs) {
                items.push_back(item(path, State::movedToTrash));
            }
            transaction.record =
                record(items, OperationRecord::Status::succeeded, RemovalMethod::trash,
                       OperationRecord::Kind::duplicateRemoval);
            return transaction;
        };
        StorageToolsModel& tools = *fixture.tools;
        if (duplicates) {
            tools.setDuplicateSelected(copy("/home/u/q/1.jpg"), true);
            tools.setDuplicateSelected(copy("/home/u/r/2.jpg"), true);
            tools.beginDuplicateRemoval();
            tools.confirmDuplicateRemoval();
            tools.setDuplicateRemovalFlow(std::nullopt); // the sheet went with its page
        } else {
            fixture.openLargest({"/home/u/a.iso"});
            tools.confirmLargestFileRemoval();
            tools.setLargestFileRemovalFlow(std::nullopt);
            // Ticked since, and not removed: it stays ticked.
            tools.setLargestFileSelected(*tools.largestFile("/home/u/b.iso"), true);
        }
        ASSERT_EQ(tools.runningRemovals(), 1u);
        gate.release();
        const std::size_t records = duplicates ? 2 : 1;
        ASSERT_TRUE(processUntil([&] { return fixture.reported->size() == records; }));

        if (duplicates) {
            ASSERT_EQ(tools.duplicates()->groups.size(), 1u);
            EXPECT_EQ(tools.duplicates()->groups[0].id, "g2");
            EXPECT_EQ(tools.duplicates()->groups[0].files.size(), 2u);
            EXPECT_TRUE(tools.duplicateSelection().empty());
            EXPECT_FALSE(tools.duplicateRemovalFlow());
        } else {
            EXPECT_FALSE(tools.largestFile("/home/u/a.iso"));
            EXPECT_TRUE(tools.largestFile("/home/u/b.iso"));
            EXPECT_EQ(tools.selectedLargestFileIDs(), std::set<std::string>{"/home/u/b.iso"});
            EXPECT_FALSE(tools.largestFileRemovalFlow());
        }
        EXPECT_FALSE(tools.notice());
        EXPECT_EQ(tools.runningRemovals(), 0u);
    }
}

} // namespace
} // namespace korvane::app::storage_tools_removal_test
