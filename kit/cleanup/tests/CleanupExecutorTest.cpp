/*
 * Runs real clean-ups in a temporary home folder and checks what moved, what the receipts say and
 * what the journal was told. The fixture builds an executor from a validator, a Trash, a tool
 * runner, a volume inspector, a clock and a journal, and tests swap single parts for ones that
 * interfere, fail or kill the process at a chosen moment. Moves happen on the real file system,
 * while tool results, free-space readings and the clock are fakes. Crash tests kill a child
 * process part way, then let a new journal on the same database and log folder settle what was
 * left, as the next start would.
 */
#include "cleanup/CleanupExecutor.h"

#include "CleanupTesting.h"
#include "cleanup/InterruptedCleanup.h"
#include "cleanup/ReceiptStoreJournal.h"
#include "cleanup/ReceiptVerifier.h"
#include "cleanup/SystemTrash.h"
#include "helper-core/TrashInfo.h"
#include "platform/XdgTrash.h"
#include "platform/testing/FakeToolRunner.h"
#include "store/LocalStore.h"
#include "system/ReadOnlyTool.h"
#include "testing/ChildProcess.h"
#include "testing/FakeClock.h"
#include "testing/StoppingJournal.h"
#include "testing/TempDir.h"
#include "testing/TracedChild.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::cleanup_executor_test {
namespace {

namespace fs = std::filesystem;
using Outcome = ReceiptPath::Outcome;
using Status = CleanupReceipt::Status;

// Carried by a receipt from its first record on. A run that finishes drops it, so it shows only on
// receipts that were settled after a run broke off.
const std::string interrupted = "Korvane stopped before this cleanup finished. Items not listed "
                                "as removed were left where they were.";

// The outcomes of a receipt's paths, in order.
std::vector<Outcome> outcomesOf(const CleanupReceipt& receipt)
{
    std::vector<Outcome> outcomes;
    for (const ReceiptPath& path : receipt.paths) {
        outcomes.push_back(path.outcome);
    }
    return outcomes;
}

// Gives an empty string when the file can't be opened, so a missing file shows up as a failed
// comparison with the expected text.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Calls `beforeMove` just before each move, to change the disk between the
// validation of an item and its move.
class InterferingTrash final : public TrashOperating {
public:
    // The hook is called without a check, so it must not be empty: calling an empty std::function
    // throws.
    InterferingTrash(std::shared_ptr<const TrashOperating> inner, std::function<void()> beforeMove)
        : m_inner(std::move(inner))
        , m_beforeMove(std::move(beforeMove))
    {
    }
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove) const override
    {
        // The hook m_beforeMove is separate from beforeMove, the caller's callback, which goes on
        // to the inner Trash unchanged. The hook runs first, before the inner Trash has looked at
        // the item.
        m_beforeMove();
        return m_inner->trashItem(target, beforeMove);
    }
    // This and the operations below pass straight through; only trashItem is interfered with.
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
    std::function<void()> m_beforeMove;
};

// The fixture: a home folder with three cache folders, a place outside it,
// and the home Trash in the data folder (made by the first move).
//
//   home/Library/Caches/com.example.{one,two,three}/data
//   outside/com.example.two/data
class CleanupExecutorTest : public ::testing::Test {
protected:
    // Each cache's data file holds the cache's short name and the one outside holds "outside", so
    // reading a file tells both that it is in place and which one it is.
    void SetUp() override
    {
        for (const char* name : {"one", "two", "three"}) {
            m_dir.writeFile(std::string("home/Library/Caches/com.example.") + name + "/data", name);
        }
        m_dir.writeFile("outside/com.example.two/data", "outside");
        // Resolved, because the temporary folder may itself be reached through a symbolic link,
        // and a link on the way to an item makes the clean-up refuse it.
        m_home = fs::canonical(m_dir.path() / "home").string();
        // Built on the temporary home, so items land in its .local/share/Trash and not in that of
        // the user who runs the tests.
        m_locations = std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{m_home, std::nullopt, ::geteuid(), {}});
    }

    // Only the root is resolved. The relative part is appended as it is, so it can name something
    // that doesn't exist yet or a link that must stay unresolved.
    std::string path(std::string_view relative) const
    {
        return (fs::canonical(m_dir.path()) / relative).string();
    }
    // Doesn't look at the disk, so it can also name a cache that was never made, as the tests of
    // missing items do.
    std::string cache(std::string_view name) const
    {
        return m_home + "/Library/Caches/com.example." + std::string(name);
    }
    // Where moved items land, under their own names; their .trashinfo records lie in the info
    // folder beside it. Neither is there before the first move.
    std::string trashFiles() const { return m_home + "/.local/share/Trash/files"; }

    // The home folder is given with a trailing slash, as it may come from
    // the environment.
    PathValidator validator() const
    {
        // Receipts must still say ~/Library/..., without a doubled slash or a full path; the tests
        // check this through the recorded paths.
        return PathValidator(PathContext{m_home + "/", std::nullopt, "/"}, ::geteuid(),
                             m_locations);
    }
    // Makes a new Trash on each call that shares only the locations and the clock. A hook set on a
    // mover therefore has no effect here: a test that needs one must build the mover and its
    // SystemTrash itself.
    std::shared_ptr<const TrashOperating> systemTrash() const
    {
        return std::make_shared<SystemTrash>(std::make_shared<TrashMover>(m_locations, m_clock));
    }

    // A null journal or trash stands for the fixture's own. The members are read at the time of
    // the call, so a test that replaces m_volume must do so before it asks for an executor.
    // trashBatchSize is how many items are recorded and moved together: with 2, five items go as
    // 2, 2 and 1, and the default of 256 puts every run here into one batch.
    CleanupExecutor executor(std::shared_ptr<CleanupJournal> journal = nullptr,
                             std::shared_ptr<const TrashOperating> trash = nullptr,
                             std::optional<std::string> developerDirectory = std::nullopt,
                             std::size_t trashBatchSize = 256) const
    {
        return CleanupExecutor({validator(), trash ? trash : systemTrash(), m_tools,
                                std::move(developerDirectory), m_volume, "/", m_clock,
                                journal ? journal : m_journal, trashBatchSize});
    }

    // Takes the home without the trailing slash that validator() adds; both must understand the
    // same receipts. It shares m_volume with the executors, so any reading it made would count in
    // calls() too.
    ReceiptVerifier verifier() const
    {
        return ReceiptVerifier{PathContext{m_home, std::nullopt, "/"}, systemTrash(), m_volume,
                               "/"};
    }

    // Each item's size is the length of its name times 1000: "one" and "two" give 3000, "four" and
    // "five" 4000, "three" 5000. The expected recovery totals follow from this, such as 3000 +
    // 5000 = 8000 for "one" and "three". The names need not exist on disk. findingID becomes the
    // rule's id and, after "action:", the action's id.
    PlanItem trashItem(std::vector<std::string> names, std::string findingID = "user.caches") const
    {
        std::vector<FindingItem> items;
        for (const std::string& name : names) {
            items.push_back(
                testing::item(cache(name), static_cast<std::int64_t>(name.size()) * 1000));
        }
        StorageFinding finding = testing::finding(testing::cachesRule(findingID), items);
        PlanItem item;
        item.action.id = "action:" + findingID;
        item.action.findingID = findingID;
        item.action.rule = finding.rule;
        item.action.title = "Remove Application caches";
        item.action.mechanism = CleanupMechanism::trash;
        item.action.targets = items;
        item.action.offeredTargets = items;
        item.action.safety = finding.safety;
        // Moved last, because the rule and the safety above are read from it.
        item.finding = std::move(finding);
        return item;
    }

    // An action whose id isn't in the set is refused as not confirmed.
    static CleanupConfirmation confirming(std::set<std::string> ids)
    {
        return CleanupConfirmation{std::move(ids), true, true, Date{0}};
    }

    // Confirms every item it is given, so tests of refusal or of a stop call execute themselves.
    // progress may be null. Otherwise updates are appended, and a vector used for two runs holds
    // those of both.
    CleanupOutcome run(const CleanupExecutor& executor, std::vector<PlanItem> items,
                       std::vector<CleanupProgress>* progress = nullptr) const
    {
        std::set<std::string> ids;
        for (const PlanItem& item : items) {
            ids.insert(item.id());
        }
        return executor.execute(items, confirming(ids), "2024.06.1",
                                [progress](const CleanupProgress& update) {
                                    if (progress) {
                                        progress->push_back(update);
                                    }
                                });
    }

    // Cleans up "one" to "four", two items at a time, in a child process
    // with the history `database` and the logs in `logs`, killed right after
    // the first two moved, before their outcomes are recorded: the log holds
    // them only as moving. Whether the child finished (it must not).
    bool finishesARunKilledAfterTheFirstMoves(const std::string& database,
                                              const std::string& logs) const
    {
        // The child works on the same temporary folders, so the parent sees its moves, but nothing
        // it changes in memory. A killed child returns no text, hence no value. A child that can't
        // open the store does return one and so counts as finished, which makes the callers'
        // ASSERT_FALSE stop the test.
        return testing::runInChildProcess([&] {
                   auto store = LocalStore::onDisk(database);
                   if (!store) {
                       return std::string("no store");
                   }
                   // Made in the child, so that its lock on the log ends with that process and the
                   // parent can recover the log.
                   auto live = std::make_shared<ReceiptStoreJournal>(*store, logs);
                   auto journal = std::make_shared<testing::StoppingJournal>(
                       live, [](const JournalEntry& entry) {
                           // The first such entry comes when the batch of "one" and "two" has
                           // moved and "three" and "four" haven't been started. SIGKILL can't be
                           // caught, so no destructor or other clean-up code runs and the log
                           // stays as it was.
                           if (entry.path.outcome == Outcome::movedToTrash) {
                               ::kill(::getpid(), SIGKILL);
                           }
                       });
                   run(executor(journal, nullptr, std::nullopt, 2),
                       {trashItem({"one", "two", "three", "four"})});
                   return std::string("finished");
               })
            .has_value();
    }

    // What the next start recovers from the logs in `logs` into the history
    // `database`; nothing when the history cannot be opened.
    std::vector<CleanupReceipt> recoveredAtNextStart(const std::string& database,
                                                     const std::string& logs) const
    {
        auto store = LocalStore::onDisk(database);
        EXPECT_TRUE(store) << store.error().description();
        if (!store) {
            return {};
        }
        // A new journal on the same folder plays the next start: all it can know comes from the
        // database, the logs and the disk.
        ReceiptStoreJournal journal(*store, logs);
        return journal.recoverUnfinished(validator().context(), *systemTrash());
    }

    testing::TempDir m_dir;
    std::string m_home;
    // Shared by the validator and the mover, so both have the same idea of where the Trash is.
    std::shared_ptr<platform::XdgTrash> m_locations;
    std::shared_ptr<testing::FakeClock> m_clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<platform::FakeToolRunner> m_tools =
        std::make_shared<platform::FakeToolRunner>();
    // Two scripted readings, before and after an action: 10'000 and 13'000 free bytes, a change of
    // 3'000. Its call counter shows whether an action that never ran read anything.
    std::shared_ptr<testing::FakeVolumeInspector> m_volume =
        std::make_shared<testing::FakeVolumeInspector>(
            std::vector<std::optional<std::int64_t>>{10'000, 13'000});
    // Keeps what it is told in memory, so a test can compare the last record with the receipt that
    // was returned.
    std::shared_ptr<testing::MemoryJournal> m_journal = std::make_shared<testing::MemoryJournal>();
};

