#include "removal/LargestFileRemover.h"

#include "removal/tests/RemovalTesting.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::largest_file_remover_test {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::ScriptedTrash;
using testing::SpyJournal;
using testing::TrashHome;
using Kind = LargestFileRemovalRejection::Kind;
using State = OperationItem::State;
using Status = OperationRecord::Status;

void setModified(const std::string& path, std::int64_t seconds, long nanoseconds)
{
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class LargestFileRemoverTest : public ::testing::Test {
protected:
    LargestFileRemoverTest()
        : trash(std::make_shared<ScriptedTrash>(home.trash()))
        , remover(home.home(), trash, [this](const std::string& path) { return kindOf(path); })
    {
    }

    std::optional<Drive::Kind> kindOf(const std::string& path) const
    {
        for (const auto& [prefix, kind] : driveKinds) {
            if (path.starts_with(prefix)) {
                return kind;
            }
        }
        return std::nullopt;
    }

    LargestFileRemovalRequest request(const std::vector<std::string>& paths,
                                      RemovalMethod method = RemovalMethod::trash)
    {
        LargestFileRemovalRequest result;
        for (const std::string& path : paths) {
            result.files.push_back(testing::largestFileItemAt(path));
        }
        result.scanRoots = {home.home()};
        result.reviewedPaths = true;
        result.method = method;
        return result;
    }

    TrashHome home;
    std::shared_ptr<ScriptedTrash> trash;
    std::map<std::string, Drive::Kind> driveKinds;
    LargestFileRemover remover;
    SpyJournal journal;
    FakeClock clock;
};

TEST_F(LargestFileRemoverTest, refusedLocations)
{
    const std::string h = home.home();
    driveKinds = {{"/media/image/", Drive::Kind::diskImage},
                  {"/media/usb/", Drive::Kind::external},
                  {"/media/tm/", Drive::Kind::timeMachine},
                  {"/media/net/", Drive::Kind::network},
                  {"/media/ro/", Drive::Kind::readOnly}};
    const std::vector<std::pair<std::string, bool>> cases{
        {h + "/Movies/a.mov", false},
        {h + "/Library/CloudStorage/Drive/a.mov", true},
        {h + "/Library/Mobile Documents/x/a.mov", true},
        {h + "/deep/x/.backup/y/a", true},
        {"/Volumes/B/Backups.backupdb/a", true},
        {h + "/x/MobileSync/Backup/a", true},
        {h + "/Tool.app/Contents/a", true},
        {h + "/Tool.APP/Contents/a", false},
        {h + "/Photos.PhotosLibrary/a.jpg", true},
        {h + "/Song.band", true},
        {"/System/a", true},
        {"/Library/a", true},
        {"/Applications/a", true},
        {"/Volumes/USB/.Trashes/a", true},
        {"/Volumes/USB/Users/bob/Library/a", true},
        {"/Volumes/USB/Movies/a", false},
        {"/media/usb/a.mov", false},
        {"/media/image/a.mov", true},
        {"/media/tm/a.mov", true},
        {"/media/net/a.mov", true},
        {"/media/ro/a.mov", true},
    };
    for (const auto& [path, unsafe] : cases) {
        EXPECT_EQ(remover.isUnsafeLocation(path), unsafe) << path;
    }
}

TEST_F(LargestFileRemoverTest, aScanRootLinkedIntoTheLibraryIsJudgedByWhereItLeads)
{
    const std::string inLibrary = home.write("Library/CloudStorage/Drive/big.bin", "data");
    fs::create_symlink(home.path("Library/CloudStorage/Drive"), home.path("Drive"));
    const std::string throughLink = home.path("Drive/big.bin");
    EXPECT_TRUE(remover.isUnsafeLocation(throughLink));
    auto refused = request({inLibrary});
    refused.files[0].url = throughLink;
    refused.scanRoots = {home.path("Drive")};
    EXPECT_EQ(remover.validate(refused),
              (LargestFileRemovalRejection{Kind::unsafeLocation, throughLink}));
}

TEST_F(LargestFileRemoverTest, requestChecks)
{
    const std::string file = home.write("Movies/a.mov", "12345");
    const std::string outside = home.dir().writeFile("elsewhere/b.mov", "12345").string();
    fs::create_symlink(file, home.path("Movies/link.mov"));
    fs::create_symlink(outside, home.path("Movies/to-outside.mov"));
    const std::string link = home.path("Movies/link.mov");

    LargestFileRemovalRequest unreviewed;
    EXPECT_EQ(remover.validate(unreviewed)->kind, Kind::pathsNotReviewed);
    unreviewed.reviewedPaths = true;
    EXPECT_EQ(remover.validate(unreviewed)->kind, Kind::noFilesSelected);

    EXPECT_EQ(remover.validate(request({file})), std::nullopt);

    auto asRoot = request({file});
    asRoot.scanRoots = {file};
    EXPECT_EQ(remover.validate(asRoot)->kind, Kind::fileUnavailable);
    auto noRoots = request({file});
    noRoots.scanRoots = {};
    EXPECT_EQ(remover.validate(noRoots)->kind, Kind::fileUnavailable);

    auto linked = request({file});
    linked.files[0].url = link;
    EXPECT_EQ(remover.validate(linked), (LargestFileRemovalRejection{Kind::fileUnavailable, link}));
    auto escaping = request({outside});
    escaping.files[0].url = home.path("Movies/to-outside.mov");
    EXPECT_EQ(remover.validate(escaping)->kind, Kind::fileUnavailable);

    auto resized = request({file});
    resized.files[0].logicalBytes += 1;
    EXPECT_EQ(remover.validate(resized),
              (LargestFileRemovalRejection{Kind::contentsChanged, file}));

    // Files are checked one after another, each completely.
    const std::string unsafe = home.write("Library/b.mov", "x");
    auto order = request({file, unsafe});
    order.files[0].logicalBytes = 1;
    EXPECT_EQ(remover.validate(order), (LargestFileRemovalRejection{Kind::contentsChanged, file}));

    if (::geteuid() != 0) {
        ::chmod(home.path("Movies").c_str(), 0500);
        EXPECT_EQ(remover.validate(request({file}))->kind, Kind::fileUnavailable);
        ::chmod(home.path("Movies").c_str(), 0700);
    }
}

TEST_F(LargestFileRemoverTest, modificationTimeMayDifferByLessThanOnePointOneSeconds)
{
    const std::string file = home.write("a.mov", "data");
    struct Case {
        long nanoseconds;
        std::int64_t seconds;
        bool passes;
    };
    for (const Case c : {Case{0, 1, true}, Case{100'000'000, 1, false}, Case{99'999'999, 1, true},
                         Case{0, -1, true}, Case{100'000'000, -2, false}}) {
        setModified(file, 1'700'000'000 + c.seconds, c.nanoseconds);
        auto checked = request({file});
        checked.files[0].modified = Date::fromSecondsSince1970(1'700'000'000);
        EXPECT_EQ(!remover.validate(checked).has_value(), c.passes)
            << c.seconds << "s " << c.nanoseconds << "ns";
    }
}

TEST_F(LargestFileRemoverTest, movesEveryFileUnderTheJournal)
{
    const std::string a = home.write("a.mov", "aaaa");
    const std::string b = home.write("b.mov", "bbbb");
    const auto transaction = remover.remove(request({a, b}), journal, clock);

    EXPECT_EQ(transaction.record.status, Status::succeeded);
    EXPECT_EQ(transaction.record.subjectName, "selected large files");
    EXPECT_EQ(testing::itemStates(transaction.record),
              (std::vector{State::movedToTrash, State::movedToTrash}));
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"write preparing", "write committing", "write committing",
                                        "write committing", "write committing", "write committing",
                                        "write succeeded"}));
    EXPECT_EQ(journal.written[0].items[0].state, State::pending);
    // Before its move the item is still pending, with the place it is taking.
    EXPECT_EQ(journal.written[2].items[0].state, State::pending);
    EXPECT_EQ(journal.written[2].items[0].trashPath, home.trashed("a.mov"));
    EXPECT_TRUE(journal.written[2].items[0].movedIdentity);
    EXPECT_EQ(journal.written[3].items[0].state, State::movedToTrash);
    EXPECT_EQ(journal.written[3].items[1].state, State::pending);
    EXPECT_FALSE(transaction.persistenceFailure);
    testing::expectNothingLost(transaction.record);
}

