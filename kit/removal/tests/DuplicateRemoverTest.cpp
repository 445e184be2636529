/*
 * Checks the removal of duplicate files against real files in a temporary home folder. A request
 * lists the copies of one group, names the ticked ones by path and gives the scan roots;
 * rejection() judges it without touching the journal, while remove() takes it through checks,
 * comparison, moves and journal writes. The shared fixture serves the single-scenario tests, and
 * the table tests build a new home, journal and remover for each row so that damage done by one
 * row cannot reach the next. Failures are provoked through the scripted Trash, the spy journal, a
 * stop token and a hook that runs before a move. What is compared is the record's status, code and
 * item states, the outcome, and what is left on disk.
 */
#include "removal/DuplicateRemover.h"

#include "removal/tests/RemovalTesting.h"
#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::duplicate_remover_test {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::ScriptedTrash;
using testing::SpyJournal;
using testing::TrashHome;
using Kind = DuplicateRemovalRejection::Kind;
using Risk = DuplicateLocationRisk;
using State = OperationItem::State;
using Status = OperationRecord::Status;

// Describes an existing file as a scan would. The file must be there already, since file_size
// throws for a missing path. It also follows links, so a path through a link gets the size of the
// file it leads to.
DuplicateFileItem copyAt(const std::string& path)
{
    DuplicateFileItem item;
    item.url = path;
    item.logicalBytes = static_cast<std::int64_t>(fs::file_size(path));
    item.allocatedBytes = 4'096;
    return item;
}

// Gives each test its own home, Trash, remover, journal and clock. The journal gathers events over
// a whole test, so a test that compares the full list of events has to do so before it calls
// remove() a second time.
class DuplicateRemoverTest : public ::testing::Test {
protected:
    // The chunk size of 0 is deliberate: the remover raises it to its minimum, which
    // locationRiskTable checks.
    DuplicateRemoverTest()
        : trash(std::make_shared<ScriptedTrash>(home.trash()))
        , remover(home.home(), trash, 0)
    {
    }

    // A set of copies in home/Photos, all with `contents`; the first `ticked`
    // (by position) are selected.
    DuplicateRemovalRequest set(const std::vector<std::string>& names, std::set<int> ticked,
                                std::string_view contents = "same bytes",
                                RemovalMethod method = RemovalMethod::trash)
    {
        // Names are relative to the home folder, so a test can place a copy in Library or behind a
        // link just as well as in Photos.
        DuplicateRemovalRequest request;
        request.group.id = "g";
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A file already there is used as it is and `contents` is ignored for it. Tests rely
            // on this to prepare links and hard links first: writing again would go through the
            // link into the file it shares.
            const std::string path = fs::exists(home.path(names[i]))
                                         ? home.path(names[i])
                                         : home.write(names[i], contents);
            request.group.files.push_back(copyAt(path));
            if (ticked.contains(static_cast<int>(i))) {
                // A file's ID is its path, spelled exactly as in the group. The spelling is not
                // resolved, so a copy reached through a link keeps the link's path as its ID.
                request.selectedFileIDs.insert(path);
            }
        }
        // The whole home is the scan root here. A test about leaving the scan root has to narrow
        // it afterwards.
        request.scanRoots = {home.home()};
        request.reviewedPaths = true;
        request.method = method;
        return request;
    }

    // Members are initialised in the order they are declared: `home` must come before `trash` and
    // `remover`, which are built from it, and `trash` before `remover`, which receives it.
    TrashHome home;
    // Held by shared pointer so that the test and the remover use the same object, and a change to
    // the script reaches a remover that is already built.
    std::shared_ptr<ScriptedTrash> trash;
    DuplicateRemover remover;
    SpyJournal journal;
    FakeClock clock;
};