// "two" disappears between the scan and the run. It is recorded as failed, with a warning but no
// Trash path or identity, and the items after it still run. Only what moved counts as recovery:
// 3000 + 5000 = 8000. A mix of moved and failed items gives partiallyCompleted.
TEST_F(CleanupExecutorTest, aTargetThatFailsValidationIsRecordedAndTheOthersStillMove)
{
    fs::remove_all(cache("two")); // gone since the scan
    std::vector<CleanupProgress> progress;
    // A moved item's record keeps the identity the item had.
    const auto identityOf = [](const std::string& path) {
        struct stat status {};
        // lstat looks at the item itself and not at what a link would lead to, so the identity is
        // that of the object that gets moved.
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return std::optional(ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino});
    };
    // Both are read before the run, as the move takes the items away from these paths.
    const auto one = identityOf(cache("one"));
    const auto three = identityOf(cache("three"));

    const CleanupOutcome outcome = run(executor(), {trashItem({"one", "two", "three"})}, &progress);

    ASSERT_EQ(outcome.receipts.size(), 1u);
    EXPECT_TRUE(outcome.rejections.empty());
    const CleanupReceipt& receipt = outcome.receipts[0];
    EXPECT_EQ(receipt.paths,
              (std::vector<ReceiptPath>{
                  {"~/Library/Caches/com.example.one", "~/.local/share/Trash/files/com.example.one",
                   3000, Outcome::movedToTrash, one},
                  {"~/Library/Caches/com.example.two", std::nullopt, 3000, Outcome::failed},
                  {"~/Library/Caches/com.example.three",
                   "~/.local/share/Trash/files/com.example.three", 5000, Outcome::movedToTrash,
                   three},
              }));
    EXPECT_EQ(receipt.warnings,
              std::vector<std::string>{"com.example.two: The item no longer exists."});
    EXPECT_EQ(receipt.status, Status::partiallyCompleted);
    EXPECT_EQ(receipt.expectedRecoveryBytes, 8000);
    EXPECT_EQ(receipt.actionTitle, "Remove Application caches");
    EXPECT_EQ(receipt.ruleID, "user.caches");
    EXPECT_EQ(receipt.ruleVersion, 2);
    EXPECT_EQ(receipt.rulesetVersion, "2024.06.1");
    EXPECT_EQ(receipt.mechanism, CleanupMechanism::trash);
    EXPECT_EQ(receipt.date, testing::FakeClock::defaultStart);
    EXPECT_EQ(receipt.availableBytesBefore, 10'000);
    EXPECT_EQ(receipt.availableBytesAfter, 13'000);
    // The readings exist but claim nothing yet: items in the Trash still take up their space, so
    // the receipt stays unverified until later.
    EXPECT_FALSE(receipt.verifiedFreeSpaceChange);
    EXPECT_FALSE(receipt.verifiedAt);
    EXPECT_TRUE(receipt.movedToTrash);
    EXPECT_TRUE(receipt.reversible);
    EXPECT_FALSE(receipt.snapshotNote);
    EXPECT_TRUE(receipt.preventionCreated.empty());
    EXPECT_FALSE(receipt.isDemo);
    // Logs and history hold receipts in stored form, so encoding and decoding must lose nothing.
    EXPECT_EQ(decodeJsonText<CleanupReceipt>(encodeJsonText(receipt)), receipt);
    // One update per item with the number handled before it, 0 to 2 out of 3. The failed item is
    // reported like the others.
    EXPECT_EQ(progress, (std::vector<CleanupProgress>{{"Remove Application caches", 0, 3},
                                                      {"Remove Application caches", 1, 3},
                                                      {"Remove Application caches", 2, 3}}));

    // The moved items are in the desktop's Trash with their records.
    EXPECT_EQ(readFile(trashFiles() + "/com.example.one/data"), "one");
    // The record must name the original path, as that is what a desktop uses to restore the item.
    EXPECT_EQ(TrashInfo::pathValue(
                  readFile(m_home + "/.local/share/Trash/info/com.example.one.trashinfo")),
              cache("one"));
    EXPECT_FALSE(fs::exists(cache("one")));
}

// A cache folder with the user's own files bound inside it stays where it
// is, and the receipt names the mount: in the Trash, whatever empties it
// would delete the user's files through it. The other caches move. Made in
// a private mount namespace:
//   home/Library/Caches/com.example.two/docs   a bind of home/Documents
//   home/Documents/letter                       the user's
TEST_F(CleanupExecutorTest, aCacheWithAMountInsideStaysAndTheReceiptNamesTheMount)
{
    m_dir.writeFile("home/Documents/letter", "mine");
    m_dir.makeFolder("home/Library/Caches/com.example.two/docs");
    const std::string documents = m_home + "/Documents";
    // The bind mount is made in a private mount namespace, so the rest of the system never sees
    // it. The first function sets the mount up and the second does the work. What it saw comes
    // back as one text, so that outcomes, warnings and the state of the disk are compared in one
    // go. No value means the set-up failed.
    const auto seen = testing::runWithPrivateMounts(
        [&] {
            return ::mount(documents.c_str(), (cache("two") + "/docs").c_str(), nullptr, MS_BIND,
                           nullptr) == 0;
        },
        [&] {
            const CleanupOutcome outcome = run(executor(), {trashItem({"one", "two", "three"})});
            if (outcome.receipts.size() != 1) {
                return std::string("no receipt");
            }
            const CleanupReceipt& receipt = outcome.receipts[0];
            std::string text;
            for (const ReceiptPath& path : receipt.paths) {
                text += path.originalPath + " " + std::string(rawValue(path.outcome)) + "; ";
            }
            for (const std::string& warning : receipt.warnings) {
                text += warning + "; ";
            }
            // The letter is looked up through the mount, so "in place" proves that both the cache
            // folder and the mount in it are where they were.
            text += fs::exists(cache("two") + "/docs/letter") ? "in place" : "moved";
            return text;
        });
    ASSERT_TRUE(seen) << "a private mount namespace could not be made";
    EXPECT_EQ(*seen, "~/Library/Caches/com.example.one movedToTrash; "
                     "~/Library/Caches/com.example.two failed; "
                     "~/Library/Caches/com.example.three movedToTrash; "
                     "com.example.two: Another disk or folder is mounted at docs inside the item, "
                     "so Korvane didn't move it to the Trash, where emptying the Trash would "
                     "delete what is mounted there. Unmount it first.; in place");
    EXPECT_EQ(readFile(documents + "/letter"), "mine");
    // A refused item must leave no record behind, or the Trash would list something it doesn't
    // hold.
    EXPECT_FALSE(fs::exists(m_home + "/.local/share/Trash/info/com.example.two.trashinfo"));
}

// withTrash gives a copy of the executor whose Trash is whatever the function makes of the present
// one. The other parts are shared, which the check of the fixture's journal at the end relies on.
TEST_F(CleanupExecutorTest, aCopyWithAWrappedTrashMovesThroughTheWrapperAndRecordsAsBefore)
{
    const CleanupExecutor base = executor();
    std::shared_ptr<const TrashOperating> own;
    int wrappedMoves = 0;
    const auto wrapped = base.withTrash([&](std::shared_ptr<const TrashOperating> inner) {
        // Kept to show that the function was handed a real Trash and not a null pointer.
        own = inner;
        // Counts each move, then hands it to the executor's own Trash.
        return std::make_shared<InterferingTrash>(inner, [&] { ++wrappedMoves; });
    });
    ASSERT_TRUE(wrapped);
    EXPECT_TRUE(own);

    PlanItem item = trashItem({"one", "three"});
    const CleanupOutcome outcome =
        wrapped->execute(std::span(&item, 1), confirming({item.id()}), "2024.06.1", {});
    EXPECT_EQ(wrappedMoves, 2);
    EXPECT_FALSE(fs::exists(cache("one")));
    EXPECT_TRUE(fs::exists(trashFiles() + "/com.example.three/data"));
    ASSERT_EQ(outcome.receipts.size(), 1u);
    // The same journal heard the run.
    ASSERT_FALSE(m_journal->records.empty());
    EXPECT_EQ(m_journal->records.back().id, outcome.receipts[0].id);
}

// Everything moved gives awaitingTrashEmpty, nothing moved gives failed. "five" and "six" were
// never made, so both fail with a warning each and add nothing to the recovery total.
TEST_F(CleanupExecutorTest, theStatusSaysWhetherEverythingOrNothingMoved)
{
    const CleanupOutcome moved = run(executor(), {trashItem({"one", "three"})});
    ASSERT_EQ(moved.receipts.size(), 1u);
    EXPECT_EQ(moved.receipts[0].status, Status::awaitingTrashEmpty);
    EXPECT_EQ(moved.receipts[0].expectedRecoveryBytes, 8000);

    // Items gone since the scan.
    const CleanupOutcome failed = run(executor(), {trashItem({"five", "six"})});
    ASSERT_EQ(failed.receipts.size(), 1u);
    EXPECT_EQ(failed.receipts[0].status, Status::failed);
    EXPECT_EQ(failed.receipts[0].expectedRecoveryBytes, 0);
    EXPECT_EQ(failed.receipts[0].warnings.size(), 2u);
}

// The home folder itself is written as a bare ~ and a path inside it as ~/.... homeX only shares
// its first letters with the home folder: a plain comparison of prefixes would turn it into
// ~X/data, so it must keep its full path.
TEST_F(CleanupExecutorTest, pathsAreRecordedWithTheHomeFolderAsTilde)
{
    m_dir.makeFolder("homeX/data");
    PlanItem item = trashItem({"one"});
    // Swapped in after the item was built. The home folder and homeX are here for how their paths
    // are written: both are refused, and only the cache moves.
    item.action.targets = {testing::item(m_home, 1), testing::item(cache("one"), 2),
                           testing::item(path("homeX/data"), 3)};

    const CleanupOutcome outcome = run(executor(), {item});

    ASSERT_EQ(outcome.receipts.size(), 1u);
    const auto& paths = outcome.receipts[0].paths;
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].originalPath, "~");
    EXPECT_EQ(paths[0].outcome, Outcome::failed);
    EXPECT_EQ(paths[1].originalPath, "~/Library/Caches/com.example.one");
    EXPECT_EQ(paths[1].trashPath, "~/.local/share/Trash/files/com.example.one");
    EXPECT_EQ(paths[2].originalPath, path("homeX/data"));
    EXPECT_EQ(paths[2].outcome, Outcome::failed);
}