TEST_F(LargestFileRemoverTest, permanentMethodDeletesOnlyTheStagedItems)
{
    const std::string a = home.write("a.mov", "aaaa");
    const auto transaction = remover.remove(request({a}, RemovalMethod::permanent), journal, clock);
    EXPECT_EQ(transaction.record.status, Status::succeeded);
    EXPECT_EQ(transaction.record.subjectName, "a.mov");
    ASSERT_EQ(testing::itemStates(transaction.record), (std::vector{State::permanentlyDeleted}));
    EXPECT_FALSE(fs::exists(*transaction.record.items[0].trashPath));
    EXPECT_FALSE(fs::exists(home.path(".local/share/Trash/info/a.mov.trashinfo")));
}

TEST_F(LargestFileRemoverTest, eachFailureCodeLeavesEveryFileInPlaceOrInTheTrash)
{
    struct Case {
        std::string name;
        RemovalMethod method;
        // Arranges the request, the journal and the Trash of a fresh home.
        std::function<void(TrashHome&, LargestFileRemovalRequest&, SpyJournal&, ScriptedTrash&)>
            arrange;
        Status status;
        std::int64_t code;
        std::vector<State> states;
    };
    const std::vector<State> untouched{State::notAttempted, State::notAttempted,
                                       State::notAttempted};
    const std::vector<Case> cases{
        {"first write fails", RemovalMethod::trash,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failAll = true; }, Status::failed, 60,
         untouched},
        {"request refused", RemovalMethod::trash,
         [](auto&, auto& r, auto&, auto&) { r.files[2].logicalBytes += 1; }, Status::failed, 61,
         untouched},
        {"commit write fails", RemovalMethod::trash,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {2}; }, Status::failed, 62,
         untouched},
        {"file replaced before its move",
         RemovalMethod::trash,
         [](TrashHome& h, auto&, auto&, ScriptedTrash& t) {
             t.afterMove = [&h](int move) {
                 if (move == 1) { // same contents and size, another inode
                     fs::remove(h.path("b.mov"));
                     h.write("b.mov", "bbbb");
                 }
             };
         },
         Status::partial,
         63,
         {State::movedToTrash, State::failed, State::notAttempted}},
        {"Trash refuses the second",
         RemovalMethod::permanent,
         [](TrashHome& h, auto&, auto&, ScriptedTrash& t) { t.refusing = {h.path("b.mov")}; },
         Status::partial,
         5,
         {State::movedToTrash, State::failed, State::notAttempted}},
        {"Trash reports no place",
         RemovalMethod::permanent,
         [](auto&, auto&, auto&, ScriptedTrash& t) { t.reportNoPlace = true; },
         Status::partial,
         64,
         {State::movedToTrash, State::movedToTrash, State::movedToTrash}},
        {"write after the second move fails",
         RemovalMethod::permanent,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {6}; },
         Status::partial,
         65,
         {State::movedToTrash, State::movedToTrash, State::notAttempted}},
        {"write right before the second move fails",
         RemovalMethod::permanent,
         [](auto&, auto&, SpyJournal& j, auto&) { j.failing = {5}; },
         Status::partial,
         65,
         {State::movedToTrash, State::notAttempted, State::notAttempted}},
        {"staged item touched",
         RemovalMethod::permanent,
         [](TrashHome& h, auto&, auto&, ScriptedTrash& t) {
             t.afterMove = [&h](int move) {
                 if (move == 3) {
                     setModified(h.trashed("b.mov"), 1'600'000'000, 0);
                 }
             };
         },
         Status::partial,
         66,
         {State::permanentlyDeleted, State::movedToTrash, State::movedToTrash}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome fresh;
        auto scripted = std::make_shared<ScriptedTrash>(fresh.trash());
        LargestFileRemover run(fresh.home(), scripted, {});
        SpyJournal spy;
        LargestFileRemovalRequest r;
        for (const char* name : {"a.mov", "b.mov", "c.mov"}) {
            r.files.push_back(testing::largestFileItemAt(fresh.write(name, std::string(4, name[0]))));
        }
        r.scanRoots = {fresh.home()};
        r.reviewedPaths = true;
        r.method = c.method;
        c.arrange(fresh, r, spy, *scripted);

        const auto transaction = run.remove(r, spy, clock);
        EXPECT_EQ(transaction.record.status, c.status);
        ASSERT_TRUE(transaction.record.failure);
        EXPECT_EQ(transaction.record.failure->code, c.code);
        EXPECT_EQ(testing::itemStates(transaction.record), c.states);
        EXPECT_EQ(transaction.rejection.has_value(), c.code == 61);
        ASSERT_FALSE(spy.written.empty());
        EXPECT_EQ(spy.written.front().status, Status::preparing);
        EXPECT_EQ(spy.written.back().status, c.status);
        if (c.code == 60) {
            EXPECT_TRUE(transaction.persistenceFailure);
            EXPECT_EQ(spy.written.size(), 3u); // the first write and the finish, tried twice
        }
        testing::expectNothingLost(transaction.record);
    }
}

TEST_F(LargestFileRemoverTest, aLinkSwappedInAfterTheCheckIsNotRemoved)
{
    const std::string a = home.write("a.mov", "aaaa");
    const std::string b = home.write("b.mov", "bbbb");
    const std::string target = home.write("precious.txt", "keep me");
    trash->afterMove = [&](int move) {
        if (move == 1) {
            fs::remove(b);
            fs::create_symlink(target, b);
        }
    };
    const auto transaction = remover.remove(request({a, b}), journal, clock);
    EXPECT_EQ(transaction.record.status, Status::partial);
    EXPECT_EQ(testing::itemStates(transaction.record),
              (std::vector{State::movedToTrash, State::failed}));
    EXPECT_EQ(transaction.record.items[1].failure->code, 63);
    EXPECT_TRUE(fs::is_symlink(b));
    EXPECT_EQ(testing::contentsOf(target), "keep me");
}

} // namespace
} // namespace korvane::largest_file_remover_test
