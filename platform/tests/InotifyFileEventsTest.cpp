/*
 * Drives InotifyFileEvents against real folder trees, with a fresh tree wherever one case could
 * disturb the next. The usual path is to take a position, change the tree, and compare what
 * changesSince gives for that position. The position has to come before the change, because the
 * history it can answer for starts there. An empty list says that nothing changed, while nullopt
 * says that the history cannot tell, and the tests keep the two apart. The last tests split the
 * following into follow(), the caller's own watch() calls and finish().
 */
#include "platform/InotifyFileEvents.h"

#include "testing/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform::inotify_file_events_test {
namespace {

namespace fs = std::filesystem;

} // namespace

void PrintTo(const FolderChange& change, std::ostream* stream)
{
    *stream << change.path << (change.recursive ? " (recursive)" : "");
}

namespace {

// The fixture tree, inside a fresh temporary folder:
//
//   root/
//     a/          file "f"
//       inner/
//     a-b/        (shares a prefix with a: must never be taken for inside a)
//     b/
struct Tree {
    // Members are initialised in the order they are declared, so dir must stay above root, whose
    // value is computed from it.
    testing::TempDir dir;
    std::string root = (dir / "root").string();

    Tree()
    {
        dir.writeFile("root/a/f", "x");
        dir.makeFolder("root/a/inner");
        dir.makeFolder("root/a-b");
        dir.makeFolder("root/b");
    }

    // Joins as plain text without normalising, so the result can be compared byte for byte with
    // the reported paths.
    std::string operator/(std::string_view relative) const
    {
        return root + "/" + std::string(relative);
    }
};

// Creates the file if it is missing. The temporary stream is closed at the end of the statement,
// so creating, writing and closing are all over before the caller goes on.
void append(const std::string& path, std::string_view text)
{
    std::ofstream(path, std::ios::app) << text;
}

TEST(InotifyFileEventsTest, noChangeGivesAnEmptyListNotNoAnswer)
{
    Tree tree;
    InotifyFileEvents events;
    const auto position = events.position(tree.root);
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->journal, events.journal());

    // A position taken for the root also serves a folder below it, and a trailing slash must not
    // make the root look like another folder.
    for (const auto& folder : {tree.root, tree / "a", tree.root + "/"}) {
        SCOPED_TRACE(folder);
        const auto changes = events.changesSince(folder, *position);
        ASSERT_TRUE(changes.has_value());
        EXPECT_TRUE(changes->empty());
    }
}

