/*
 * Exercises ReceiptVerifier against a real Trash folder built in a temporary directory, with a
 * fake clock and fake readings of free space. The first test checks the wording and limits of the
 * shortfall note on its own. The others share a fixture that trashes two items through TrashMover,
 * describes them in a hand-written receipt, changes the files on disk and then calls verify,
 * pathsStillInTrash or putBack. Results are compared as whole receipts where possible, so an
 * unexpected change to some other field fails the test too.
 */
#include "cleanup/ReceiptVerifier.h"

#include "CleanupTesting.h"
#include "cleanup/SystemTrash.h"
#include "helper-core/TrashPlacement.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/XdgTrash.h"
#include "testing/FakeClock.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane::receipt_verifier_test {
namespace {

namespace fs = std::filesystem;
using Outcome = ReceiptPath::Outcome;
using Status = CleanupReceipt::Status;

// Ending of the note when no snapshot is known, which covers both a missing LocalSnapshotInfo and
// one that counts none.
const std::string otherActivity =
    ". Other activity on this computer since the cleanup also changes "
    "free space, and files that shared storage with copies "
    "(reflinked copies) release less.";
// Ending of the note once a snapshot is known to exist.
const std::string snapshotEnding = " may remain referenced by a file system snapshot. The space "
                                   "comes back once that snapshot is removed.";

// Rows come in pairs on either side of a limit. With 1 GB expected, a shortfall of exactly 100 MB
// gives no note and one byte more does.
TEST(ReceiptVerifierTest, aShortfallIsExplainedOnlyBeyondItsThreshold)
{
    // One system update snapshot is enough to select the snapshot wording.
    LocalSnapshotInfo snapshots;
    snapshots.systemUpdateSnapshotCount = 1;
    struct Case {
        std::int64_t expected;
        std::int64_t measured;
        std::optional<LocalSnapshotInfo> snapshots;
        std::optional<std::string> note;
    };
    // The limit is not a flat share of the expected bytes: 100 MB missing from 1 GB is a tenth and
    // passes, while 1 GB missing from 10 GB is also a tenth and gets a note. The sizes in the text
    // are rounded, so a shortfall of 500,000,001 bytes reads as 500 MB.
    const Case cases[] = {
        {1'000'000'000, 900'000'000, std::nullopt, std::nullopt},
        {1'000'000'000, 899'999'999, std::nullopt, "Difference: 100 MB" + otherActivity},
        {10'000'000'000, 9'500'000'000, snapshots, std::nullopt},
        {10'000'000'000, 9'499'999'999, snapshots, "Difference: 500 MB" + snapshotEnding},
        {10'000'000'000, 9'000'000'000, LocalSnapshotInfo{}, "Difference: 1 GB" + otherActivity},
        {1'000'000'000, 2'000'000'000, snapshots, std::nullopt}, // more came back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.expected) + " / " + std::to_string(c.measured));
        EXPECT_EQ(ReceiptVerifier::shortfallNote(c.expected, c.measured, c.snapshots), c.note);
    }
}

// The fixture: a home folder whose Trash holds two items a clean-up moved
// there, A and B, with their records; both came from home/Caches.
class ReceiptVerifierTrashTest : public ::testing::Test {
protected:
    // Moves A and B with the real TrashMover instead of writing the Trash by hand, so that files
    // and info hold what a clean-up would leave. Runs anew for each fixture test, so a test may
    // damage the Trash freely.
    void SetUp() override
    {
        m_dir.writeFile("home/Caches/A/data", "a");
        m_dir.writeFile("home/Caches/B/data", "b");
        // Symbolic links in the temporary path are resolved once here; the paths built later from
        // m_home then all have the same spelling.
        m_home = fs::canonical(m_dir.path() / "home").string();
        m_locations = std::make_shared<platform::XdgTrash>(
            platform::XdgTrash::Environment{m_home, std::nullopt, ::geteuid(), {}});
        const TrashMover mover(m_locations, std::make_shared<testing::FakeClock>());
        for (const char* name : {"A", "B"}) {
            const std::string folder = m_home + "/Caches";
            // O_PATH is enough because the descriptor only serves to name the folder for fstatat
            // and trashItem; nothing is read through it.
            const int descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
            struct stat status {};
            ::fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW);
            // The mover is given the device and inode just read as well as the name, so the item
            // is pinned down by identity and not by its path alone.
            EXPECT_TRUE(mover.trashItem(descriptor, name,
                                        {static_cast<std::int64_t>(status.st_dev), status.st_ino},
                                        folder + "/" + name));
            ::close(descriptor);
        }
    }

    // A receipt that matches SetUp, plus a path C that failed and so has no place in the Trash.
    // The expected 3,000 bytes are A's 1,000 and B's 2,000; C's 4,000 are left out. C is also why
    // the status is partiallyCompleted.
    CleanupReceipt receipt() const
    {
        CleanupReceipt receipt;
        receipt.id = Uuid::random();
        receipt.mechanism = CleanupMechanism::trash;
        receipt.paths = {
            {"~/Caches/A", "~/.local/share/Trash/files/A", 1'000, Outcome::movedToTrash},
            {"~/Caches/B", "~/.local/share/Trash/files/B", 2'000, Outcome::movedToTrash},
            {"~/Caches/C", std::nullopt, 4'000, Outcome::failed},
        };
        receipt.expectedRecoveryBytes = 3'000;
        receipt.availableBytesBefore = 10'000;
        receipt.status = Status::partiallyCompleted;
        receipt.movedToTrash = true;
        receipt.reversible = true;
        return receipt;
    }

    // Builds a new verifier with a single free space reading. The default of 13,000 is the
    // receipt's 10,000 from before plus its expected 3,000, so a verification with it finds no
    // shortfall. A nullopt stands for a volume that can't be read.
    ReceiptVerifier verifier(std::optional<std::int64_t> available = 13'000) const
    {
        return ReceiptVerifier{PathContext{m_home, std::nullopt, "/"},
                               std::make_shared<SystemTrash>(std::make_shared<TrashMover>(
                                   m_locations, std::make_shared<testing::FakeClock>())),
                               std::make_shared<testing::FakeVolumeInspector>(
                                   std::vector<std::optional<std::int64_t>>{available}),
                               "/"};
    }

    // Uses the same home, user and Trash locations as the verifier, so both judge paths by the
    // same rules.
    PathValidator validator() const
    {
        return PathValidator(PathContext{m_home, std::nullopt, "/"}, ::geteuid(), m_locations);
    }

    // Absolute form of the "~/.local/share/Trash/files/" paths in the receipt, for direct file
    // system calls.
    std::string trashed(std::string_view name) const
    {
        return m_home + "/.local/share/Trash/files/" + std::string(name);
    }

    testing::TempDir m_dir;
    std::string m_home;
    std::shared_ptr<platform::XdgTrash> m_locations;
};

TEST_F(ReceiptVerifierTrashTest, aReceiptIsVerifiedOnlyOnceNothingOfItIsLeftInTheTrash)
{
    const CleanupReceipt partial = receipt();
    // C is not listed, as it never reached the Trash.
    EXPECT_EQ(verifier().pathsStillInTrash(partial),
              (std::vector<ReceiptPath>{partial.paths[0], partial.paths[1]}));

    // One item deleted from the Trash, the other still there.
    fs::remove_all(trashed("A"));
    EXPECT_EQ(verifier().pathsStillInTrash(partial), std::vector<ReceiptPath>{partial.paths[1]});
    // While B remains, verify must hand the receipt back untouched, without a date or a measured
    // change.
    EXPECT_EQ(verifier().verify(partial, std::nullopt, Date{5}), partial);

    // A dangling link left at the place still counts as there.
    fs::remove_all(trashed("B"));
    // fs::exists follows links and would report this one as missing, so the check has to look at
    // the entry itself.
    fs::create_symlink(m_home + "/nowhere", trashed("B"));
    EXPECT_EQ(verifier().verify(partial, std::nullopt, Date{5}), partial);
    fs::remove(trashed("B"));

    // An item whose Trash folder is not there to look in (the drive holding
    // it not mounted now) may still be in it: not verified.
    CleanupReceipt onDrive = partial;
    // Neither the item nor the folder that would hold it exists. Only a missing item in a folder
    // that can be looked into counts as gone.
    onDrive.paths[1].trashPath = m_dir.path().string() + "/unmounted/.Trash-1000/files/B";
    EXPECT_EQ(verifier().verify(onDrive, std::nullopt, Date{5}), onDrive);

    // With A and B both gone, the change is 13,000 - 10,000 = 3,000. The status stays
    // partiallyCompleted, because verifying doesn't alter the fact that C failed.
    CleanupReceipt expected = partial;
    expected.verifiedFreeSpaceChange = 3'000;
    expected.verifiedAt = Date{5};
    EXPECT_EQ(verifier().verify(partial, std::nullopt, Date{5}), expected);

    struct Case {
        const char* name;
        std::function<void(CleanupReceipt&)> change;
        std::optional<std::int64_t> available;
        std::function<void(CleanupReceipt&)> expect; // on the input; none: unchanged
    };
    // All these cases run with the Trash already empty of A and B, so the outcome depends on the
    // receipt's status and the two readings alone.
    const Case cases[] = {
        {"in the Trash becomes verified, with a note",
         [](CleanupReceipt& r) {
             r.status = Status::awaitingTrashEmpty;
             // The reading of 10,000 equals the one from before, so nothing came back and the
             // whole 500 MB is missing. The new note replaces the old one.
             r.expectedRecoveryBytes = 500'000'000;
             r.snapshotNote = "old note";
         },
         10'000,
         [](CleanupReceipt& r) {
             r.status = Status::verified;
             r.verifiedFreeSpaceChange = 0;
             r.verifiedAt = Date{5};
             r.snapshotNote = "Difference: 500 MB" + otherActivity;
         }},
        {"an earlier note is removed", [](CleanupReceipt& r) { r.snapshotNote = "old note"; },
         13'000,
         [](CleanupReceipt& r) {
             // The full 3,000 bytes came back, so there is no shortfall left for a note to
             // explain.
             r.verifiedFreeSpaceChange = 3'000;
             r.verifiedAt = Date{5};
             r.snapshotNote.reset();
         }},
        {"verified stays", [](CleanupReceipt& r) { r.status = Status::verified; }, 13'000, nullptr},
        {"failed stays", [](CleanupReceipt& r) { r.status = Status::failed; }, 13'000, nullptr},
        {"restored stays", [](CleanupReceipt& r) { r.status = Status::restored; }, 13'000, nullptr},
        {"no reading from before", [](CleanupReceipt& r) { r.availableBytesBefore.reset(); },
         13'000, nullptr},
        {"volume unreadable", [](CleanupReceipt&) {}, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupReceipt input = partial;
        c.change(input);
        // Copied after the change is applied, so a case without an expect function demands that
        // verify return exactly its input.
        CleanupReceipt wanted = input;
        if (c.expect) {
            c.expect(wanted);
        }
        EXPECT_EQ(verifier(c.available).verify(input, std::nullopt, Date{5}), wanted);
    }
}

TEST_F(ReceiptVerifierTrashTest, puttingBackRestoresWhatItCanAndNeverReplaces)
{
    // Occupies B's former place with a file, so only A can go back.
    m_dir.writeFile("home/Caches/B", "a new file took the name");

    const auto back = verifier().putBack(receipt(), validator());

    EXPECT_EQ(back.failures, std::vector<std::string>{
                                 "~/Caches/B: Something already exists at the original location."});
    EXPECT_EQ(back.receipt.paths[0].outcome, Outcome::restored);
    // The restored path keeps its Trash place in the receipt; the outcome alone tells that it is
    // back.
    EXPECT_EQ(back.receipt.paths[0].trashPath, "~/.local/share/Trash/files/A");
    EXPECT_EQ(back.receipt.paths[1].outcome, Outcome::movedToTrash);
    EXPECT_EQ(back.receipt.status, Status::partiallyCompleted);
    EXPECT_TRUE(fs::exists(m_home + "/Caches/A/data"));
    EXPECT_TRUE(fs::exists(trashed("B") + "/data"));
    // The contents are read as well, since a file merely existing at B wouldn't show that the
    // newcomer survived.
    std::ifstream kept(m_home + "/Caches/B");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a new file took the name");

    // Once the name is free the last item comes back: every path is restored
    // or failed, so the receipt is restored.
    fs::remove(m_home + "/Caches/B");
    // Continues from the returned receipt, in which A is already restored. No failure is reported
    // for A, so it is not tried a second time.
    const auto rest = verifier().putBack(back.receipt, validator());
    EXPECT_TRUE(rest.failures.empty());
    EXPECT_EQ(rest.receipt.status, Status::restored);
    EXPECT_TRUE(fs::exists(m_home + "/Caches/B/data"));
}

// The caller hears the receipt as it stands after each item that went back,
// and a stop asked for meanwhile ends the put back after that item: the
// other item stays in the Trash, and the receipt says so.
TEST_F(ReceiptVerifierTrashTest, aPutBackIsHeardItemByItemAndStopsBetweenItems)
{
    std::stop_source stop;
    std::vector<CleanupReceipt> heard;
    const auto back =
        verifier().putBack(receipt(), validator(), stop.get_token(), [&](const CleanupReceipt& r) {
            // The stop is asked for from inside the callback, when A is already back and B has not
            // been started. That makes the moment of the stop exact without a second thread.
            heard.push_back(r);
            stop.request_stop();
        });

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].paths[0].outcome, Outcome::restored);
    EXPECT_EQ(heard[0].paths[1].outcome, Outcome::movedToTrash);
    // The final receipt is the last one heard, so a caller that saves what it hears ends up with
    // the same record. The item left behind is not a failure.
    EXPECT_EQ(back.receipt, heard[0]);
    EXPECT_TRUE(back.failures.empty());
    EXPECT_EQ(back.receipt.status, Status::partiallyCompleted);
    EXPECT_TRUE(fs::exists(m_home + "/Caches/A/data"));
    EXPECT_TRUE(fs::exists(trashed("B") + "/data"));
}

TEST_F(ReceiptVerifierTrashTest, afterTheTrashWasEmptiedNothingComesBack)
{
    // Only the files folder is cleared and then made again; the records in info stay. A leftover
    // record must not pass for an item that can be put back.
    fs::remove_all(m_home + "/.local/share/Trash/files");
    fs::create_directory(m_home + "/.local/share/Trash/files");
    const CleanupReceipt input = receipt();

    const auto back = verifier().putBack(input, validator());

    EXPECT_EQ(back.receipt, input);
    // A and B get one message each, in receipt order, and C gets none because it was never in the
    // Trash.
    EXPECT_EQ(back.failures, (std::vector<std::string>{"~/Caches/A: The item no longer exists.",
                                                       "~/Caches/B: The item no longer exists."}));
    // A receipt without paths is accepted and reports nothing.
    EXPECT_TRUE(verifier().putBack(CleanupReceipt{}, validator()).failures.empty());
}

TEST_F(ReceiptVerifierTrashTest, anotherItemUnderTheSameTrashNameIsNotPutBack)
{
    // A was deleted from the Trash, and the desktop later trashed another
    // item that took its name.
    fs::remove_all(trashed("A"));
    // The record must go along with the item, otherwise the name A would still be taken in the
    // Trash and the next item could get a different one.
    fs::remove(m_home + "/.local/share/Trash/info/A.trashinfo");
    m_dir.writeFile("elsewhere/A", "someone else's");
    const std::string elsewhere = fs::canonical(m_dir.path() / "elsewhere").string();
    const int folder = ::open(elsewhere.c_str(), O_PATH | O_DIRECTORY);
    struct stat status {};
    ::fstatat(folder, "A", &status, AT_SYMLINK_NOFOLLOW);
    // Goes through the real mover, so the newcomer has a proper record of its own, naming
    // elsewhere/A as its origin.
    ASSERT_TRUE(TrashMover(m_locations, std::make_shared<testing::FakeClock>())
                    .trashItem(folder, "A",
                               {static_cast<std::int64_t>(status.st_dev), status.st_ino},
                               elsewhere + "/A"));
    ::close(folder);

    CleanupReceipt input = receipt();
    // Keeps A alone, so that B going back doesn't blur the comparison with the input.
    input.paths.resize(1);
    const auto back = verifier().putBack(input, validator());

    EXPECT_EQ(back.receipt, input);
    EXPECT_EQ(back.failures, std::vector<std::string>{
                                 "~/Caches/A: The item in the Trash isn't the one that was moved "
                                 "there."});
    EXPECT_FALSE(fs::exists(m_home + "/Caches/A"));
}

// A put back stopped part way left each item back at its place in another
// way; putting back again finishes each and leaves nothing in the Trash:
//   A  back by its one name, its Trash record left
//   B  still in the Trash, its place holding the empty placeholder made for
//      it to be renamed over, as its Trash record names it
//   D  a file given its former name back by link(), its Trash name left
//   E  the same a step later, its Trash name renamed to the hidden name a
//      move by link takes for that moment
TEST_F(ReceiptVerifierTrashTest, whatAStoppedPutBackLeftIsFinishedByPuttingBackAgain)
{
    // Reads the device and inode with lstat, so a link would be identified as itself and not as
    // its target.
    const auto identityAt = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return ItemIdentity{static_cast<std::int64_t>(status.st_dev), status.st_ino};
    };
    // C is dropped, which lets the test demand that every path ends up restored.
    CleanupReceipt input = receipt();
    input.paths.resize(2);
    for (ReceiptPath& path : input.paths) {
        // Taken while A and B are still untouched in the Trash. A rename within one file system
        // keeps the inode, so the identity still fits once A is moved below.
        path.movedIdentity = identityAt(trashed(fs::path(path.originalPath).filename().string()));
    }
    const TrashMover mover(m_locations, std::make_shared<testing::FakeClock>());
    for (const char* name : {"D.txt", "E.txt"}) {
        m_dir.writeFile(std::string("home/Caches/") + name, name);
        const std::string folder = m_home + "/Caches";
        const int descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
        // Read before the move; D and E keep this identity under every name they get later.
        const ItemIdentity identity = identityAt(folder + "/" + name);
        ASSERT_TRUE(mover.trashItem(descriptor, name, identity, folder + "/" + name));
        ::close(descriptor);
        ReceiptPath path{std::string("~/Caches/") + name,
                         std::string("~/.local/share/Trash/files/") + name, 4'096,
                         Outcome::movedToTrash};
        path.movedIdentity = identity;
        input.paths.push_back(path);
        // Gives the file a second name at its former place, so it has two links, as after link()
        // and before the Trash name is removed.
        fs::create_hard_link(trashed(name), folder + "/" + name);
    }
    // Only the item moves; A.trashinfo stays behind, which is the state A is meant to show.
    fs::rename(trashed("A"), m_home + "/Caches/A");
    fs::create_directory(m_home + "/Caches/B");
    fs::permissions(m_home + "/Caches/B", fs::perms::owner_all);
    // Appends, so the lines the mover wrote remain. The placeholder folder must exist with its
    // final permissions by now, because the line describes the entry as it is read here.
    std::ofstream(m_home + "/.local/share/Trash/info/B.trashinfo", std::ios::app)
        << trash_placement::placeholderLine(
               trash_placement::PlaceholderPlace::formerPlace,
               platform::placeholderRecordOf(
                   platform::freshEntry(AT_FDCWD, m_home + "/Caches/B").value()));
    // E's record keeps its name while the file no longer has the matching one, so E can't be found
    // by its Trash path.
    fs::rename(trashed("E.txt"), trashed(".korvane-moved-00112233445566778899aabbccddeeff"));

    const auto back = verifier().putBack(input, validator());

    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(back.failures.empty()) << back.failures.front();
    for (const ReceiptPath& path : back.receipt.paths) {
        EXPECT_EQ(path.outcome, Outcome::restored) << path.originalPath;
    }
    EXPECT_EQ(back.receipt.status, Status::restored);
    EXPECT_TRUE(fs::exists(m_home + "/Caches/A/data"));
    EXPECT_TRUE(fs::exists(m_home + "/Caches/B/data"));
    // One link left means the Trash name is gone, whether it was the plain one or the hidden one.
    for (const char* name : {"D.txt", "E.txt"}) {
        // Asked of the file system: through FUSE a cached count lags.
        EXPECT_EQ(platform::freshEntry(AT_FDCWD, m_home + "/Caches/" + name).value().links, 1u)
            << name;
    }
    // Both folders must be empty: files shows that no hidden name remains, and info that the
    // records of A and B were cleared too.
    EXPECT_TRUE(fs::is_empty(m_home + "/.local/share/Trash/files"));
    EXPECT_TRUE(fs::is_empty(m_home + "/.local/share/Trash/info"));
}

} // namespace
} // namespace korvane::receipt_verifier_test