// "refused" is left out of the confirmation. It gets a rejection and no receipt, and doesn't keep
// "last" from running. The volume is read twice for each action that ran, four times in all, and
// there is one progress update for each of the two items.
TEST_F(CleanupExecutorTest, refusedItemsGetARejectionAndTheOthersRunInOrder)
{
    const PlanItem first = trashItem({"one"}, "first");
    const PlanItem refused = trashItem({"two"}, "refused");
    const PlanItem last = trashItem({"three"}, "last");
    std::vector<CleanupProgress> progress;

    const CleanupOutcome outcome =
        executor().execute(std::vector{first, refused, last}, confirming({first.id(), last.id()}),
                           "v", [&](const CleanupProgress& update) { progress.push_back(update); });

    ASSERT_EQ(outcome.receipts.size(), 2u);
    EXPECT_EQ(outcome.receipts[0].ruleID, "first");
    EXPECT_EQ(outcome.receipts[1].ruleID, "last");
    EXPECT_EQ(outcome.rejections,
              (std::vector<ActionRejection>{
                  {"action:refused", "Remove Application caches",
                   CleanupRejection::of(CleanupRejection::Kind::notConfirmed)}}));
    EXPECT_TRUE(fs::exists(cache("two")));
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(m_volume->calls(), 4);

    // Nothing to run: no reading, no progress, no records.
    const CleanupOutcome empty = run(executor(), {}, &progress);
    EXPECT_EQ(empty, CleanupOutcome{});
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(m_volume->calls(), 4);
}

// A stop asked for while the first of three actions moves its items: that
// action moves all of its items and keeps its receipt, which says the run was
// cancelled; the two after it touch nothing and are listed as cancelled; what
// moved can be put back.
TEST_F(CleanupExecutorTest, aStopDuringTheFirstActionLetsItFinishAndStartsNoOther)
{
    m_dir.writeFile("home/Library/Caches/com.example.four/data", "four");
    const PlanItem first = trashItem({"one", "two"}, "first");
    const PlanItem second = trashItem({"three"}, "second");
    const PlanItem third = trashItem({"four"}, "third");
    std::stop_source stop;
    int moves = 0;
    const CleanupExecutor stopping = executor(
        nullptr, std::make_shared<InterferingTrash>(systemTrash(), [&] {
            ++moves;
            // Called again at the second move, which changes nothing: a stop_source takes only the
            // first request.
            stop.request_stop();
        }));
    std::vector<CleanupProgress> progress;

    const CleanupOutcome outcome = stopping.execute(
        std::vector{first, second, third}, confirming({first.id(), second.id(), third.id()}), "v",
        [&](const CleanupProgress& update) { progress.push_back(update); }, stop.get_token());

    // The stop came with the first move, yet the second item of the same batch still moved.
    EXPECT_EQ(moves, 2);
    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    EXPECT_EQ(receipt.ruleID, "first");
    EXPECT_EQ(receipt.status, Status::awaitingTrashEmpty);
    EXPECT_EQ(receipt.completedPaths().size(), 2u);
    EXPECT_EQ(receipt.warnings, std::vector<std::string>{"The cleanup was cancelled after this. 2 "
                                                         "later actions weren't started."});
    const CleanupRejection cancelled = CleanupRejection::of(CleanupRejection::Kind::cancelled);
    EXPECT_EQ(outcome.rejections,
              (std::vector<ActionRejection>{{"action:second", "Remove Application caches", cancelled},
                                            {"action:third", "Remove Application caches", cancelled}}));
    EXPECT_EQ(cancelled.message(),
              "The cleanup was cancelled before this started, so nothing of it was touched.");
    EXPECT_EQ(progress.size(), 2u) << "only the first action reported";
    EXPECT_EQ(m_volume->calls(), 2) << "the later actions read nothing";

    // On disk: the first action's items in the Trash, the others in place.
    EXPECT_FALSE(fs::exists(cache("one")));
    EXPECT_FALSE(fs::exists(cache("two")));
    EXPECT_EQ(readFile(cache("three") + "/data"), "three");
    EXPECT_EQ(readFile(cache("four") + "/data"), "four");
    // The journal's record is the receipt, cancellation included.
    ASSERT_FALSE(m_journal->records.empty());
    // The journal has to hear of the cancellation too; otherwise the stored receipt would lack the
    // warning that the returned one has.
    EXPECT_EQ(m_journal->records.back(), receipt);

    // Puts the caches back for real, so the run below finds "one" in place and would move it if
    // the earlier stop were ignored.
    const ReceiptVerifier::PutBack back = verifier().putBack(receipt, validator());
    EXPECT_TRUE(back.failures.empty());
    EXPECT_EQ(back.receipt.status, Status::restored);
    EXPECT_EQ(readFile(cache("one") + "/data"), "one");
    EXPECT_EQ(readFile(cache("two") + "/data"), "two");

    // A stop asked for before the run starts nothing, reads nothing and
    // writes no record.
    const std::size_t records = m_journal->records.size();
    const CleanupOutcome none = executor().execute(std::vector{first, second}, confirming({first.id(), second.id()}),
                                                   "v", {}, stop.get_token());
    EXPECT_TRUE(none.receipts.empty());
    EXPECT_EQ(none.rejections.size(), 2u);
    EXPECT_TRUE(fs::exists(cache("one")));
    EXPECT_EQ(m_volume->calls(), 2);
    EXPECT_EQ(m_journal->records.size(), records);
}