TEST_F(DuplicateRemoverTest, locationRiskTable)
{
    // No files are made below this home; the table is about how paths are spelled.
    DuplicateRemover ann("/Users/ann", trash, 1'048'576);
    // Several rows fix which rule wins. Cloud and backup folders inside Library get their own risk
    // instead of applicationManaged, and .backup counts as a backup although it is hidden. The
    // home must match as a whole folder name, so /Users/annabel is not inside /Users/ann, and the
    // home folder itself is protected. Dots are worked out first: Documents/../Library/a.jpg
    // becomes Library/a.jpg and is applicationManaged. No value means an ordinary place.
    const std::vector<std::pair<std::string, std::optional<Risk>>> cases{
        {"/Users/ann/Documents/a.jpg", std::nullopt},
        {"/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/a.jpg", Risk::cloudSynced},
        {"/Users/ann/Library/CloudStorage/Drive/a.jpg", Risk::cloudSynced},
        {"/Users/ann/Library/Caches/a.jpg", Risk::applicationManaged},
        {"/Users/ann/Desktop/Tool.app/Contents/Resources/a.png", Risk::applicationManaged},
        {"/Users/ann/.config/a.txt", Risk::applicationManaged},
        {"/Users/ann/Projects/web/node_modules/x/a.js", Risk::applicationManaged},
        {"/Volumes/Backup/Backups.backupdb/Mac/a.jpg", Risk::backup},
        {"/Users/ann/Library/Application Support/MobileSync/Backup/x/a", Risk::backup},
        {"/Users/ann/.backup/a", Risk::backup},
        {"/Users/Shared/a.jpg", Risk::protected_},
        {"/tmp/a.jpg", Risk::protected_},
        {"/Applications/a.jpg", Risk::protected_},
        {"/Users/ann", Risk::protected_},
        {"/Users/annabel/a.jpg", Risk::protected_},
        {"/Users/ann/Documents/../Library/a.jpg", Risk::applicationManaged},
    };
    for (const auto& [path, risk] : cases) {
        EXPECT_EQ(ann.locationRisk(path), risk) << path;
    }
    // A path that cannot be resolved is taken as it stands.
    EXPECT_EQ(ann.locationRisk("/Volumes/USB/a.jpg"), Risk::otherDrive);
    // One under /Volumes that leads back into the home folder is no other drive,
    // and, spelled outside the home folder, protected.
    fs::create_directories(home.dir().path() / "Volumes");
    fs::create_symlink(home.home(), home.dir().path() / "Volumes/Home");
    // The file has to exist, or the path through the link could not be resolved and would be
    // judged by its spelling.
    home.write("Documents/a.jpg", "x");
    EXPECT_EQ(remover.locationRisk((home.dir().path() / "Volumes/Home/Documents/a.jpg").string()),
              Risk::protected_);
    // 4,096 is a lower bound and not a step: 0 becomes 4,096, while 4,097 stays as given and is
    // not rounded to a multiple.
    EXPECT_EQ(remover.readChunkSize, 4'096u);
    EXPECT_EQ(DuplicateRemover(home.home(), trash, 4'097).readChunkSize, 4'097u);
}

// A copy a package manager or tool keeps is of its own risk, also where no
// other rule would mark it (a folder that is not hidden, one outside the
// home); a ticked one is refused naming its owner and command.
TEST_F(DuplicateRemoverTest, copiesTheirOwnersKeepAreRefusedNamingTheOwner)
{
    DuplicateRemover ann("/home/ann", trash, 1'048'576);
    // managedPlace has to win over the broader rules: the hidden folders would otherwise be
    // applicationManaged, and /usr and /var/lib lie outside the home and would be protected. The
    // row below snap/ shows the opposite limit, a folder of the user's own data that stays
    // ordinary.
    const std::vector<std::pair<std::string, std::optional<Risk>>> cases{
        {"/home/ann/miniconda3/pkgs/numpy-1.26.4-py311h08b1b3b_0.conda", Risk::managedPlace},
        {"/home/ann/anaconda3/envs/ml/lib/libmkl_core.so.2", Risk::managedPlace},
        {"/home/ann/.ollama/models/blobs/sha256-dde5aa3f", Risk::managedPlace},
        {"/var/lib/flatpak/repo/objects/3f/2c1b6e.file", Risk::managedPlace},
        {"/usr/share/backgrounds/a.jpg", Risk::managedPlace},
        // The same system image of two Android versions' SDK packages.
        {"/home/ann/Android/Sdk/system-images/android-34/google_apis/x86_64/vendor.img",
         Risk::managedPlace},
        {"/home/ann/Android/Sdk/system-images/android-35/google_apis/x86_64/vendor.img",
         Risk::managedPlace},
        {"/home/ann/.cache/huggingface/hub/models--org--model/blobs/9f2c", Risk::managedPlace},
        {"/home/ann/snap/firefox/common/a.jpg", std::nullopt},
        {"/home/ann/Documents/a.jpg", std::nullopt},
    };
    for (const auto& [path, risk] : cases) {
        EXPECT_EQ(ann.locationRisk(path), risk) << path;
    }

    // Position 1 is ticked, so the copy in Downloads stays and the request has an ordinary copy to
    // keep. That leaves the ticked copy's place as the reason for refusal.
    const auto tickedInConda = set({"Downloads/model.bin", "miniconda3/pkgs/model.bin"}, {1});
    const auto rejection = remover.rejection(tickedInConda);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->kind, Kind::managedPlace);
    EXPECT_EQ(rejection->path, home.path("miniconda3/pkgs/model.bin"));
    EXPECT_EQ(rejection->owner, ManagedPlace::Owner::conda);
    EXPECT_NE(rejection->message().find("conda env remove"), std::string::npos)
        << rejection->message();
    // Kept there, it is no ordinary copy to keep.
    const auto keptInConda = set({"Downloads/model.bin", "miniconda3/pkgs/model.bin"}, {0});
    // One file does stay unticked here, yet the request is refused as if none were kept: a copy
    // that its owner may delete or replace does not count towards the one that must remain.
    EXPECT_EQ(remover.rejection(keptInConda)->kind, Kind::mustKeepOneCopy);
}

TEST_F(DuplicateRemoverTest, aCopyReachedThroughALinkIntoTheCloudFolderIsAtRisk)
{
    const std::string cloud = home.write("Library/CloudStorage/Drive/a.jpg", "x");
    // Spelled through this link the copy looks like an ordinary file of the home; the cloud folder
    // shows only once the link is followed. Both spellings must give the same risk.
    fs::create_symlink(home.path("Library/CloudStorage/Drive"), home.path("Drive"));
    EXPECT_EQ(remover.locationRisk(home.path("Drive/a.jpg")), Risk::cloudSynced);
    EXPECT_EQ(remover.locationRisk(cloud), Risk::cloudSynced);
}

TEST_F(DuplicateRemoverTest, requestChecks)
{
    const auto ok = set({"Photos/a.jpg", "Photos/b.jpg", "Photos/c.jpg"}, {1, 2});
    EXPECT_EQ(remover.rejection(ok), std::nullopt);

    auto unreviewed = ok;
    unreviewed.reviewedPaths = false;
    // Two faults at once, to fix the order of the checks: unreviewed paths are reported ahead of
    // an empty selection.
    unreviewed.selectedFileIDs.clear();
    EXPECT_EQ(remover.rejection(unreviewed)->kind, Kind::pathsNotReviewed);
    auto none = ok;
    none.selectedFileIDs.clear();
    EXPECT_EQ(remover.rejection(none)->kind, Kind::noFilesSelected);
    auto all = ok;
    for (const auto& f : ok.group.files) {
        all.selectedFileIDs.insert(f.url);
    }
    EXPECT_EQ(remover.rejection(all)->kind, Kind::mustKeepOneCopy);
    auto unknown = ok;
    // One known ID and one unknown. A valid entry beside it does not excuse the unknown one, and
    // with two IDs for three files the selection is not refused for ticking every copy.
    unknown.selectedFileIDs = {ok.group.files[1].url, "/elsewhere"};
    EXPECT_EQ(remover.rejection(unknown)->kind, Kind::unknownSelection);

    // The unticked third copy lies in a cloud folder, so it does not count as kept and the two
    // ordinary copies may not both go.
    const auto keptInCloud =
        set({"Photos/a.jpg", "Photos/b.jpg", "Library/Mobile Documents/x/a.jpg"}, {0, 1});
    EXPECT_EQ(remover.rejection(keptInCloud)->kind, Kind::mustKeepOneCopy);
    const auto tickedInLibrary = set({"Photos/a.jpg", "Library/Caches/a.jpg"}, {1});
    EXPECT_EQ(remover.rejection(tickedInLibrary),
              (DuplicateRemovalRejection{Kind::unsafeLocation, home.path("Library/Caches/a.jpg")}));

    // Through a link out of the scan root: unavailable. Through one out of
    // the home folder: judged where it leads, outside the home, so unsafe.
    home.write("Other/a.jpg", "same bytes");
    fs::create_symlink(home.path("Other"), home.path("Photos/Out"));
    auto throughLink = set({"Photos/a.jpg", "Photos/Out/a.jpg"}, {1});
    // The link leads to home/Other, which is an ordinary place in the home. Only the narrowed scan
    // root makes the copy unavailable; with the root that set() gives, the target would lie inside
    // it.
    throughLink.scanRoots = {home.path("Photos")};
    EXPECT_EQ(remover.rejection(throughLink),
              (DuplicateRemovalRejection{Kind::fileUnavailable, home.path("Photos/Out/a.jpg")}));
    home.dir().writeFile("outside/a.jpg", "same bytes");
    fs::create_symlink(home.dir().path() / "outside", home.path("Out"));
    // The target is outside the scan root as well as outside the home. The expected unsafeLocation
    // therefore also shows that the location is reported ahead of the scan root.
    const auto outOfHome = set({"Photos/a.jpg", "Out/a.jpg"}, {1});
    EXPECT_EQ(remover.rejection(outOfHome),
              (DuplicateRemovalRejection{Kind::unsafeLocation, home.path("Out/a.jpg")}));
    const auto linkTicked = [&] {
        fs::create_symlink(home.path("Photos/a.jpg"), home.path("Photos/link.jpg"));
        auto request = set({"Photos/a.jpg", "Photos/b.jpg"}, {1});
        // The item is described from the real file and then given the link's path, so its sizes
        // are right and the link itself is what is left to object to.
        request.group.files.push_back(copyAt(home.path("Photos/a.jpg")));
        request.group.files.back().url = home.path("Photos/link.jpg");
        request.selectedFileIDs = {home.path("Photos/link.jpg")};
        return request;
    }();
    // Refused although the link leads to a regular file inside the scan root: a ticked copy must
    // not itself be a link.
    EXPECT_EQ(remover.rejection(linkTicked)->kind, Kind::fileUnavailable);
}

TEST_F(DuplicateRemoverTest, reComparison)
{
    const auto a = copyAt(home.write("a", std::string(10'000, 'x')));
    const auto same = copyAt(home.write("same", std::string(10'000, 'x')));
    // The first 10,000 bytes match those of `a`; only the one extra byte at the end tells them
    // apart.
    const auto longer = copyAt(home.write("longer", std::string(10'000, 'x') + "y"));
    // Read in chunks of 4,096 bytes, the file comes as 4,096, 4,096 and 1,808 bytes. The differing
    // byte, at offset 9,999, is the last of the third chunk, so a comparison that stopped early
    // would miss it.
    const auto changed = copyAt(home.write("changed", std::string(9'999, 'x') + "z"));
    const auto empty1 = copyAt(home.write("e1", ""));
    const auto empty2 = copyAt(home.write("e2", ""));

    // There are three kinds of answer: an error when the comparison could not be finished, an
    // empty value when the contents differ, and a pair of snapshots when they match. Hence the
    // double check on the next line before the pair is read.
    auto pair = remover.confirmIdentical(a, same);
    ASSERT_TRUE(pair && *pair);
    // The snapshots come back in the order of the arguments and describe the files that were
    // compared.
    EXPECT_EQ((*pair)->first, *FileSnapshot::ofPath(a.url));
    EXPECT_EQ((*pair)->second, *FileSnapshot::ofPath(same.url));
    // Two empty files count as identical; having nothing to read is not an error.
    EXPECT_TRUE(remover.confirmIdentical(empty1, empty2).value());
    EXPECT_EQ(remover.confirmIdentical(a, longer), std::nullopt);
    EXPECT_EQ(remover.confirmIdentical(a, changed), std::nullopt);

    // Only the path differs from `a`, the recorded sizes stay. The error has to name the missing
    // file whether it is passed first or second.
    DuplicateFileItem gone = a;
    gone.url = home.path("gone");
    using Error = DuplicateRemover::ComparisonError;
    EXPECT_EQ(remover.confirmIdentical(gone, same).error(),
              (Error{Error::Kind::unreadable, gone.url}));
    EXPECT_EQ(remover.confirmIdentical(a, gone).error(),
              (Error{Error::Kind::unreadable, gone.url}));

    // The stop is requested before the call, so even two identical files must give `cancelled` and
    // not a match.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(remover.confirmIdentical(a, same, stop.get_token()).error().kind,
              Error::Kind::cancelled);
}

TEST_F(DuplicateRemoverTest, movesTheTickedCopiesAndKeepsOne)
{
    const auto request = set({"Photos/a.jpg", "Photos/b.jpg", "Photos/c.jpg"}, {1, 2});
    const auto transaction = remover.remove(request, journal, clock);
    EXPECT_EQ(transaction.record.status, Status::succeeded);
    EXPECT_EQ(transaction.record.subjectName, "a.jpg");
    EXPECT_EQ(testing::itemStates(transaction.record),
              (std::vector{State::movedToTrash, State::movedToTrash}));
    // Two ticked copies make seven writes: preparing, committing, two for each move, and the final
    // status. The tests that make a numbered write fail depend on this order, so a write added or
    // dropped here shifts their numbers.
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"write preparing", "write committing",
                                        // Each move: its place in the Trash, then its outcome.
                                        "write committing", "write committing", "write committing",
                                        "write committing", "write succeeded"}));
    ASSERT_EQ(transaction.outcome.results.size(), 2u);
    EXPECT_TRUE(transaction.outcome.results[0].movedToTrash);
    EXPECT_TRUE(transaction.outcome.succeeded());
    EXPECT_TRUE(fs::exists(home.path("Photos/a.jpg")));
    testing::expectNothingLost(transaction.record);

    const auto permanent =
        remover.remove(set({"P/a", "P/b"}, {1}, "data", RemovalMethod::permanent), journal, clock);
    EXPECT_EQ(permanent.record.status, Status::succeeded);
    EXPECT_TRUE(permanent.outcome.results[0].permanentlyDeleted);
    // A permanent removal goes through the Trash too, so the item still records its place there.
    // The file must be gone from that place and not only from its original one.
    EXPECT_FALSE(fs::exists(*permanent.record.items[0].trashPath));
}

TEST_F(DuplicateRemoverTest, stopsBeforeMovingWithTheRightRejectionAndCode)
{
    struct Case {
        std::string name;
        // Called after the request is complete, so whatever it changes on disk counts as a change
        // made since the scan. Each row touches only the argument it needs.
        std::function<void(TrashHome&, DuplicateRemovalRequest&, SpyJournal&, std::stop_source&)>
            arrange;
        Status status;
        std::int64_t code;
        std::optional<DuplicateRemovalRejection> rejection; // path "" means the ticked copy
    };
    // The edited copy keeps its length, ten bytes as before, so its size does not give the edit
    // away. Failing write 2 hits the first "committing", after "preparing" has been written. A
    // missing kept copy is reported with the words "kept copy" in place of a path.
    const std::vector<Case> cases{
        {"journal unavailable", [](auto&, auto&, SpyJournal& j, auto&) { j.failAll = true; },
         Status::failed, 40, std::nullopt},
        {"not reviewed", [](auto&, auto& r, auto&, auto&) { r.reviewedPaths = false; },
         Status::failed, 41, DuplicateRemovalRejection{Kind::pathsNotReviewed}},
        {"kept copy gone", [](TrashHome& h, auto&, auto&, auto&) { fs::remove(h.path("a")); },
         Status::failed, 42, DuplicateRemovalRejection{Kind::fileUnavailable, "kept copy"}},
        {"ticked copy edited",
         [](TrashHome& h, auto&, auto&, auto&) { h.write("b", "same bytez"); }, Status::failed, 43,
         DuplicateRemovalRejection{Kind::contentsChanged, ""}},
        {"commit write fails", [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {2}; },
         Status::failed, 44, std::nullopt},
        {"cancelled during comparison",
         [](auto&, auto&, auto&, std::stop_source& s) { s.request_stop(); }, Status::cancelled, 51,
         DuplicateRemovalRejection{Kind::fileUnavailable, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome fresh;
        DuplicateRemover run(fresh.home(), fresh.trash(), 4'096);
        SpyJournal spy;
        std::stop_source stop;
        DuplicateRemovalRequest request;
        for (const char* name : {"a", "b"}) {
            request.group.files.push_back(copyAt(fresh.write(name, "same bytes")));
        }
        request.selectedFileIDs = {fresh.path("b")};
        request.scanRoots = {fresh.home()};
        request.reviewedPaths = true;
        // Must follow the copyAt calls above, which need both files in place to read their sizes.
        c.arrange(fresh, request, spy, stop);

        const auto transaction = run.remove(request, spy, clock, stop.get_token());
        EXPECT_EQ(transaction.record.status, c.status);
        ASSERT_TRUE(transaction.record.failure);
        EXPECT_EQ(transaction.record.failure->code, c.code);
        EXPECT_EQ(testing::itemStates(transaction.record), (std::vector{State::notAttempted}));
        auto expected = c.rejection;
        // The ticked copy's path is known only once this row's home exists, so it is filled in
        // here. pathsNotReviewed is left out because it concerns the whole request and has no
        // path.
        if (expected && expected->path.empty() && expected->kind != Kind::pathsNotReviewed) {
            expected->path = fresh.path("b");
        }
        EXPECT_EQ(transaction.outcome.rejection, expected);
        // A rejection leaves the results empty. When the journal is what failed there is no
        // rejection, and the one ticked copy gets a result.
        EXPECT_EQ(transaction.outcome.results.size(), expected ? 0u : 1u);
        // Also runs for the row in which every write fails, so it relies on the spy noting a
        // record even when it refuses the write.
        EXPECT_EQ(spy.written.front().status, Status::preparing);
        EXPECT_TRUE(fs::exists(fresh.path("b")));
    }
}

TEST_F(DuplicateRemoverTest, unreadableCopiesNameWhichOneCouldNotBeRead)
{
    auto request = set({"a", "b"}, {1});
    // File modes bind only an account that is not root: as root, the fixture
    // goes to the unprivileged account, which runs the removals.
    if (::geteuid() == 0) {
        // The iterator below does not yield the top folder itself, so that one is changed
        // separately. lchown acts on an entry itself and does not follow links out of the fixture.
        const fs::path top = home.dir().path();
        ASSERT_EQ(::chown(top.c_str(), korvane::testing::unprivilegedUserID,
                          korvane::testing::unprivilegedUserID),
                  0);
        for (const auto& entry : fs::recursive_directory_iterator(top))
            ASSERT_EQ(::lchown(entry.path().c_str(), korvane::testing::unprivilegedUserID,
                               korvane::testing::unprivilegedUserID),
                      0);
    }
    // The findings are gathered into one string and checked after the call returns.
    const auto found = korvane::testing::runWithoutPrivileges([&] {
        std::string seen;
        ::chmod(home.path("a").c_str(), 0);
        // With mode 0 the kept copy can still be found but not opened. The refusal leaves both
        // files in place, which the second removal below needs.
        auto transaction = remover.remove(request, journal, clock);
        seen += transaction.record.failure ? std::to_string(transaction.record.failure->code)
                                           : std::string("no failure");
        seen += transaction.outcome.rejection && transaction.outcome.rejection->isKept
                    ? " kept"
                    : " not kept";
        ::chmod(home.path("a").c_str(), 0600);
        ::chmod(home.path("b").c_str(), 0);
        transaction = remover.remove(request, journal, clock);
        const auto& rejection = transaction.outcome.rejection;
        // Each unexpected answer gets a text of its own, so a mismatch shows which part went
        // wrong. As expected, the parts join to "49" + " kept" + ", b again" + " ticked".
        seen += rejection && rejection->kind == Kind::couldNotReadAgain ? ", b again" : ", ?";
        seen += rejection && !rejection->isKept ? " ticked" : " kept";
        ::chmod(home.path("b").c_str(), 0600);
        return seen;
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "49 kept, b again ticked");
}

TEST_F(DuplicateRemoverTest, failuresDuringMovesLeaveEveryCopyInPlaceOrInTheTrash)
{
    struct Case {
        std::string name;
        RemovalMethod method;
        std::function<void(TrashHome&, ScriptedTrash&, SpyJournal&, DuplicateRemover&)> arrange;
        Status status;
        std::int64_t code; // the record's
        // In the order of the ticked copies b, c, d; the kept copy a has no entry.
        std::vector<State> states;
    };
    // A refusal by the Trash fails only that copy, and d still moves; a swapped file or a failed
    // write stops the moves that follow. With writes numbered from 1, b's move makes writes 3 and
    // 4 and c's begins with 5, so failing 4 or 5 leaves the same states. In the permanent rows
    // nothing is deleted unless all copies were moved and are still the files that were moved;
    // otherwise they stay in the Trash.
    const std::vector<Case> cases{
        {"Trash refuses the second",
         RemovalMethod::trash,
         [](TrashHome& h, ScriptedTrash& t, auto&, auto&) { t.refusing = {h.path("c")}; },
         Status::partial,
         5,
         {State::movedToTrash, State::failed, State::movedToTrash}},
        {"a link swapped in before its move",
         RemovalMethod::trash,
         [](TrashHome& h, auto&, auto&, DuplicateRemover& r) {
             r.beforeMoveForTesting = [&h](const std::string& path) {
                 // The hook is called with the path about to be moved; acting on c alone lets b
                 // move normally first.
                 if (path == h.path("c")) {
                     fs::remove(path);
                     fs::create_symlink(h.path("a"), path);
                 }
             };
         },
         Status::partial,
         46,
         {State::movedToTrash, State::failed, State::notAttempted}},
        {"write after the first move fails",
         RemovalMethod::trash,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {4}; },
         Status::partial,
         45,
         {State::movedToTrash, State::notAttempted, State::notAttempted}},
        {"write right before the second move fails",
         RemovalMethod::trash,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {5}; },
         Status::partial,
         45,
         {State::movedToTrash, State::notAttempted, State::notAttempted}},
        {"no Trash place with permanent method",
         RemovalMethod::permanent,
         [](auto&, ScriptedTrash& t, auto&, auto&) { t.reportNoPlace = true; },
         Status::partial,
         47,
         {State::movedToTrash, State::movedToTrash, State::movedToTrash}},
        {"staged item replaced",
         RemovalMethod::permanent,
         [](TrashHome& h, auto&, auto&, DuplicateRemover& r) {
             r.beforeMoveForTesting = [&h](const std::string& path) {
                 if (path == h.path("d")) { // the first copy is in the Trash by now
                     const std::string staged = h.trashed("b");
                     fs::remove(staged);
                     // The new file has the same bytes as the old one, so comparing contents would
                     // not reveal the exchange; it has to be noticed as a different file.
                     std::ofstream(staged) << "same bytes";
                 }
             };
         },
         Status::partial,
         48,
         {State::movedToTrash, State::movedToTrash, State::movedToTrash}},
        {"permanent method, one copy not moved",
         RemovalMethod::permanent,
         [](TrashHome& h, ScriptedTrash& t, auto&, auto&) { t.refusing = {h.path("c")}; },
         Status::partial,
         5,
         {State::movedToTrash, State::failed, State::movedToTrash}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome fresh;
        // Kept in a variable because `arrange` scripts the very object that the remover holds.
        auto scripted = std::make_shared<ScriptedTrash>(fresh.trash());
        DuplicateRemover run(fresh.home(), scripted, 4'096);
        SpyJournal spy;
        DuplicateRemovalRequest request;
        for (const char* name : {"a", "b", "c", "d"}) {
            request.group.files.push_back(copyAt(fresh.write(name, "same bytes")));
        }
        request.selectedFileIDs = {fresh.path("b"), fresh.path("c"), fresh.path("d")};
        request.scanRoots = {fresh.home()};
        request.reviewedPaths = true;
        request.method = c.method;
        // Needs the finished remover, since some rows install the hook on it. The hook refers to
        // `fresh`, which is declared before `run` and so outlives it.
        c.arrange(fresh, *scripted, spy, run);

        const auto transaction = run.remove(request, spy, clock);
        EXPECT_EQ(transaction.record.status, c.status);
        ASSERT_TRUE(transaction.record.failure);
        EXPECT_EQ(transaction.record.failure->code, c.code);
        EXPECT_EQ(testing::itemStates(transaction.record), c.states);
        // Once moves have begun, a failure is told by the record and the per-copy results, one for
        // each of the three ticked copies, and not by a rejection.
        EXPECT_FALSE(transaction.outcome.rejection);
        EXPECT_EQ(transaction.outcome.results.size(), 3u);
        EXPECT_TRUE(fs::exists(fresh.path("a"))); // the kept copy
        // The final status reaches the journal even in the rows where an earlier write failed.
        EXPECT_EQ(spy.written.back().status, c.status);
        testing::expectNothingLost(transaction.record);
    }
}

// home/Kept/x.jpg is kept, home/Ticked/x.jpg ticked. After the scan the
// folder Ticked is swapped for a link to Kept, so both paths lead to the one
// kept file:
//   home/Ticked -> home/Kept
//   home/Kept/x.jpg
// Nothing may be removed, whichever method and whenever the swap happens.
TEST_F(DuplicateRemoverTest, refusesWhenTheTickedCopyHasBecomeTheKeptFile)
{
    struct Case {
        std::string name;
        RemovalMethod method;
        bool swapBeforeMove; // else before the comparison
        std::int64_t code;
    };
    const std::vector<Case> cases{
        {"swapped before comparison, Trash", RemovalMethod::trash, false, 52},
        {"swapped before comparison, permanent", RemovalMethod::permanent, false, 52},
        {"swapped right before the move, permanent", RemovalMethod::permanent, true, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome fresh;
        DuplicateRemover run(fresh.home(), fresh.trash(), 4'096);
        SpyJournal spy;
        DuplicateRemovalRequest request;
        // Both files are called x.jpg so that, after the swap, Ticked/x.jpg still resolves. Its
        // last part is then a regular file and only the folder above it is a link, so looking for
        // a link at the path's end would find none.
        request.group.files.push_back(copyAt(fresh.write("Kept/x.jpg", "same bytes")));
        request.group.files.push_back(copyAt(fresh.write("Ticked/x.jpg", "same bytes")));
        request.selectedFileIDs = {fresh.path("Ticked/x.jpg")};
        request.scanRoots = {fresh.home()};
        request.reviewedPaths = true;
        request.method = c.method;
        const auto swap = [&fresh] {
            // The ticked file is moved aside, not deleted, which frees the name Ticked for the
            // link.
            fs::rename(fresh.path("Ticked"), fresh.path("Elsewhere"));
            fs::create_symlink(fresh.path("Kept"), fresh.path("Ticked"));
        };
        if (c.swapBeforeMove) {
            // swap() can run only once, as a second rename would meet the folder Elsewhere already
            // there. One ticked copy means one move.
            run.beforeMoveForTesting = [&](const std::string&) { swap(); };
        } else {
            swap();
        }
        // The swap does not touch the kept file, so this snapshot holds whether it is taken before
        // or after it.
        const auto keptBefore = FileSnapshot::ofPath(fresh.path("Kept/x.jpg"));

        const auto transaction = run.remove(request, spy, clock);
        EXPECT_EQ(transaction.record.status, Status::failed);
        ASSERT_TRUE(transaction.record.failure);
        EXPECT_EQ(transaction.record.failure->code, c.code);
        EXPECT_FALSE(transaction.outcome.succeeded());
        EXPECT_EQ(FileSnapshot::ofPath(fresh.path("Kept/x.jpg")), keptBefore);
        EXPECT_EQ(testing::contentsOf(fresh.path("Kept/x.jpg")), "same bytes");
        // The Trash folder may not have been created at all, so absent and empty both pass. An
        // item left there would mean the file was moved before the refusal.
        EXPECT_TRUE(!fs::exists(fresh.path(".local/share/Trash/files")) ||
                    fs::is_empty(fresh.path(".local/share/Trash/files")));
    }
}

TEST_F(DuplicateRemoverTest, aHardLinkOfTheKeptCopyIsNotRemovedAsADuplicate)
{
    const std::string kept = home.write("Photos/a.jpg", "same bytes");
    fs::create_hard_link(kept, home.path("Photos/b.jpg"));
    // set() finds b.jpg in place and leaves it as the second name of a.jpg's file.
    const auto request = set({"Photos/a.jpg", "Photos/b.jpg"}, {1});
    const auto transaction = remover.remove(request, journal, clock);
    EXPECT_EQ(transaction.record.status, Status::failed);
    // The same code as for a folder swapped before the comparison: in both cases two paths lead to
    // one file, so equal contents prove no second copy.
    EXPECT_EQ(transaction.record.failure->code, 52);
    // Still two links, so neither name was removed.
    EXPECT_EQ(fs::hard_link_count(kept), 2u);
}

} // namespace
} // namespace korvane::duplicate_remover_test
