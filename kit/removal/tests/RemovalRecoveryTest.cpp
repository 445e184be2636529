// The duplicate and large-file removers and the uninstaller as put back and
// the launch repair see them afterwards: with a home reached through a link,
// and when the process is killed in the middle of a move.

#include "operations/LaunchRepair.h"
#include "operations/OperationRestorer.h"
#include "removal/AppUninstallRun.h"
#include "removal/DuplicateRemover.h"
#include "removal/LargestFileRemover.h"
#include "removal/tests/RemovalTesting.h"
#include "store/LocalStore.h"
#include "testing/ChildProcess.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::removal_recovery_test {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using testing::FakeClock;
using testing::TrashHome;
using State = OperationItem::State;
using Status = OperationRecord::Status;

const Date launch = Date::fromSecondsSince1970(1'800'000'000);

DuplicateFileItem copyAt(const std::string& path)
{
    DuplicateFileItem item;
    item.url = path;
    item.logicalBytes = static_cast<std::int64_t>(fs::file_size(path));
    item.allocatedBytes = 4'096;
    return item;
}

// One remover run on `home` that removes one item, through `trash`.
using Removal = std::function<OperationRecord(const TrashHome& home,
                                              std::shared_ptr<const TrashOperating> trash,
                                              OperationJournal& journal)>;

struct Remover {
    std::string name;
    std::string file; // in the home, in the item removed: "same bytes"
    Removal run;
};

std::vector<Remover> removers()
{
    return {
        {"duplicates", "Photos/b.jpg",
         [](const TrashHome& home, std::shared_ptr<const TrashOperating> trash,
            OperationJournal& journal) {
             DuplicateRemovalRequest request;
             request.group.id = "g";
             request.group.files = {copyAt(home.write("Photos/a.jpg", "same bytes")),
                                    copyAt(home.write("Photos/b.jpg", "same bytes"))};
             request.selectedFileIDs = {home.path("Photos/b.jpg")};
             request.scanRoots = {home.home()};
             request.reviewedPaths = true;
             const FakeClock clock;
             return DuplicateRemover(home.home(), std::move(trash), 4'096)
                 .remove(request, journal, clock)
                 .record;
         }},
        {"large files", "Photos/b.jpg",
         [](const TrashHome& home, std::shared_ptr<const TrashOperating> trash,
            OperationJournal& journal) {
             LargestFileRemovalRequest request;
             request.files = {testing::largestFileItemAt(home.write("Photos/b.jpg", "same bytes"))};
             request.scanRoots = {home.home()};
             request.reviewedPaths = true;
             const FakeClock clock;
             return LargestFileRemover(home.home(), std::move(trash),
                                       [](const std::string&) { return std::nullopt; })
                 .remove(request, journal, clock)
                 .record;
         }},
        {"uninstall", "Library/Caches/com.acme.Widget/blob",
         [](const TrashHome& home, std::shared_ptr<const TrashOperating> trash,
            OperationJournal& journal) {
             // The support item goes first; the bundle beside the home is
             // refused, so the support item is put back.
             const std::string applications = (home.dir().path() / "Applications").string();
             home.dir().writeFile(
                 "Applications/Widget.app/Contents/Info.plist",
                 R"(<?xml version="1.0"?><plist version="1.0"><dict>)"
                 R"(<key>CFBundleIdentifier</key><string>com.acme.Widget</string>)"
                 R"(</dict></plist>)");
             home.write("Library/Caches/com.acme.Widget/blob", "same bytes");
             const std::string support = home.path("Library/Caches/com.acme.Widget");
             auto scripted = std::make_shared<testing::ScriptedTrash>(std::move(trash));
             scripted->refusing = {applications + "/Widget.app"};
             AppUninstaller uninstaller(
                 home.home(),
                 std::map<ApprovedApplicationRoot, std::string>{
                     {ApprovedApplicationRoot::applications, applications}},
                 {}, {}, [](const std::string&) { return false; });
             AppUninstallRequest request;
             request.application.name = "Widget";
             request.application.bundleIdentifier = "com.acme.Widget";
             request.application.path = applications + "/Widget.app";
             request.application.dataItems = {
                 {ApplicationDataKind::cache, support, 10, 4096, 1, false}};
             request.selectedDataItemIDs = {support};
             request.reviewedPaths = true;
             const FakeClock clock;
             return AppUninstallRun{std::move(uninstaller), scripted, nullptr,
                                    home.realHome() + "/.local/share/Trash/files"}
                 .uninstall(request, journal, clock, {}, {})
                 .record;
         }},
    };
}

// What put back or the rollback must leave: the item back with its bytes,
// and the Trash empty of items and records.
void expectPutBack(const TrashHome& home, const Remover& remover)
{
    EXPECT_EQ(contentsOf(home.path(remover.file)), "same bytes");
    const std::string trash = home.realHome() + "/.local/share/Trash";
    EXPECT_TRUE(!fs::exists(trash + "/files") || fs::is_empty(trash + "/files"));
    EXPECT_TRUE(!fs::exists(trash + "/info") || fs::is_empty(trash + "/info"));
}

// $HOME is a link to the real home folder (home -> real-home): every path of
// the request goes through it. The item moves from the folder the link leads
// to, and put back (or the uninstaller's rollback) brings it back there.
TEST(RemovalRecoveryTest, aHomeReachedThroughALinkIsPutBack)
{
    for (const Remover& remover : removers()) {
        SCOPED_TRACE(remover.name);
        TrashHome home(true);
        ASSERT_NE(home.home(), home.realHome());
        testing::SpyJournal journal;
        const OperationRecord record = remover.run(home, home.trash(), journal);
        const OperationItem& item = record.items[0];
        EXPECT_TRUE(home.path(remover.file).starts_with(item.originalPath));
        if (remover.name == "uninstall") {
            EXPECT_EQ(record.status, Status::rolledBack);
            EXPECT_EQ(item.state, State::rolledBack);
        } else {
            ASSERT_EQ(record.status, Status::succeeded)
                << (record.failure ? record.failure->localizedDescription : std::string());
            ASSERT_TRUE(item.trashPath);
            EXPECT_FALSE(fs::exists(item.originalPath));
            const OperationRecord restored = OperationRestorer{home.trash()}.restore(record, launch);
            EXPECT_EQ(restored.status, Status::restored);
            EXPECT_EQ(restored.items[0].state, State::restored);
        }
        expectPutBack(home, remover);
    }
}

// Where a kill stops the run, in the child that runs it.
enum class KillPoint {
    beforeWriteAhead, // the item's Trash record written, the run's record not yet
    afterWriteAhead,  // the run's record names the Trash place, the item not yet moved
    afterRename,      // the item moved, the run's record not written since
};

// A Trash that kills the process at a point of each move.
class KillingTrash final : public TrashOperating {
public:
    KillingTrash(std::shared_ptr<const TrashOperating> inner, KillPoint point)
        : m_inner(std::move(inner))
        , m_point(point)
    {
    }
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove = {}) const override
    {
        return m_inner->trashItem(target, [&](const std::string& place) {
            if (m_point == KillPoint::beforeWriteAhead) {
                ::kill(::getpid(), SIGKILL);
            }
            const bool recorded = !beforeMove || beforeMove(place);
            if (m_point == KillPoint::afterWriteAhead) {
                ::kill(::getpid(), SIGKILL);
            }
            return recorded;
        });
    }
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override
    {
        return m_inner->recordedOrigin(trashPath);
    }
    std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const override
    {
        return m_inner->moveItem(restore);
    }
    bool itemExists(const std::string& path) const override { return m_inner->itemExists(path); }

private:
    std::shared_ptr<const TrashOperating> m_inner;
    KillPoint m_point;
};

// Each remover is killed at each point of its first move; the launch repair
// then finds the item where it is: in the Trash (and put back from there) or
// still in place, with no Trash record left naming it.
TEST(RemovalRecoveryTest, aRemoverKilledDuringAMoveIsRepairedFromWhereTheItemIs)
{
    struct Case {
        KillPoint point;
        State repaired;
    };
    const std::vector<Case> cases{
        {KillPoint::beforeWriteAhead, State::notAttempted},
        {KillPoint::afterWriteAhead, State::notAttempted},
        {KillPoint::afterRename, State::movedToTrash},
    };
    for (const Remover& remover : removers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(remover.name + ", kill point " + std::to_string(static_cast<int>(c.point)));
            TrashHome home;
            const std::string history = home.dir().path() / "history.sqlite";
            const auto child = testing::runInChildProcess([&] {
                auto store = LocalStore::onDisk(history);
                if (!store) {
                    return std::string("no history");
                }
                if (c.point == KillPoint::afterRename) {
                    home.afterRename([] { ::kill(::getpid(), SIGKILL); });
                }
                remover.run(home, std::make_shared<KillingTrash>(home.trash(), c.point), **store);
                return std::string("finished");
            });
            ASSERT_EQ(child, std::nullopt) << "the removal was not killed";

            auto store = LocalStore::onDisk(history);
            ASSERT_TRUE(store.has_value());
            const auto repair = repairInterruptedOperations(
                **store, launch, InterruptionProbe::live(home.sharedMover()));
            ASSERT_TRUE(repair.has_value());
            ASSERT_EQ(repair->repaired.size(), 1u);
            const OperationRecord& repaired = repair->repaired[0];
            EXPECT_EQ(repaired.status, Status::interrupted);
            ASSERT_FALSE(repaired.items.empty());
            EXPECT_EQ(repaired.items[0].state, c.repaired);
            if (c.repaired == State::movedToTrash) {
                EXPECT_TRUE(repaired.canPutBack());
                const OperationRecord restored =
                    OperationRestorer{home.trash()}.restore(repaired, launch);
                EXPECT_EQ(restored.items[0].state, State::restored);
            }
            expectPutBack(home, remover);
        }
    }
}

} // namespace
} // namespace korvane::removal_recovery_test