TEST(InotifyFileEventsTest, aChangeNamesTheFolderThatHoldsIt)
{
    struct Case {
        std::string_view name;
        std::function<void(const Tree&)> change;
        std::vector<std::pair<std::string, bool>> expected; // relative path, recursive
    };
    // A change to an entry lists the folder that holds it, not recursively. A folder that appears
    // or vanishes is also listed itself, recursively, since everything below it is new or gone. A
    // move is both at once: a/inner to b/moved gives a and a/inner for the old place, b and
    // b/moved for the new. The lists are in path order, as the comparison is ordered.
    const Case cases[] = {
        {"file created in a subfolder",
         [](const Tree& t) { append(t / "a/inner/new", "x"); },
         {{"a/inner", false}}},
        {"file written", [](const Tree& t) { append(t / "a/f", "more"); }, {{"a", false}}},
        {"file removed", [](const Tree& t) { fs::remove(t / "a/f"); }, {{"a", false}}},
        {"permissions changed",
         [](const Tree& t) { fs::permissions(t / "a/f", fs::perms::owner_read); },
         {{"a", false}}},
        {"folder created",
         [](const Tree& t) { fs::create_directory(t / "b/new"); },
         {{"b", false}, {"b/new", true}}},
        {"folder removed",
         [](const Tree& t) { fs::remove(t / "a/inner"); },
         {{"a", false}, {"a/inner", true}}},
        {"folder moved",
         [](const Tree& t) { fs::rename(t / "a/inner", t / "b/moved"); },
         {{"a", false}, {"a/inner", true}, {"b", false}, {"b/moved", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        InotifyFileEvents events;
        const auto position = events.position(tree.root);
        ASSERT_TRUE(position.has_value());

        c.change(tree);

        // The cases hold relative paths because the temporary root is known only once this case's
        // tree exists.
        std::vector<FolderChange> expected;
        for (const auto& [relative, recursive] : c.expected) {
            expected.push_back({tree / relative, recursive});
        }
        EXPECT_EQ(events.changesSince(tree.root, *position), expected);
    }
}

TEST(InotifyFileEventsTest, foldersThatAppearOrMoveAreFollowedUnderTheirNewPath)
{
    Tree tree;
    InotifyFileEvents events;
    ASSERT_TRUE(events.position(tree.root).has_value());
    // An inotify watch covers one folder, not those below it. "deeper" may exist before "new" has
    // a watch, so its creation may bring no event and it has to be found by looking inside "new".
    fs::create_directories(tree / "b/new/deeper");
    fs::rename(tree / "a/inner", tree / "b/moved");

    // Must count the creation and the move as past, or a and b would show up in the answer below.
    // A watch stays with the folder when it is renamed, so a path that was not updated would
    // report the second append under a/inner.
    const auto later = events.position(tree.root);
    ASSERT_TRUE(later.has_value());
    append(tree / "b/new/deeper/file", "x");
    append(tree / "b/moved/file", "x");

    EXPECT_EQ(
        events.changesSince(tree.root, *later),
        (std::vector<FolderChange>{{tree / "b/moved", false}, {tree / "b/new/deeper", false}}));
}

TEST(InotifyFileEventsTest, answersOnlyForTheAskedFolder)
{
    Tree tree;
    InotifyFileEvents events;
    const auto position = events.position(tree.root);
    ASSERT_TRUE(position.has_value());
    // "a-b" begins with the same text as "a", so a plain prefix comparison would wrongly count
    // this change as inside "a".
    append(tree / "a-b/file", "x");
    append(tree / "b/file", "x");
    append(tree / "a/inner/file", "x");

    EXPECT_EQ(events.changesSince(tree / "a", *position),
              (std::vector<FolderChange>{{tree / "a/inner", false}}));
    // The asked folder is itself part of the answer when the change lies directly in it.
    EXPECT_EQ(events.changesSince(tree / "a/inner", *position),
              (std::vector<FolderChange>{{tree / "a/inner", false}}));
}

TEST(InotifyFileEventsTest, queueOverflowIsARecursiveChangeOfTheRoot)
{
    // The kernel's queue holds max_queued_events; with nobody reading, twice
    // that many file events overflow it.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    // If the limit cannot be read it stays 0, and the test is skipped as well.
    if (!(limitFile >> limit) || limit <= 0 || limit > 200'000) {
        GTEST_SKIP() << "the event queue limit is " << limit << ", too large to fill in a test";
    }

    Tree tree;
    // Events are left in the kernel's queue until a call asks for them. A reader at work during
    // the loop could empty the queue and prevent the overflow.
    InotifyFileEvents events({.reading = InotifyFileEvents::Reading::onDemand});
    const auto position = events.position(tree.root);
    ASSERT_TRUE(position.has_value());

    // Each new file is two events: created and closed after writing.
    for (long i = 0; i < limit / 2 + 100; ++i) {
        // With a limit of 16384, for example, the loop makes 8292 files and so 16584 events, 200
        // more than fit. Each name is new, so the kernel cannot merge an event with an identical
        // one before it.
        const std::string file = tree / ("a/" + std::to_string(i));
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Its creation is lost in the overflow: only watching everything afresh
    // finds it.
    fs::create_directory(tree / "b/late");

    EXPECT_EQ(events.changesSince(tree.root, *position),
              (std::vector<FolderChange>{{tree.root, true}}));
    // The loss concerns the whole root, but the answer is cut down to the folder asked about.
    EXPECT_EQ(events.changesSince(tree / "b", *position),
              (std::vector<FolderChange>{{tree / "b", true}}));

    const auto later = events.position(tree.root);
    ASSERT_TRUE(later.has_value());
    append(tree / "b/late/file", "x");
    EXPECT_EQ(events.changesSince(tree.root, *later),
              (std::vector<FolderChange>{{tree / "b/late", false}}));
}

TEST(InotifyFileEventsTest, noAnswerWithoutAnUnbrokenHistory)
{
    Tree tree;
    fs::create_directories(tree / "a/second");
    InotifyFileEvents events;
    InotifyFileEvents otherRun;
    const auto position = events.position(tree / "a/inner");
    ASSERT_TRUE(position.has_value());
    const auto otherPosition = otherRun.position(tree / "a/inner");
    ASSERT_TRUE(otherPosition.has_value());
    // An event ID has meaning only within its own journal, so two runs over the same folder must
    // be distinguishable.
    EXPECT_NE(otherPosition->journal, position->journal);

    // Followed only from now on: what changed in between is unknown.
    ASSERT_TRUE(events.position(tree / "a/second").has_value());

    struct Case {
        std::string_view name;
        std::string folder;
        FileEventPosition since;
    };
    // Each case spoils one thing and leaves the rest valid. The second keeps the right journal but
    // adds 1000 to the ID, past anything this run has recorded.
    const Case cases[] = {
        {"a position of another run", tree / "a/inner", *otherPosition},
        {"a position ahead of the journal",
         tree / "a/inner",
         {position->eventID + 1000, position->journal}},
        {"a folder never followed", tree / "b", *position},
        {"a folder followed only after the position", tree / "a/second", *position},
        {"a relative path", "a/inner", *position},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list would be wrong here, as it would claim that nothing changed.
        EXPECT_EQ(events.changesSince(c.folder, c.since), std::nullopt);
    }
}

TEST(InotifyFileEventsTest, aRootThatMovesOrGoesGivesNoAnswerUntilFollowedAgain)
{
    // An empty askedAfterwards ends the case after the first check, without following the path
    // again.
    struct Case {
        std::string_view name;
        std::string followed; // relative to the tree's root
        std::function<void(const Tree&)> change;
        std::string askedAfterwards;
    };
    const Case cases[] = {
        {"removed", "a/inner", [](const Tree& t) { fs::remove(t / "a/inner"); }, ""},
        {"renamed", "a/inner", [](const Tree& t) { fs::rename(t / "a/inner", t / "a/renamed"); },
         "a/inner"},
        // No watch of ours hears of it: the root's path names nothing now.
        {"a folder above renamed", "a/inner", [](const Tree& t) { fs::rename(t / "a", t / "z"); },
         "a/inner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        InotifyFileEvents events;
        const std::string followed = tree / c.followed;
        const auto position = events.position(followed);
        ASSERT_TRUE(position.has_value());

        c.change(tree);
        EXPECT_EQ(events.changesSince(followed, *position), std::nullopt);

        if (!c.askedAfterwards.empty()) {
            // Something at the same path again: followed from a new start.
            fs::create_directories(tree / c.askedAfterwards);
            const auto fresh = events.position(tree / c.askedAfterwards);
            ASSERT_TRUE(fresh.has_value());
            // IDs go on rising across the new start. If they began again, an old position could
            // pass for one in the new history.
            EXPECT_GT(fresh->eventID, position->eventID);
            // The old position stays unanswerable although the path is followed again, because the
            // gap between the two followings is unknown.
            EXPECT_EQ(events.changesSince(followed, *position), std::nullopt);
            append(tree / (c.askedAfterwards + "/file"), "x");
            EXPECT_EQ(events.changesSince(followed, *fresh),
                      (std::vector<FolderChange>{{followed, false}}));
        }
    }
}

TEST(InotifyFileEventsTest, noPositionForWhatCannotBeFollowed)
{
    Tree tree;
    InotifyFileEvents events;
    std::stop_source stopped;
    stopped.request_stop();

    EXPECT_EQ(events.position(tree / "a/f"), std::nullopt);
    EXPECT_EQ(events.position(tree / "missing"), std::nullopt);
    EXPECT_EQ(events.position("relative/path"), std::nullopt);
    // The same root is followed successfully just below, so only the stop request can be the cause
    // here.
    EXPECT_EQ(events.position(tree.root, stopped.get_token()), std::nullopt);
    // A stopped attempt leaves nothing behind that would answer.
    const auto position = events.position(tree.root);
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(events.changesSince(tree.root, *position), std::vector<FolderChange>{});
}

// Hands the folder at `path` and every folder below it to `following`, as
// the caller's measuring walk does.
void watchTree(FileEvents::Following& following, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    // The watch is set before the children are listed, so a folder made after the listing still
    // raises an event. The descriptor remains the caller's to close.
    following.watch(fd, path);
    ::close(fd);
    for (const auto& entry : fs::directory_iterator(path)) {
        // is_directory() looks through symbolic links, so links have to be excluded separately or
        // the walk could leave the tree.
        if (entry.is_directory() && !entry.is_symlink()) {
            watchTree(following, entry.path().string());
        }
    }
}

TEST(InotifyFileEventsTest, aFollowedRootWatchesItsPartsOnlyThroughTheCallersWalk)
{
    // Followed with "a" as the caller's part: the journal itself walks only
    // the rest, so a part the caller never handed in stays unwatched.
    {
        Tree tree;
        InotifyFileEvents events;
        auto following = events.follow(tree.root, {tree / "a"});
        ASSERT_TRUE(following->position().has_value());
        const auto position = following->finish(true);
        // The position is fixed when the following begins, and finish() confirms that one rather
        // than taking a newer one.
        ASSERT_EQ(position, following->position());
        append(tree / "a/inner/new", "x");
        append(tree / "b/new", "x");
        EXPECT_EQ(events.changesSince(tree.root, *position),
                  (std::vector<FolderChange>{{tree / "b", false}}));
    }
    // Handed in by the caller's walk, the part is followed like the rest,
    // and a change made while the caller walks comes after the position.
    {
        Tree tree;
        InotifyFileEvents events;
        auto following = events.follow(tree.root, {tree / "a"});
        watchTree(*following, tree / "a");
        append(tree / "a/inner/during", "x");
        const auto position = following->finish(true);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(events.changesSince(tree.root, *position),
                  (std::vector<FolderChange>{{tree / "a/inner", false}}));
        append(tree / "a/f", "x");
        append(tree / "a-b/new", "x");
        // Asking does not use up the history: a/inner is listed again from the same position,
        // beside the newer changes. "a-b" sorts before "a/inner" because '-' is 0x2D and '/' is
        // 0x2F.
        EXPECT_EQ(events.changesSince(tree.root, *position),
                  (std::vector<FolderChange>{
                      {tree / "a", false}, {tree / "a-b", false}, {tree / "a/inner", false}}));
        // Followed now: the next follow() takes a position without walking.
        auto again = events.follow(tree.root, {tree / "a"});
        const auto later = again->finish(true);
        ASSERT_TRUE(later.has_value());
        EXPECT_GT(later->eventID, position->eventID);
        EXPECT_EQ(events.changesSince(tree.root, *later), std::vector<FolderChange>{});
    }
}

TEST(InotifyFileEventsTest, anUnfinishedFollowingGivesNoAnswer)
{
    const std::function<void(FileEvents::Following&, const Tree&)> endings[] = {
        [](FileEvents::Following& f, const Tree&) { EXPECT_EQ(f.finish(false), std::nullopt); },
        [](FileEvents::Following& f, const Tree& t) {
            fs::rename(t.root, t.root + "-moved"); // the root went away meanwhile
            EXPECT_EQ(f.finish(true), std::nullopt);
        },
    };
    for (const auto& end : endings) {
        Tree tree;
        InotifyFileEvents events;
        auto following = events.follow(tree.root, {tree / "a"});
        // A position can be read before finish(), but changesSince answers for it only after a
        // successful finish(true).
        const auto position = following->position();
        ASSERT_TRUE(position.has_value());
        // The walk is complete, so the missing answer below comes from the ending alone.
        watchTree(*following, tree / "a");
        end(*following, tree);
        EXPECT_EQ(events.changesSince(tree.root, *position), std::nullopt);
    }
    // Dropped without finishing: no answer either, and a new follow walks anew.
    Tree tree;
    InotifyFileEvents events;
    std::optional<FileEventPosition> position;
    {
        auto following = events.follow(tree.root, {tree / "a"});
        position = following->position();
    }
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(events.changesSince(tree.root, *position), std::nullopt);
    std::stop_source stopped;
    stopped.request_stop();
    // A stopped follow() still returns an object to call, but one without a position.
    EXPECT_EQ(events.follow(tree.root, {}, stopped.get_token())->position(), std::nullopt);
    // With no parts left to the caller, follow() walks the whole tree itself. That is why the
    // change in a/inner is seen without watchTree, and neither the dropped nor the stopped attempt
    // stands in the way.
    auto whole = events.follow(tree.root, {});
    const auto complete = whole->finish(true);
    ASSERT_TRUE(complete.has_value());
    append(tree / "a/inner/new", "x");
    EXPECT_EQ(events.changesSince(tree.root, *complete),
              (std::vector<FolderChange>{{tree / "a/inner", false}}));
}

} // namespace
} // namespace korvane::platform::inotify_file_events_test