// A stop asked for while the only action moves its first batch: that batch
// finishes, the later batches stay where they are, and the receipt (and the
// journal's copy of it) says the run was cancelled and how many items stayed.
// Those items are not moved, not failed: so the stored receipt says, and so
// a put back of the receipt leaves them, putting back only what moved.
TEST_F(CleanupExecutorTest, aStopDuringTheOnlyActionLeavesItsLaterBatchesInPlace)
{
    for (const char* name : {"four", "five"})
        m_dir.writeFile(std::string("home/Library/Caches/com.example.") + name + "/data", name);
    const PlanItem only = trashItem({"one", "two", "three", "four", "five"});
    std::stop_source stop;
    int moves = 0;
    // Five items in batches of 2. The stop comes with the first move, so "one" and "two" finish,
    // while the batches of "three" with "four" and of "five" alone never start.
    const CleanupExecutor stopping = executor(
        nullptr,
        std::make_shared<InterferingTrash>(systemTrash(),
                                           [&] {
                                               ++moves;
                                               stop.request_stop();
                                           }),
        std::nullopt, 2);
    std::vector<CleanupProgress> progress;

    const CleanupOutcome outcome = stopping.execute(
        std::span(&only, 1), confirming({only.id()}), "v",
        [&](const CleanupProgress& update) { progress.push_back(update); }, stop.get_token());

    EXPECT_EQ(moves, 2) << "the batch under way finishes";
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.rejections.empty());
    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    std::vector<Outcome> outcomes;
    for (const ReceiptPath& path : receipt.paths)
        outcomes.push_back(path.outcome);
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::movedToTrash, Outcome::movedToTrash,
                                              Outcome::notAttempted, Outcome::notAttempted,
                                              Outcome::notAttempted}));
    // Starts at 2, past the batch that moved: an item that was never tried has no place in the
    // Trash to name.
    for (std::size_t index = 2; index < receipt.paths.size(); ++index)
        EXPECT_FALSE(receipt.paths[index].trashPath);
    EXPECT_TRUE(receipt.failedPaths().empty()) << "nothing failed";
    EXPECT_EQ(receipt.notAttemptedPaths().size(), 3u);
    EXPECT_EQ(receipt.status, Status::partiallyCompleted);
    // "one" and "two" at 3000 each; the three that stayed add nothing.
    EXPECT_EQ(receipt.expectedRecoveryBytes, 6000);
    // Looked at as text, so the stored words are checked apart from the decoder. The round trip
    // below would also succeed if the encoder and decoder agreed on a wrong word.
    const std::string stored = toJson(receipt).dump();
    EXPECT_EQ(stored.find("\"failed\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"outcome\":\"notAttempted\""), std::string::npos) << stored;
    const auto decoded = fromJson<CleanupReceipt>(toJson(receipt));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, receipt);
    EXPECT_EQ(receipt.warnings,
              std::vector<std::string>{"The cleanup was cancelled during this action. 3 items "
                                       "weren't moved and stay where they were."});
    EXPECT_EQ(progress.size(), 2u) << "no item after the stop is reported";
    ASSERT_FALSE(m_journal->records.empty());
    EXPECT_EQ(m_journal->records.back(), receipt);

    EXPECT_FALSE(fs::exists(cache("one")));
    EXPECT_FALSE(fs::exists(cache("two")));
    for (const char* name : {"three", "four", "five"})
        EXPECT_EQ(readFile(cache(name) + "/data"), name);

    const ReceiptVerifier::PutBack back = verifier().putBack(receipt, validator());
    EXPECT_TRUE(back.failures.empty()) << "what never moved is no failure to put back";
    EXPECT_EQ(back.receipt.status, Status::restored);
    // Emptied and filled again from the receipt that the put back returned: moved paths become
    // restored, while those never attempted keep their outcome.
    outcomes.clear();
    for (const ReceiptPath& path : back.receipt.paths)
        outcomes.push_back(path.outcome);
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::restored, Outcome::restored,
                                              Outcome::notAttempted, Outcome::notAttempted,
                                              Outcome::notAttempted}));
    for (const char* name : {"one", "two", "three", "four", "five"})
        EXPECT_EQ(readFile(cache(name) + "/data"), name);

    // A stop that comes with the last batch leaves nothing behind: the run
    // finished and is not reported as cancelled.
    std::stop_source late;
    const PlanItem last = trashItem({"three"});
    const CleanupExecutor finishing = executor(
        nullptr, std::make_shared<InterferingTrash>(systemTrash(), [&] { late.request_stop(); }),
        std::nullopt, 2);
    const CleanupOutcome finished =
        finishing.execute(std::span(&last, 1), confirming({last.id()}), "v", {}, late.get_token());
    EXPECT_FALSE(finished.cancelled);
    ASSERT_EQ(finished.receipts.size(), 1u);
    EXPECT_EQ(finished.receipts[0].status, Status::awaitingTrashEmpty);
    EXPECT_TRUE(finished.receipts[0].warnings.empty());
}

// The hook takes a picture of the disk at every journal write, so the order of writes and moves
// can be read from the sequence. The runs also show that the final record equals the returned
// receipt and that all records of a run carry the same id.
TEST_F(CleanupExecutorTest, theJournalRecordsItemsBeforeTheyMoveAndOnceTheyMoved)
{
    // One batch of two, and batches of one: a batch's outcomes are recorded
    // with the next batch's moving items, before any of them moves; the
    // last batch's on their own.
    struct Case {
        const char* name;
        std::size_t batch;
        // The outer list has one entry per journal write, the inner one a flag each for "one" and
        // "two".
        std::vector<std::vector<bool>> inPlace; // per record: which items were in place
    };
    // Together, there are four writes: pending, both moving, both moved, finished. One by one,
    // there are five: pending; "one" moving; "one" moved with "two" moving; "two" moved; finished.
    // In the third of these "one" is already gone and "two" must still be in place, hence {false,
    // true}.
    const Case cases[] = {
        {"together", 256, {{true, true}, {true, true}, {false, false}, {false, false}}},
        {"one by one", 1, {{true, true}, {true, true}, {false, true}, {false, false}, {false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto journal = std::make_shared<testing::MemoryJournal>();
        std::vector<std::vector<bool>> inPlace;
        // Runs during the write, so what it sees is the disk at that moment and not after the run.
        journal->onRecord = [&](const CleanupReceipt&) {
            inPlace.push_back({fs::exists(cache("one")), fs::exists(cache("two"))});
        };

        const CleanupOutcome outcome = run(executor(journal, nullptr, std::nullopt, c.batch),
                                           {trashItem({"one", "two"}, c.name)});

        // Pending, then the items as moving and as moved, then finished.
        const auto& records = journal->records;
        EXPECT_EQ(inPlace, c.inPlace);
        for (const CleanupReceipt& record : records) {
            EXPECT_EQ(record.id, outcome.receipts[0].id);
        }
        // The pending receipt assumes the worst, with every path failed and no Trash path. If the
        // process dies right after it, the history claims no move that didn't happen.
        const CleanupReceipt& before = records[0];
        EXPECT_EQ(before.status, Status::failed);
        ASSERT_EQ(before.paths.size(), 2u);
        EXPECT_EQ(before.paths[0], (ReceiptPath{"~/Library/Caches/com.example.one", std::nullopt,
                                                3000, Outcome::failed}));
        EXPECT_EQ(before.warnings, std::vector<std::string>{interrupted});
        EXPECT_TRUE(before.availableBytesBefore);
        EXPECT_EQ(records.back(), outcome.receipts[0]);
        EXPECT_TRUE(outcome.receipts[0].warnings.empty());

        // The write-ahead record names the place the item takes, with its
        // identity; the outcome follows it.
        const auto& entries = journal->entries;
        // Two entries per item, moving and moved, whatever the batch size.
        ASSERT_EQ(entries.size(), 4u);
        const auto one = std::ranges::find(entries, Outcome::moving,
                                           [](const JournalEntry& e) { return e.path.outcome; });
        ASSERT_NE(one, entries.end());
        EXPECT_EQ(one->index, 0u);
        EXPECT_EQ(one->path.trashPath, "~/.local/share/Trash/files/com.example.one");
        ASSERT_TRUE(one->identity);
        const auto moved = std::ranges::find(entries, Outcome::movedToTrash,
                                             [](const JournalEntry& e) { return e.path.outcome; });
        ASSERT_NE(moved, entries.end());
        // Both are positions in the same list, so this compares the order in which the entries
        // were written.
        EXPECT_GT(moved, one);
        EXPECT_EQ(moved->index, 0u);
        EXPECT_EQ(moved->path.trashPath, one->path.trashPath);
        // Only the entry written before the move carries an identity here; the outcome refers to
        // the same index and Trash path.
        EXPECT_FALSE(moved->identity);
        struct stat status {};
        ASSERT_EQ(::lstat((trashFiles() + "/com.example.one").c_str(), &status), 0);
        // A rename within a file system keeps the inode, so the identity taken before the move
        // must match the item now in the Trash.
        EXPECT_EQ(one->identity->inode, status.st_ino);

        // Undoes the moves by hand, items and records alike, because the next case starts with
        // both caches in place and would otherwise meet names already taken in the Trash.
        for (const char* name : {"one", "two"}) {
            fs::rename(trashFiles() + "/com.example." + name, cache(name));
            fs::remove(m_home + "/.local/share/Trash/info/com.example." + name + ".trashinfo");
        }
    }
}

// A failed write stops the moves that would come after it and undoes none that came before. Once
// the last item has moved nothing is left to hold back, so losing its outcome brings no warning,
// and the returned receipt still says it moved.
TEST_F(CleanupExecutorTest, nothingMovesWithoutItsRecord)
{
    const std::string leftInPlace = "Korvane couldn't record this cleanup, so the remaining items "
                                    "were left where they were: The disk is full.";
    struct Case {
        const char* name;
        std::size_t batch;
        // Which journal write fails, counted from 1. In one batch the writes are pending, moving,
        // outcomes. In batches of one they are pending, "one" moving, "one" moved with "two"
        // moving, "two" moved. So failAt 3 with a batch of 1 finds "one" in the Trash and keeps
        // "two" in place.
        int failAt;
        std::vector<bool> moved;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"the pending receipt fails",
         256,
         1,
         {false, false},
         {"Korvane couldn't record this cleanup, so nothing was removed: The disk is full."}},
        {"the batch's write-ahead record fails", 256, 2, {false, false}, {leftInPlace}},
        {"the last batch's outcomes fail: nothing remains", 256, 3, {true, true}, {}},
        {"the first item's write-ahead record fails", 1, 2, {false, false}, {leftInPlace}},
        {"the first item's outcome, written with the second's write-ahead record, fails",
         1,
         3,
         {true, false},
         {leftInPlace}},
        {"the last item's outcome fails: nothing remains", 1, 4, {true, true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto journal = std::make_shared<testing::MemoryJournal>();
        journal->failAt = c.failAt;

        const CleanupOutcome outcome = run(executor(journal, nullptr, std::nullopt, c.batch),
                                           {trashItem({"one", "two"}, c.name)});

        ASSERT_EQ(outcome.receipts.size(), 1u);
        const CleanupReceipt& receipt = outcome.receipts[0];
        EXPECT_EQ(receipt.warnings, c.warnings);
        const std::string info = m_home + "/.local/share/Trash/info";
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string name = i == 0 ? "one" : "two";
            // Disk and receipt are checked against the same flag, so a receipt that disagrees with
            // the disk fails whichever of the two is wrong.
            EXPECT_EQ(fs::exists(cache(name)), !c.moved[i]) << name;
            EXPECT_EQ(receipt.paths[i].outcome,
                      c.moved[i] ? Outcome::movedToTrash : Outcome::failed);
            // Nothing is left in the Trash without its record or its item.
            EXPECT_EQ(fs::exists(info + "/com.example." + name + ".trashinfo"), c.moved[i]);
            // Put the moved items back for the next case.
            if (c.moved[i]) {
                fs::rename(trashFiles() + "/com.example." + name, cache(name));
                fs::remove(info + "/com.example." + name + ".trashinfo");
            }
        }
    }
}

// Follows a killed run through to the end: the child dies with the first batch moved but recorded
// only as moving, recovery settles each item by where it is, and the settled receipt is then good
// enough to put everything back.
TEST_F(CleanupExecutorTest, aRunKilledBetweenAMoveAndItsRecordIsSettledAtTheNextStartAndPutBack)
{
    m_dir.writeFile("home/Library/Caches/com.example.four/data", "four");
    const std::string database = path("history/history.sqlite");
    const std::string logs = path("history/journal");

    ASSERT_FALSE(finishesARunKilledAfterTheFirstMoves(database, logs))
        << "the clean-up was to be killed part way";
    // The disk shows how far the child got: the first batch is gone from its place and the second
    // is untouched.
    EXPECT_FALSE(fs::exists(cache("two")));
    EXPECT_TRUE(fs::exists(cache("three")));

    // The history holds the pending receipt, which must not be believed.
    auto store = LocalStore::onDisk(database);
    ASSERT_TRUE(store) << store.error().description();
    ReceiptStoreJournal journal(*store, logs);
    // Settles the log that was left, stores the result in the history and removes the log, as the
    // checks below show.
    const auto recovered = journal.recoverUnfinished(validator().context(), *systemTrash());
    ASSERT_EQ(recovered.size(), 1u);
    const CleanupReceipt& left = recovered[0];
    EXPECT_FALSE(fs::exists(journal.logPath(left.id)));
    const auto stored = (*store)->receipts();
    ASSERT_TRUE(stored);
    // Still a single receipt: the settled one takes the place of the pending one instead of being
    // added beside it.
    ASSERT_EQ(stored->value.size(), 1u);
    EXPECT_EQ(stored->value[0], left);

    EXPECT_EQ(left.status, Status::partiallyCompleted);
    EXPECT_EQ(left.warnings, std::vector<std::string>{interrupted});
    ASSERT_EQ(left.paths.size(), 4u);
    // The first two were recorded as moving and are found in the Trash. The others never got that
    // far and keep the failed outcome of the pending receipt.
    const std::vector<Outcome> outcomes{Outcome::movedToTrash, Outcome::movedToTrash,
                                        Outcome::failed, Outcome::failed};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(left.paths[i].outcome, outcomes[i]) << i;
    }
    EXPECT_EQ(left.paths[1].trashPath, "~/.local/share/Trash/files/com.example.two");
    // "one" and "two" at 3000 bytes each.
    EXPECT_EQ(left.expectedRecoveryBytes, 6000);
    // Nothing more to settle at the next start.
    EXPECT_TRUE(journal.recoverUnfinished(validator().context(), *systemTrash()).empty());

    const ReceiptVerifier verifier = this->verifier();
    EXPECT_EQ(verifier.pathsStillInTrash(left),
              (std::vector<ReceiptPath>{left.paths[0], left.paths[1]}));
    EXPECT_EQ(verifier.verify(left, std::nullopt, Date{0}), left); // still in the Trash

    const ReceiptVerifier::PutBack back = verifier.putBack(left, validator());
    EXPECT_TRUE(back.failures.empty()) << back.failures.front();
    EXPECT_EQ(back.receipt.status, Status::restored);
    EXPECT_EQ(readFile(cache("one") + "/data"), "one");
    EXPECT_EQ(readFile(cache("two") + "/data"), "two");
    // Nothing may stay behind in the Trash, neither an item nor a record.
    EXPECT_TRUE(fs::is_empty(trashFiles()));
    EXPECT_TRUE(fs::is_empty(m_home + "/.local/share/Trash/info"));
}

// The log of a killed run whose first line (the pending receipt) is damaged
// afterwards: the history's copy of the pending receipt stands in for it, so
// the items the log records as moving are settled all the same, and nothing
// stays moving. A first line that decodes but records a path as moving
// (which the pending receipt never does) has that path settled too. A log
// cut short inside its first line, with nothing after it, goes: nothing
// moved before the history held the receipt.
TEST_F(CleanupExecutorTest, aLogWhoseFirstLineIsDamagedIsStillSettled)
{
    m_dir.writeFile("home/Library/Caches/com.example.four/data", "four");
    const std::string logs = path("journal");
    struct Case {
        const char* name;
        // Gets the log's first line without its newline and returns the text to put in its place.
        std::function<std::string(const std::string& firstLine)> damaged;
    };
    const Case cases[] = {
        {"garbled", [](const std::string& line) { return line.substr(0, line.size() / 2) + "#"; }},
        {"a path recorded as moving",
         [](const std::string& line) {
             auto receipt = decodeJsonText<CleanupReceipt>(line);
             // Index 3 is "four", which the killed run never reached. Its cache is still in place,
             // so it must be settled as failed in spite of the Trash path given below.
             receipt->paths[3].outcome = Outcome::moving;
             receipt->paths[3].trashPath = "~/.local/share/Trash/files/com.example.four";
             return encodeJsonText(*receipt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has a history of its own, but the log folder is shared. The check for exactly
        // one log further down therefore also needs the case before to have removed its log.
        const std::string database = path(std::string(c.name) + "/history.sqlite");
        fs::create_directories(fs::path(database).parent_path());
        ASSERT_FALSE(finishesARunKilledAfterTheFirstMoves(database, logs))
            << "the clean-up was to be killed part way";
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(logs)) {
            left.push_back(entry.path());
        }
        ASSERT_EQ(left.size(), 1u);
        std::string text = readFile(left[0].string());
        const std::size_t firstEnd = text.find('\n');
        ASSERT_NE(firstEnd, std::string::npos);
        // Only the text before the first newline changes. The newline and the lines after it stay,
        // and those are the ones that say which items were moving.
        text = c.damaged(text.substr(0, firstEnd)) + text.substr(firstEnd);
        // The stream is a temporary and closes at the end of the statement, so the whole text is
        // on disk before recovery reads it.
        std::ofstream(left[0], std::ios::trunc) << text;

        const auto recovered = recoveredAtNextStart(database, logs);
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(outcomesOf(recovered[0]),
                  (std::vector{Outcome::movedToTrash, Outcome::movedToTrash, Outcome::failed,
                               Outcome::failed}));
        EXPECT_EQ(recovered[0].status, Status::partiallyCompleted);
        EXPECT_FALSE(fs::exists(left[0])) << "the log was settled and goes";
        auto store = LocalStore::onDisk(database);
        ASSERT_TRUE(store) << store.error().description();
        const auto stored = (*store)->receipts();
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->value.size(), 1u);
        // What recovery returns and what the history holds must be the same receipt, even though
        // the log's own copy of it was damaged.
        EXPECT_EQ(stored->value[0], recovered[0]);

        // Back as it was for the next case.
        const ReceiptVerifier::PutBack back = verifier().putBack(recovered[0], validator());
        EXPECT_TRUE(back.failures.empty());
    }

    // Named in the manner of a real log, but for a receipt that no history knows, and ending
    // inside its first line.
    const std::string cut = logs + "/" + Uuid::random().text() + ".journal";
    std::ofstream(cut) << "{\"actionTitle\":\"Caches\",\"da";
    // A new, empty history, so there is no stored receipt that could take the place of the damaged
    // line.
    fs::create_directories(path("cut"));
    EXPECT_TRUE(recoveredAtNextStart(path("cut/history.sqlite"), logs).empty());
    EXPECT_FALSE(fs::exists(cut));
}

// Killed after the Trash records of the second batch were written, before
// (or right after) that batch was recorded as moving, and before any of it
// moved: the next start settles those items as still in place and removes
// every record written for them, so no Trash listing shows them.
TEST_F(CleanupExecutorTest, aRunKilledBeforeItsItemsMovedLeavesNoTrashRecordsForThem)
{
    m_dir.writeFile("home/Library/Caches/com.example.four/data", "four");
    // The two moments leave different logs: before the write it says nothing about "three" and
    // "four", after it they are listed as moving. The outcome must be the same, since neither has
    // moved.
    for (const bool afterTheWrite : {false, true}) {
        SCOPED_TRACE(afterTheWrite ? "after the moving write" : "before the moving write");
        const std::string database = path(afterTheWrite ? "after/history.sqlite" : "before/h.sqlite");
        const std::string logs = path(afterTheWrite ? "after/journal" : "before/journal");
        // index is the item's position within the action, so with batches of two the second batch
        // starts at 2.
        const auto movingSecondBatch = [](const JournalEntry& entry) {
            return entry.path.outcome == Outcome::moving && entry.index >= 2;
        };
        const auto finished = testing::runInChildProcess([&] {
            fs::create_directories(fs::path(database).parent_path());
            auto store = LocalStore::onDisk(database);
            if (!store) {
                return std::string("no store");
            }
            auto live = std::make_shared<ReceiptStoreJournal>(*store, logs);
            // The first hook sees each entry before it is passed on to the live journal; the
            // second runs once a group of entries has been written. Each of the two kills only in
            // its own case.
            auto journal = std::make_shared<testing::StoppingJournal>(
                live,
                [&](const JournalEntry& entry) {
                    if (!afterTheWrite && movingSecondBatch(entry)) {
                        ::kill(::getpid(), SIGKILL);
                    }
                },
                [&](std::span<const JournalEntry> entries) {
                    if (afterTheWrite && std::ranges::any_of(entries, movingSecondBatch)) {
                        ::kill(::getpid(), SIGKILL);
                    }
                });
            run(executor(journal, nullptr, std::nullopt, 2),
                {trashItem({"one", "two", "three", "four"})});
            return std::string("finished");
        });
        ASSERT_FALSE(finished) << "the clean-up was to be killed part way";
        const std::string info = m_home + "/.local/share/Trash/info";
        // Makes sure there is something to clear away: the Trash record of "three" is written
        // before its move, so the kill has left it without an item.
        EXPECT_TRUE(fs::exists(info + "/com.example.three.trashinfo"));

        const auto recovered = recoveredAtNextStart(database, logs);
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(outcomesOf(recovered[0]),
                  (std::vector{Outcome::movedToTrash, Outcome::movedToTrash, Outcome::failed,
                               Outcome::failed}));
        // Collected in a set, because a directory listing comes in no fixed order. The records of
        // the two items that did move must survive.
        std::set<std::string> records;
        for (const auto& entry : fs::directory_iterator(info)) {
            records.insert(entry.path().filename().string());
        }
        EXPECT_EQ(records, (std::set<std::string>{"com.example.one.trashinfo",
                                                  "com.example.two.trashinfo"}));
        EXPECT_EQ(readFile(cache("three") + "/data"), "three");
        EXPECT_EQ(readFile(cache("four") + "/data"), "four");

        // Back as it was for the next case.
        const ReceiptVerifier::PutBack back = verifier().putBack(recovered[0], validator());
        EXPECT_TRUE(back.failures.empty());
    }
}

// A clean-up killed as its log is begun (made, but the pending receipt not
// yet written into it) has moved nothing and saved no receipt: the next
// start removes the empty log instead of keeping it for good.
TEST_F(CleanupExecutorTest, aLogLeftEmptyByAKillAsItBeganIsRemovedAtTheNextStart)
{
    const std::string database = path("history/history.sqlite");
    const std::string logs = path("history/journal");
    fs::create_directories(path("history"));
    // Creates the history in advance, so the child only has to open it.
    ASSERT_TRUE(LocalStore::onDisk(database));
    // Killed as it locks the log it has just made (the same thread's next
    // call on it; a call of another thread may come between the two).
    const testing::TracedRun killed = testing::runTraced(
        [&] {
            auto store = LocalStore::onDisk(database);
            if (!store) {
                return std::string("no store");
            }
            run(executor(std::make_shared<ReceiptStoreJournal>(*store, logs)),
                {trashItem({"one", "two"})});
            return std::string("finished");
        },
        [&](std::uint64_t, const testing::SystemCall& call) {
            // The file's name is checked too, since a lock on some other file isn't the moment
            // wanted. A call may come without paths, so the list is tested before its first
            // element is read.
            if (call.number == SYS_flock && !call.paths.empty() &&
                call.paths[0].ends_with(".journal")) {
                return testing::AtCall::kill;
            }
            return testing::AtCall::goOn;
        });
    ASSERT_TRUE(killed.killed);
    // These two checks prove that the kill came where the test needs it: a log was made and not
    // one byte was written to it. Without them the test could pass on a folder that never held a
    // log.
    ASSERT_FALSE(fs::is_empty(logs));
    ASSERT_EQ(fs::directory_iterator(logs)->file_size(), 0u);

    auto store = LocalStore::onDisk(database);
    ASSERT_TRUE(store);
    ReceiptStoreJournal journal(*store, logs);
    EXPECT_TRUE(journal.recoverUnfinished(validator().context(), *systemTrash()).empty());
    EXPECT_TRUE(fs::is_empty(logs));
    EXPECT_EQ(readFile(cache("one") + "/data"), "one");
    EXPECT_EQ(readFile(cache("two") + "/data"), "two");
    const auto stored = (*store)->receipts();
    ASSERT_TRUE(stored);
    // The log is begun before the receipt is saved, so the history is still empty and there is
    // nothing to settle.
    EXPECT_TRUE(stored->value.empty());
}

// The cache folder is swapped for a link to a folder outside the home after
// its check, and a new folder takes its name right after the rename: the
// link cannot go back. The receipt names where it is in the Trash; nothing
// outside is touched.
TEST_F(CleanupExecutorTest, anObjectAMoveCouldNotTakeBackIsNamedInTheReceipt)
{
    // Made here and not by systemTrash(), because the hook must sit on the very mover that the
    // executor uses.
    auto mover = std::make_shared<TrashMover>(m_locations, m_clock);
    // Runs right after the rename into the Trash. Writing this file makes a new folder under the
    // cache's old name, so the mover can't rename the object back.
    mover->setAfterRenameForTesting([&] { m_dir.writeFile("home/Library/Caches/com.example.one/new", "new"); });
    auto journal = std::make_shared<testing::StoppingJournal>(m_journal, [&](const JournalEntry& entry) {
        // The moving entry is written after the item was checked and before it is renamed, so a
        // swap made here falls exactly between the two. The real folder goes to "aside", and a
        // link to the folder outside takes its name.
        if (entry.path.outcome == Outcome::moving) {
            fs::rename(cache("one"), path("aside"));
            fs::create_directory_symlink(path("outside/com.example.two"), cache("one"));
        }
    });
    const CleanupOutcome outcome =
        run(executor(journal, std::make_shared<SystemTrash>(mover)), {trashItem({"one"})});
    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    EXPECT_EQ(receipt.paths[0].outcome, Outcome::failed);
    // The suite runs on FUSE homes too: there a folder moves by a rename over
    // an empty folder made for it, checked against the file system first, so
    // the link that took the folder's name is refused before anything moves.
    m_dir.writeFile("probe", "probe");
    // Tries the flag on a file of its own: on a file system that doesn't support RENAME_NOREPLACE
    // the call fails. The target name must be unused, as the flag also makes the rename fail when
    // the name is taken.
    const bool hasTheFlag = ::renameat2(AT_FDCWD, path("probe").c_str(), AT_FDCWD,
                                        path("probe2").c_str(), RENAME_NOREPLACE) == 0;
    if (!hasTheFlag) {
        // Without the flag nothing moved, so the link is still under the cache's name, the
        // original folder lies untouched in "aside" and the hook after the rename had no part in
        // this.
        EXPECT_TRUE(fs::is_symlink(cache("one")));
        EXPECT_FALSE(fs::exists(trashFiles() + "/com.example.one"));
        EXPECT_EQ(readFile(path("aside/data")), "one");
        EXPECT_EQ(readFile(path("outside/com.example.two/data")), "outside");
        return;
    }
    // A full path, not one written with ~: the warning is searched for exactly this text.
    const std::string left = trashFiles() + "/com.example.one";
    EXPECT_TRUE(fs::is_symlink(left));
    ASSERT_EQ(receipt.warnings.size(), 1u);
    EXPECT_NE(receipt.warnings[0].find(left), std::string::npos) << receipt.warnings[0];
    EXPECT_EQ(readFile(path("outside/com.example.two/data")), "outside");
    // The folder that took the name is kept as well; the failed attempt to go back must not
    // replace it.
    EXPECT_EQ(readFile(cache("one") + "/new"), "new");
}

// Another copy of the program starting while a clean-up runs settles
// nothing of it: the running clean-up's log is locked, and only a log whose
// process has ended is recovered.
TEST_F(CleanupExecutorTest, theLogOfACleanupStillRunningElsewhereIsLeftAlone)
{
    const std::string database = path("history/history.sqlite");
    const std::string logs = path("history/journal");
    fs::create_directories(path("history"));
    auto store = LocalStore::onDisk(database);
    ASSERT_TRUE(store);
    auto running = std::make_shared<ReceiptStoreJournal>(*store, logs);
    std::optional<std::vector<CleanupReceipt>> recoveredMeanwhile;
    auto journal = std::make_shared<testing::StoppingJournal>(running, [&](const JournalEntry& entry) {
        // Tries once, at the first moving entry, when the clean-up has its log open and its
        // receipt is still pending. Later entries find the optional filled and pass through.
        if (entry.path.outcome == Outcome::moving && !recoveredMeanwhile) {
            ReceiptStoreJournal other(*store, logs); // as in another process
            recoveredMeanwhile = other.recoverUnfinished(validator().context(), *systemTrash());
        }
    });
    const CleanupOutcome outcome = run(executor(journal), {trashItem({"one", "two"})});
    // The attempt must have been made and must have found nothing. Without the first check, a hook
    // that never ran would go unnoticed.
    ASSERT_TRUE(recoveredMeanwhile);
    EXPECT_TRUE(recoveredMeanwhile->empty());
    ASSERT_EQ(outcome.receipts.size(), 1u);
    EXPECT_EQ(outcome.receipts[0].paths[0].outcome, Outcome::movedToTrash);
    const auto stored = (*store)->receipts();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->value.size(), 1u);
    // The history ends up with the receipt of the run itself, so the second journal neither
    // settled it early nor added one of its own.
    EXPECT_EQ(stored->value[0], outcome.receipts[0]);
}

TEST_F(CleanupExecutorTest, anItemRecordedAsMovingIsSettledByWhereItIs)
{
    // Moved, still in place, moved and emptied from the Trash, and a Trash
    // place now holding another item.
    const CleanupOutcome outcome = run(executor(), {trashItem({"one"})});
    ASSERT_EQ(outcome.receipts[0].paths[0].outcome, Outcome::movedToTrash);
    const std::string inTrash = "~/.local/share/Trash/files/com.example.one";
    // Another item with a proper record of its own, which names a different origin. A place in the
    // Trash that is taken thus proves nothing by itself.
    m_dir.writeFile("home/.local/share/Trash/files/stranger", "x");
    m_dir.writeFile("home/.local/share/Trash/info/stranger.trashinfo",
                    TrashInfo::contents("/elsewhere/stranger", Date{0}));

    const PathContext context = validator().context();
    const auto trash = systemTrash();
    // Every path gets 10 bytes, so the total at the end tells how many were settled as moved.
    auto moving = [](std::string original, std::optional<std::string> place) {
        return ReceiptPath{std::move(original), std::move(place), 10, Outcome::moving};
    };
    struct Case {
        const char* name;
        ReceiptPath path;
        Outcome expected;
    };
    // The outcomes fit one rule. An item still at its old place didn't move, whatever lies in the
    // Trash. If it is gone from there, it counts as moved, even when the Trash no longer holds it.
    // The exception is a Trash record with nothing under its name: that record was written for a
    // move that never happened.
    const Case cases[] = {
        {"in the Trash with its record", moving("~/Library/Caches/com.example.one", inTrash),
         Outcome::movedToTrash},
        {"still in place",
         moving("~/Library/Caches/com.example.two", "~/.local/share/Trash/files/com.example.two"),
         Outcome::failed},
        {"gone from both places",
         moving("~/Library/Caches/com.example.gone", "~/.local/share/Trash/files/com.example.gone"),
         Outcome::movedToTrash},
        {"the place holds another item",
         moving("~/Library/Caches/com.example.three", "~/.local/share/Trash/files/stranger"),
         Outcome::failed},
        // Its record is still there with nothing under its name: the move
        // never happened, whatever took the item away since.
        {"gone from its place, its record unused",
         moving("~/Library/Caches/com.example.taken",
                "~/.local/share/Trash/files/com.example.taken"),
         Outcome::failed},
    };
    // Only the record is written, with no item of that name in the files folder. It has to be
    // there before the loop below settles the paths.
    m_dir.writeFile("home/.local/share/Trash/info/com.example.taken.trashinfo",
                    TrashInfo::contents(cache("taken"), Date{0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No identity is passed, as when none was recorded, so places and records have to decide
        // alone.
        const ReceiptPath settled =
            InterruptedCleanup::settledItem(c.path, std::nullopt, context, *trash);
        EXPECT_EQ(settled.outcome, c.expected);
        // Only a moved item keeps its Trash path; one that failed must not name a place that holds
        // nothing of it.
        EXPECT_EQ(settled.trashPath.has_value(), c.expected == Outcome::movedToTrash);
    }

    // A known identity must match the item in the Trash.
    EXPECT_EQ(InterruptedCleanup::settledItem(moving("~/Library/Caches/com.example.gone", inTrash),
                                              ItemIdentity{1, 1}, context, *trash)
                  .outcome,
              Outcome::movedToTrash); // gone from its place, so it moved
    // The made-up identity doesn't fit the item in the Trash, and "two" is still in its cache, so
    // it hasn't moved.
    EXPECT_EQ(InterruptedCleanup::settledItem(moving("~/Library/Caches/com.example.two", inTrash),
                                              ItemIdentity{1, 1}, context, *trash)
                  .outcome,
              Outcome::failed);

    // A receipt is settled as a whole and its totals follow.
    CleanupReceipt receipt = outcome.receipts[0];
    // "one" is in the Trash and "two", with no Trash path at all, is still in its cache. One of
    // two moved gives partiallyCompleted and a total of 10, worked out anew from the settled
    // paths.
    receipt.paths = {moving("~/Library/Caches/com.example.one", inTrash),
                     moving("~/Library/Caches/com.example.two", std::nullopt)};
    const CleanupReceipt settled = InterruptedCleanup::settled(receipt, context, *trash);
    EXPECT_EQ(settled.paths[0].outcome, Outcome::movedToTrash);
    EXPECT_EQ(settled.paths[1].outcome, Outcome::failed);
    EXPECT_EQ(settled.status, Status::partiallyCompleted);
    EXPECT_EQ(settled.expectedRecoveryBytes, 10);
}

// The swap happens after the executor has validated the item and before the Trash moves it, so the
// earlier check can't notice it. The move itself has to find out that the path now leads to
// something else.
TEST_F(CleanupExecutorTest, anItemOrFolderSwappedAfterValidationIsRefusedAndNothingOutsideMoves)
{
    const std::string caches = m_home + "/Library/Caches";
    const std::string outside = path("outside");
    struct Case {
        const char* name;
        std::function<void()> swap;
        std::string reason;
    };
    // A link on the way is refused with a reason of its own. In the second case all names are the
    // same and all folders are real, so a check by path would find nothing wrong; only the
    // object's identity gives it away. In the third the item itself has become a link, which also
    // counts as a changed item.
    const Case cases[] = {
        {"the folder becomes a link to another place",
         [&] {
             fs::rename(caches, m_home + "/Library/Caches.real");
             fs::create_symlink(outside, caches);
         },
         "The folder ~/Library/Caches on its way is a symbolic link, which Korvane never "
         "follows."},
        {"the folder becomes another folder",
         [&] {
             fs::rename(caches, m_home + "/Library/Caches.real");
             fs::create_directories(caches + "/com.example.two");
         },
         "The item changed after Korvane checked it."},
        {"the item becomes a link to another place",
         [&] {
             fs::rename(cache("two"), caches + "/real-two");
             fs::create_symlink(outside + "/com.example.two", cache("two"));
         },
         "The item changed after Korvane checked it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto trash = std::make_shared<InterferingTrash>(systemTrash(), c.swap);

        const CleanupOutcome outcome = run(executor(nullptr, trash), {trashItem({"two"})});

        ASSERT_EQ(outcome.receipts.size(), 1u);
        EXPECT_EQ(outcome.receipts[0].status, Status::failed);
        EXPECT_EQ(outcome.receipts[0].warnings,
                  std::vector<std::string>{"com.example.two: " + c.reason});
        // The folder outside has an item with the target's own name, so a move that followed the
        // link would have found something to take.
        EXPECT_EQ(readFile(outside + "/com.example.two/data"), "outside");
        // With no successful move the folder may not exist, and is_empty throws for a missing
        // path, so existence is asked first.
        EXPECT_TRUE(!fs::exists(trashFiles()) || fs::is_empty(trashFiles()));

        // Back to the fixture.
        if (fs::is_symlink(caches) || fs::exists(m_home + "/Library/Caches.real")) {
            // If this is a symbolic link, remove_all deletes the link and not the folder it points
            // to, so the files outside stay.
            fs::remove_all(caches);
            fs::rename(m_home + "/Library/Caches.real", caches);
        }
        if (fs::exists(caches + "/real-two")) {
            // Removes the link that took the item's name, which has to be free before the real
            // folder can return.
            fs::remove(cache("two"));
            fs::rename(caches + "/real-two", cache("two"));
        }
        // Stops the test if the fixture isn't restored, as the next case would otherwise fail for
        // a reason that isn't its own.
        ASSERT_EQ(readFile(cache("two") + "/data"), "two");
    }
}

// Simulator tools, with a stand-in simctl in a fixture developer folder.
class SimulatorCleanupTest : public CleanupExecutorTest {
protected:
    void SetUp() override
    {
        // Has to run, since it sets the home folder and the Trash locations that every executor is
        // built from.
        CleanupExecutorTest::SetUp();
        // The script is never run, as the fake runner answers for it. It is there so that the tool
        // is found; one test deletes it to see what happens without.
        const fs::path simctl = m_dir.writeFile("Developer/usr/bin/simctl", "#!/bin/sh\n");
        fs::permissions(simctl, fs::perms::owner_all);
        m_developer = path("Developer");
    }

    // Sets up the action alone and leaves its finding empty. The permission for automatic clean-up
    // is set by hand, since there is no finding here to take it from.
    PlanItem simulatorItem(CleanupMechanism mechanism, std::vector<FindingItem> targets) const
    {
        ClassificationRule rule = testing::cachesRule("simulators");
        rule.cleanup.mechanism = mechanism;
        PlanItem item;
        item.action.id = "action:simulators";
        item.action.rule = rule;
        item.action.title = "Remove simulators";
        item.action.mechanism = mechanism;
        item.action.targets = std::move(targets);
        item.action.safety.automaticCleanupAllowed = true;
        return item;
    }

    // The label is the name shown in receipts and warnings, and the identifier is what the tool is
    // given. The folder is only named here; tests that need it on disk create it.
    FindingItem simulator(std::string label, std::string identifier, std::int64_t bytes) const
    {
        // Reads the identifier for the path first, because it is moved away below.
        FindingItem item = testing::item(path("Devices/" + identifier), bytes);
        item.label = std::move(label);
        item.toolIdentifier = std::move(identifier);
        return item;
    }

    // Starts from the invocation the program itself builds for listing devices and changes only
    // its arguments. The fake runner looks results up by invocation, so the rest must agree with
    // what the executor sends.
    platform::ToolInvocation simctl(std::vector<std::string> arguments) const
    {
        platform::ToolInvocation invocation = *ReadOnlyTool::simctlDeviceList(m_developer);
        invocation.arguments = std::move(arguments);
        return invocation;
    }

    std::string m_developer;
};

// Each runtime is deleted by a call of its own, and a failure doesn't stop the next one. Two of
// the four succeed, so the recovery total is 100 + 400 = 500.
TEST_F(SimulatorCleanupTest, runtimesAreDeletedOneByOneAndFailuresKeepTheToolsMessage)
{
    const FindingItem a = simulator("iOS 17.5", "0C7A2F41-5D3E-4F67-8A9B-1C2D3E4F5A6B", 100);
    const FindingItem b = simulator("iOS 17.0", "1C7A2F41-5D3E-4F67-8A9B-1C2D3E4F5A6B", 200);
    const FindingItem c = simulator("iOS 16.4", "2C7A2F41-5D3E-4F67-8A9B-1C2D3E4F5A6B", 400);
    const FindingItem d = simulator("iOS 15.0", "3c7a2f41-5d3e-4f67-8a9b-1c2d3e4f5a6b", 800);
    m_tools->setResult(simctl({"runtime", "delete", *a.toolIdentifier}),
                       platform::FakeToolRunner::exited(0));
    // The message has spaces around it and a byte that isn't valid UTF-8. In the warning the ends
    // are trimmed and the byte becomes the replacement character, which is EF BF BD in UTF-8.
    m_tools->setResult(simctl({"runtime", "delete", *b.toolIdentifier}),
                       platform::FakeToolRunner::exited(1, "", "  No such runtime\xFF\n"));
    m_tools->setResult(simctl({"runtime", "delete", *c.toolIdentifier}),
                       platform::FakeToolRunner::exited(0));
    // No result at all, unlike a tool that ran and failed. There is no message to quote, so the
    // warning ends after the name.
    m_tools->setResult(simctl({"runtime", "delete", *d.toolIdentifier}),
                       std::unexpected(platform::FakeToolRunner::missing()));
    // Replaced before executor() is called, which hands the current inspector on. The missing
    // first reading must stay missing in the receipt and not count as zero.
    m_volume = std::make_shared<testing::FakeVolumeInspector>(
        std::vector<std::optional<std::int64_t>>{std::nullopt, 5'000});
    std::vector<CleanupProgress> progress;

    const CleanupOutcome outcome =
        run(executor(nullptr, nullptr, m_developer),
            {simulatorItem(CleanupMechanism::simctlRuntimeDelete, {a, b, c, d})}, &progress);

    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    EXPECT_EQ(receipt.paths, (std::vector<ReceiptPath>{
                                 {"iOS 17.5 runtime", std::nullopt, 100, Outcome::removedByTool},
                                 {"iOS 17.0 runtime", std::nullopt, 200, Outcome::failed},
                                 {"iOS 16.4 runtime", std::nullopt, 400, Outcome::removedByTool},
                                 {"iOS 15.0 runtime", std::nullopt, 800, Outcome::failed},
                             }));
    EXPECT_EQ(receipt.warnings, (std::vector<std::string>{
                                    "simctl couldn't remove iOS 17.0. No such runtime\xEF\xBF\xBD",
                                    "simctl couldn't remove iOS 15.0."}));
    EXPECT_EQ(receipt.status, Status::partiallyCompleted);
    EXPECT_EQ(receipt.expectedRecoveryBytes, 500);
    EXPECT_FALSE(receipt.movedToTrash);
    // The tool deletes for good and nothing goes to the Trash, so this receipt can't be put back.
    EXPECT_FALSE(receipt.reversible);
    EXPECT_FALSE(receipt.availableBytesBefore);
    EXPECT_EQ(receipt.availableBytesAfter, 5'000);
    EXPECT_FALSE(receipt.verifiedFreeSpaceChange); // one reading is missing
    // Set at once, as the deletion is final; the receipt of a move to the Trash starts without it.
    EXPECT_EQ(receipt.verifiedAt, testing::FakeClock::defaultStart);
    EXPECT_EQ(progress.size(), 4u);
    for (const auto& call : m_tools->calls()) {
        EXPECT_EQ(call.timeoutSeconds, 600);
    }
}

TEST_F(SimulatorCleanupTest, onlyTheConfirmedSimulatorsThatAreStillUnavailableAreDeleted)
{
    // gone: deleted by the tool; back: available again; vanished: no longer
    // listed and its folder gone; stuck: the tool fails and the folder stays;
    // slow: the tool times out after exiting 0, and the folder stays.
    const FindingItem gone = simulator("iPhone 12", "0A000000-0000-4000-8000-000000000001", 100);
    const FindingItem back = simulator("iPhone 13", "0A000000-0000-4000-8000-000000000002", 200);
    const FindingItem vanished =
        simulator("iPhone 14", "0A000000-0000-4000-8000-000000000003", 400);
    const FindingItem stuck = simulator("iPhone 15", "0A000000-0000-4000-8000-000000000004", 800);
    const FindingItem slow = simulator("iPhone 16", "0a000000-0000-4000-8000-000000000005", 1600);
    // "vanished" is left out on purpose: with no folder and no entry in the listing it counts as
    // removed already, without a call to the tool.
    for (const FindingItem* item : {&gone, &back, &stuck, &slow}) {
        fs::create_directories(item->url);
    }
    // The listing holds one device that is unavailable but wasn't confirmed, which must survive.
    // The identifier of "iPhone 16" is in capitals here and in small letters in the item, so the
    // two have to be matched regardless of case.
    const std::string listing = R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-17-5": [
        {"udid": "0A000000-0000-4000-8000-000000000001", "name": "iPhone 12", "isAvailable": false},
        {"udid": "0A000000-0000-4000-8000-000000000002", "name": "iPhone 13", "isAvailable": true},
        {"udid": "0A000000-0000-4000-8000-000000000004", "name": "iPhone 15", "isAvailable": false},
        {"udid": "0A000000-0000-4000-8000-000000000005", "name": "iPhone 16", "isAvailable": false},
        {"udid": "0A000000-0000-4000-8000-000000000009", "name": "Unconfirmed", "isAvailable": false}
    ]}})";
    m_tools->setResult(simctl({"list", "devices", "-j"}),
                       platform::FakeToolRunner::exited(0, listing));
    // Answers the delete calls. For "gone" it removes the folder as well, as the tool would. For
    // "slow" the exit code is 0 but the time ran out, so the exit code alone must not be taken for
    // success. The call for "stuck" reaches the last line and fails with a message.
    m_tools->setHandler(
        [&](const platform::ToolInvocation& invocation) -> platform::FakeToolRunner::Result {
            if (invocation.arguments == std::vector<std::string>{"delete", *gone.toolIdentifier}) {
                fs::remove_all(gone.url);
                return platform::FakeToolRunner::exited(0);
            }
            if (invocation.arguments == std::vector<std::string>{"delete", *slow.toolIdentifier}) {
                platform::ToolOutput output = platform::FakeToolRunner::exited(0);
                output.timedOut = true;
                return output;
            }
            return platform::FakeToolRunner::exited(1, "", "Unable to delete\n");
        });

    const CleanupOutcome outcome = run(executor(nullptr, nullptr, m_developer),
                                       {simulatorItem(CleanupMechanism::simctlDeleteUnavailable,
                                                      {gone, back, vanished, stuck, slow})});

    ASSERT_EQ(outcome.receipts.size(), 1u);
    const CleanupReceipt& receipt = outcome.receipts[0];
    EXPECT_EQ(receipt.paths, (std::vector<ReceiptPath>{
                                 {"iPhone 12", std::nullopt, 100, Outcome::removedByTool},
                                 {"iPhone 13", std::nullopt, 200, Outcome::failed},
                                 {"iPhone 14", std::nullopt, 400, Outcome::removedByTool},
                                 {"iPhone 15", std::nullopt, 800, Outcome::failed},
                                 {"iPhone 16", std::nullopt, 1600, Outcome::failed},
                             }));
    EXPECT_EQ(receipt.warnings, (std::vector<std::string>{
                                    "iPhone 13 is available again, so Korvane left it in place.",
                                    "simctl couldn't remove iPhone 15. Unable to delete",
                                    "simctl couldn't remove iPhone 16."}));
    EXPECT_EQ(receipt.status, Status::partiallyCompleted);
    // 100 for the one the tool deleted and 400 for the one that had already gone.
    EXPECT_EQ(receipt.expectedRecoveryBytes, 500);
    // Both readings are there this time: 13'000 - 10'000.
    EXPECT_EQ(receipt.verifiedFreeSpaceChange, 3'000);

    std::vector<std::vector<std::string>> deletions;
    for (const auto& call : m_tools->calls()) {
        // Skips the call that only lists the devices.
        if (call.invocation.arguments.front() == "delete") {
            deletions.push_back(call.invocation.arguments);
            EXPECT_EQ(call.timeoutSeconds, 600);
        }
    }
    // Each device is named in a call of its own, never deleted through a command for all
    // unavailable ones. The one that is available again, the one that vanished and the unconfirmed
    // one don't appear.
    EXPECT_EQ(deletions, (std::vector<std::vector<std::string>>{{"delete", *gone.toolIdentifier},
                                                                {"delete", *stuck.toolIdentifier},
                                                                {"delete", *slow.toolIdentifier}}));
}

// Without the tool no device can be looked up, so every simulator fails. One warning covers them
// all instead of one each, and the runner isn't called even once.
TEST_F(SimulatorCleanupTest, aMissingToolFailsEverySimulatorWithOneWarning)
{
    fs::remove(path("Developer/usr/bin/simctl"));
    const FindingItem a = simulator("iPhone 12", "0A000000-0000-4000-8000-000000000001", 100);
    const FindingItem b = simulator("iPhone 13", "0A000000-0000-4000-8000-000000000002", 200);
    // Both folders exist, so neither simulator can pass for one that is already gone.
    fs::create_directories(a.url);
    fs::create_directories(b.url);

    const CleanupOutcome outcome =
        run(executor(nullptr, nullptr, m_developer),
            {simulatorItem(CleanupMechanism::simctlDeleteUnavailable, {a, b})});

    ASSERT_EQ(outcome.receipts.size(), 1u);
    EXPECT_EQ(outcome.receipts[0].status, Status::failed);
    EXPECT_EQ(outcome.receipts[0].warnings,
              std::vector<std::string>{"simctl couldn't delete unavailable simulators."});
    EXPECT_TRUE(m_tools->calls().empty());
}

} // namespace
} // namespace korvane::cleanup_executor_test
