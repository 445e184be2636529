/*
 * Exercises how TimelineEngine::folderAttribution divides the change between two snapshots among
 * folders and recipes. A test builds an engine from rules, makes a Step of two snapshots a day
 * apart and passes both with the recipes' byte deltas. It then compares the returned lists of
 * named, pinned and library folders and the explained totals. Pinned folders, unreadable paths,
 * ids and labels are set after construction, so they must be in place before the call. The last
 * test checks the arithmetic helper netChange alone, without an engine.
 */
#include "testing/HistoryBuilders.h"
#include "timeline/FolderEvents.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::folder_attribution_test {
namespace {

using namespace korvane::testing;
using Deltas = std::map<std::string, std::int64_t>;
using Attribution = TimelineEngine::FolderAttribution;

// A before and after pair, one day apart, with sizes in bytes keyed by path relative to the home
// folder, so a rule on ~/Movies matches the key Movies. Tests that need unreadable, partial, ids
// or labels keep the Step non-const and set them on one side afterwards.
struct Step {
    StorageSnapshot older = snapshot(start);
    StorageSnapshot newer = snapshot(start + day);

    Step(std::map<std::string, std::int64_t> before, std::map<std::string, std::int64_t> after)
    {
        // The member initialisers have already run here and given both snapshots their dates, so
        // the body only has to attach the sizes.
        older.folders = folders(std::move(before));
        newer.folders = folders(std::move(after));
    }
};

// Reduces changes to path and bytes but keeps their order, so comparing the result also checks how
// the engine sorted them. The pinned flag and the labels are dropped here, and tests that care
// about them look at the changes directly.
std::vector<std::pair<std::string, std::int64_t>>
pathsAndBytes(const std::vector<FolderChange>& changes)
{
    std::vector<std::pair<std::string, std::int64_t>> list;
    for (const FolderChange& change : changes) {
        list.emplace_back(change.path, change.bytes);
    }
    return list;
}

using Changes = std::vector<std::pair<std::string, std::int64_t>>;

TEST(FolderAttributionTest, needsFolderSizesOnBothSides)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    Step step({{"Movies", 1}}, {{"Movies", 5 * GB}});
    // Removes the sizes altogether, which differs from a folder missing inside a set of sizes.
    // Were absent sizes read as zeros, Movies would seem to have grown by its full 5 GB.
    step.older.folders.reset();
    EXPECT_FALSE(engine.folderAttribution(step.older, step.newer, {}, true));
    // Swapping the arguments puts the snapshot without sizes on the newer side, so one Step covers
    // both halves of the rule.
    EXPECT_FALSE(engine.folderAttribution(step.newer, step.older, {}, true));
}

TEST(FolderAttributionTest, namesTopFoldersThatChangedAtLeastTheThreshold)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    // A grows by exactly 100 MB and is named, while B stops one byte short and is not. C shrinks
    // by 100 MB, so the threshold applies to the magnitude. E goes from 0 to missing, which is no
    // change, and F goes from missing to 300 MB.
    const Step step({{"A", 1 * GB}, {"B", 1 * GB}, {"C", 1 * GB}, {"D", 1 * GB}, {"E", 0}},
                    {{"A", 1 * GB + 100 * MB},
                     {"B", 1 * GB + 100 * MB - 1},
                     {"C", 900 * MB},
                     {"D", 5 * GB},
                     {"F", 300 * MB}});
    const auto attribution = engine.folderAttribution(step.older, step.newer, {}, false);
    ASSERT_TRUE(attribution);
    // Larger magnitudes come first whatever their sign. A and C tie at 100 MB and follow path
    // order.
    EXPECT_EQ(pathsAndBytes(attribution->named),
              (Changes{{"D", 4 * GB}, {"F", 300 * MB}, {"A", 100 * MB}, {"C", -100 * MB}}))
        << "in folder change order; a folder missing on one side counts as 0 there";
    // The total also takes in changes too small to be named: B's 100 MB less one byte is part of
    // it. The sum is 4.4 GB less one byte, with C's loss counted as negative.
    EXPECT_EQ(attribution->explained, 4 * GB + 300 * MB + 100 * MB + 100 * MB - 1 - 100 * MB);
    EXPECT_TRUE(attribution->pinned.empty());
    EXPECT_TRUE(attribution->library.empty());
}

TEST(FolderAttributionTest, recipesTakeTheirShareInTheirOwnDirection)
{
    // The three rules cover the ways a recipe can meet a top folder: a place inside one folder,
    // places in two folders, and an agedChildren probe, which measures just part of what Downloads
    // holds.
    const TimelineEngine engine(std::vector<ClassificationRule>{
        rule("movies", StorageCategory::mediaDownloads, {"~/Movies/Cache"}),
        rule("both", StorageCategory::packageCaches, {"~/Music/x", "~/Pictures/y"}),
        rule("aged", StorageCategory::userFiles, {"~/Downloads"}, ProbeKind::agedChildren),
    });
    struct Case {
        const char* name;
        Deltas ruleDeltas;
        Changes named;
        // Stays 0 unless a recipe that measures part of a folder changed. Such a delta is reported
        // here instead of being taken off the folder.
        std::int64_t viewRuleDelta = 0;
    };
    // Movies +10 GB, Music +6 GB, Pictures +2 GB, Downloads +1 GB.
    const Step step(
        {{"Movies", 10 * GB}, {"Music", 10 * GB}, {"Pictures", 10 * GB}, {"Downloads", 0}},
        {{"Movies", 20 * GB}, {"Music", 16 * GB}, {"Pictures", 12 * GB}, {"Downloads", 1 * GB}});
    // A share is subtracted only when recipe and folder move the same way: Movies at +10 GB keeps
    // 6 GB after a recipe's +4 GB, but all 10 GB against a recipe's -1 GB. A larger recipe is not
    // capped here, so 10 less 12 leaves -2 GB. The recipe over two folders splits its 4 GB in
    // proportion to their growth of 6 and 2 GB: 3 GB to Music and 1 GB to Pictures.
    const Case cases[] = {
        {"no recipe change",
         {},
         {{"Movies", 10 * GB}, {"Music", 6 * GB}, {"Pictures", 2 * GB}, {"Downloads", 1 * GB}}},
        {"a smaller growth",
         {{"movies", 4 * GB}},
         {{"Movies", 6 * GB}, {"Music", 6 * GB}, {"Pictures", 2 * GB}, {"Downloads", 1 * GB}}},
        {"a larger growth",
         {{"movies", 12 * GB}},
         {{"Music", 6 * GB}, {"Movies", -2 * GB}, {"Pictures", 2 * GB}, {"Downloads", 1 * GB}}},
        {"the other direction",
         {{"movies", -1 * GB}},
         {{"Movies", 10 * GB}, {"Music", 6 * GB}, {"Pictures", 2 * GB}, {"Downloads", 1 * GB}}},
        {"a recipe over two folders",
         {{"both", 4 * GB}},
         {{"Movies", 10 * GB}, {"Music", 3 * GB}, {"Downloads", 1 * GB}, {"Pictures", 1 * GB}}},
        {"a recipe of part of a folder",
         {{"aged", 1 * GB}},
         {{"Movies", 10 * GB}, {"Music", 6 * GB}, {"Pictures", 2 * GB}, {"Downloads", 1 * GB}},
         1 * GB},
    };
    for (const Case& c : cases) {
        // Adds the case name to failure messages, since the cases share the same assertions.
        SCOPED_TRACE(c.name);
        const auto attribution =
            engine.folderAttribution(step.older, step.newer, c.ruleDeltas, false);
        ASSERT_TRUE(attribution);
        EXPECT_EQ(pathsAndBytes(attribution->named), c.named);
        EXPECT_EQ(attribution->viewRuleDelta, c.viewRuleDelta);
        // Adding up the expected names gives the full total only because every remainder in this
        // table reaches 100 MB. A new case that leaves a folder below the threshold would need its
        // own expected total.
        std::int64_t explained = 0;
        for (const auto& [path, bytes] : c.named) {
            explained += bytes;
        }
        EXPECT_EQ(attribution->explained, explained);
    }
}

TEST(FolderAttributionTest, aFolderShrinkingAgainstTheRecipeGivesItNoShare)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{
        rule("both", StorageCategory::packageCaches, {"~/Music/x", "~/Pictures/y"}),
    });
    // Music +6 GB, Pictures -2 GB, the recipe +4 GB: all of it is Music's.
    const Step step({{"Music", 10 * GB}, {"Pictures", 10 * GB}},
                    {{"Music", 16 * GB}, {"Pictures", 8 * GB}});
    // The split counts only folders that moved the recipe's way, so Music's weight is 6 of 6 and
    // it takes the whole 4 GB, leaving 2 GB. Dividing by the net 4 GB instead would give Music 6
    // GB and Pictures -2 GB, and both changes would vanish.
    const auto attribution =
        engine.folderAttribution(step.older, step.newer, {{"both", 4 * GB}}, false);
    ASSERT_TRUE(attribution);
    EXPECT_EQ(pathsAndBytes(attribution->named),
              (Changes{{"Music", 2 * GB}, {"Pictures", -2 * GB}}));
}

TEST(FolderAttributionTest, oneChildHoldingMostOfTheChangeIsNamedInstead)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    struct Case {
        const char* name;
        std::map<std::string, std::int64_t> after; // each before at 0
        // A single pair, because the child takes the folder's place in the list; the two are not
        // named together.
        std::pair<std::string, std::int64_t> named;
    };
    // To stand for its folder, a child needs at least six tenths of the folder's change and may
    // exceed it by at most 100 MB. Of 10 GB, 6 GB is enough and 5.9 GB is not; beside a folder
    // that grew 1 GB, 1,100 MB still passes and one byte more does not. If several qualify, the
    // largest wins, then the first by path.
    const Case cases[] = {
        {"nine tenths",
         {{"Movies", 10 * GB}, {"Movies/Render", 9 * GB}},
         {"Movies/Render", 9 * GB}},
        {"below six tenths",
         {{"Movies", 10 * GB}, {"Movies/Render", 5'900 * MB}},
         {"Movies", 10 * GB}},
        {"exactly six tenths",
         {{"Movies", 10 * GB}, {"Movies/Render", 6 * GB}},
         {"Movies/Render", 6 * GB}},
        {"the larger of two",
         {{"Movies", 10 * GB}, {"Movies/A", 6 * GB}, {"Movies/B", 7 * GB}},
         {"Movies/B", 7 * GB}},
        {"equal children, the first by path",
         {{"Movies", 10 * GB}, {"Movies/B", 7 * GB}, {"Movies/A", 7 * GB}},
         {"Movies/A", 7 * GB}},
        {"at most 100 MB more than the folder",
         {{"Movies", 1 * GB}, {"Movies/A", 1'100 * MB}},
         {"Movies/A", 1'100 * MB}},
        {"more than 100 MB more",
         {{"Movies", 1 * GB}, {"Movies/A", 1'100 * MB + 1}},
         {"Movies", 1 * GB}},
        {"a grandchild is not a child",
         {{"Movies", 10 * GB}, {"Movies/A/B", 9 * GB}},
         {"Movies", 10 * GB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::int64_t> before;
        for (const auto& [path, bytes] : c.after) {
            // With every path starting at 0, the sizes in the after map are also the changes, so
            // the limits can be read straight from the table.
            before[path] = 0;
        }
        const Step step(before, c.after);
        const auto attribution = engine.folderAttribution(step.older, step.newer, {}, false);
        ASSERT_TRUE(attribution);
        EXPECT_EQ(pathsAndBytes(attribution->named), (Changes{c.named}));
    }
    // A child that shrank while the folder grew never stands for it.
    const Step opposite({{"Movies", 20 * GB}, {"Movies/A", 10 * GB}},
                        {{"Movies", 10 * GB}, {"Movies/A", 18 * GB}});
    // Movies lost 10 GB while A gained 8 GB. By size alone A would pass the six tenths limit, so
    // it is the sign that keeps the folder itself in the list.
    EXPECT_EQ(
        pathsAndBytes(engine.folderAttribution(opposite.older, opposite.newer, {}, false)->named),
        (Changes{{"Movies", -10 * GB}}));
}

TEST(FolderAttributionTest, uncertainFoldersAreLeftOutOnBothSides)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    // Movies/Locked could not be read in the newer scan: its sizes come out of
    // Movies on both sides, and it is not a candidate child. Photos is only
    // partly measured and is not a top folder.
    Step step({{"Movies", 10 * GB}, {"Movies/Locked", 8 * GB}, {"Photos", 1 * GB}},
              {{"Movies", 4 * GB}, {"Movies/Locked", 0}, {"Photos", 50 * GB}});
    // With Locked taken out, Movies goes from 10 - 8 = 2 GB to 4 - 0 = 4 GB, a growth of 2 GB.
    // Without that, the unread folder would make Movies look 6 GB smaller.
    step.newer.folders->unreadable = {"Movies/Locked"};
    // The mark is on the older side this time, and one side is enough to leave the folder out of
    // the comparison.
    step.older.folders->partial = std::vector<std::string>{"Photos"};
    const auto attribution = engine.folderAttribution(step.older, step.newer, {}, false);
    ASSERT_TRUE(attribution);
    EXPECT_EQ(pathsAndBytes(attribution->named), (Changes{{"Movies", 2 * GB}}));
    // Photos' apparent 49 GB is missing from the total as well as from the names, so an uncertain
    // size explains nothing.
    EXPECT_EQ(attribution->explained, 2 * GB);
}

TEST(FolderAttributionTest, pinnedFoldersAreListedAndOptionallySubtracted)
{
    // Not const, because the pinned folders are assigned after the engine is built.
    TimelineEngine engine(std::vector<ClassificationRule>{
        rule("cache", StorageCategory::applicationCaches, {"~/Movies/Project/Cache"}),
    });
    // The pins cover a folder with another pin inside it, one that exists only in the newer sizes,
    // one below an unreadable folder, and one that did not change. Only the first two paths should
    // be listed.
    engine.pinnedFolders = {"Movies/Project", "Movies/Project/Renders", "Documents/Missing",
                            "Music/Locked/Inner", "Pictures"};
    Step step({{"Movies", 10 * GB},
               {"Movies/Project", 2 * GB},
               {"Movies/Project/Renders", 1 * GB},
               {"Music", 1 * GB},
               {"Music/Locked", 1 * GB},
               {"Music/Locked/Inner", 0},
               {"Pictures", 5 * GB},
               {"Pictures/Other", 1 * GB}},
              {{"Movies", 20 * GB},
               {"Movies/Project", 6 * GB},
               {"Movies/Project/Renders", 2 * GB},
               {"Documents/Missing", 3 * GB},
               {"Music", 1 * GB},
               {"Music/Locked", 1 * GB},
               {"Music/Locked/Inner", 9 * GB},
               {"Pictures", 5 * GB},
               {"Pictures/Other", 1 * GB}});
    // Marking the parent is enough to make Inner uncertain, so its jump from 0 to 9 GB must not
    // appear.
    step.older.folders->unreadable = {"Music/Locked"};

    // Movies grew 10 GB, 4 GB of it in the pinned project, whose cache recipe
    // grew 1 GB; the pinned renders folder inside the project grew 1 GB.
    const Deltas ruleDeltas{{"cache", 1 * GB}};
    // Both calls get the same input and differ only in the last argument, which decides whether
    // pinned growth is also taken off the named folders.
    const auto kept = engine.folderAttribution(step.older, step.newer, ruleDeltas, false);
    const auto subtracted = engine.folderAttribution(step.older, step.newer, ruleDeltas, true);
    ASSERT_TRUE(kept && subtracted);
    // Project grew 4 GB, less the 1 GB of the pinned Renders inside it, so no byte is listed under
    // two pins. The cache recipe's 1 GB is not taken off here; it matters only to the named list.
    const Changes pinned{{"Movies/Project", 3 * GB}, {"Movies/Project/Renders", 1 * GB}};
    EXPECT_EQ(pathsAndBytes(kept->pinned), pinned)
        << "net of the pinned folder inside; the missing, "
           "uncertain and unchanged ones are left out";
    EXPECT_EQ(pathsAndBytes(subtracted->pinned), pinned);
    for (const FolderChange& change : kept->pinned) {
        EXPECT_TRUE(change.isPinned);
    }
    EXPECT_EQ(pathsAndBytes(kept->named), (Changes{{"Movies", 9 * GB}}))
        << "less the recipe's share";
    // Subtracted too: the project's 4 GB less the 1 GB its recipe explains.
    EXPECT_EQ(pathsAndBytes(subtracted->named), (Changes{{"Movies", 6 * GB}}));
    // Moving bytes from the named list to the pinned list leaves them explained by folders, so the
    // total must not depend on the flag.
    EXPECT_EQ(subtracted->explained, kept->explained) << "subtraction only changes what is named";
}

TEST(FolderAttributionTest, aPinnedFolderARecipeCoversIsTheRecipes)
{
    TimelineEngine engine(std::vector<ClassificationRule>{
        rule("project", StorageCategory::userFiles, {"~/Movies/Project"}),
    });
    engine.pinnedFolders = {"Movies/Project"};
    // Movies grows 20 GB and the pinned project 3 GB of that, so the expected figure shows which
    // of the two deductions was made.
    const Step step({{"Movies", 0}, {"Movies/Project", 0}},
                    {{"Movies", 20 * GB}, {"Movies/Project", 3 * GB}});
    struct Case {
        const char* name;
        // A recipe present with a delta of 0 is a case of its own: it is known to the step but has
        // nothing to take from the folder.
        Deltas ruleDeltas;
        std::int64_t named;
    };
    const Case cases[] = {
        // The recipe takes its 1 GB share of Movies; the pinned folder it
        // covers takes nothing more.
        {"the recipe changed", {{"project", 1 * GB}}, 19 * GB},
        // A recipe that did not change neither takes a share nor hides the
        // pinned folder, whose 3 GB come off.
        {"the recipe did not change", {{"project", 0}}, 17 * GB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto attribution =
            engine.folderAttribution(step.older, step.newer, c.ruleDeltas, true);
        ASSERT_TRUE(attribution);
        // In the first case 20 - 1 leaves 19 GB, so the pinned folder's other 2 GB stay in Movies.
        // In the second only the pin counts, and 20 - 3 leaves 17 GB.
        EXPECT_EQ(pathsAndBytes(attribution->named), (Changes{{"Movies", c.named}}));
    }
}

TEST(FolderAttributionTest, libraryFoldersNetOfRecipes)
{
    // The slack rule covers a place inside one app's folder, while the chat rule's wildcard
    // matches several sibling folders, among which its delta has to be shared.
    TimelineEngine engine(std::vector<ClassificationRule>{
        rule("slack", StorageCategory::applicationCaches,
             {"~/Library/Application Support/Slack/Cache"}),
        rule("chat", StorageCategory::applicationCaches, {"~/Library/Application Support/Chat*"}),
    });
    engine.pinnedFolders = {"Library/Application Support/Pinned"};
    Step step({{"Library/Application Support", 100 * GB},
               {"Library/Application Support/Slack", 10 * GB},
               {"Library/Application Support/ChatA", 1 * GB},
               {"Library/Application Support/ChatB", 1 * GB},
               {"Library/Application Support/Pinned", 1 * GB},
               {"Library/Application Support/Old", 2 * GB},
               {"Library/Containers", 5 * GB},
               {"Library/Containers/app", 1 * GB}},
              {{"Library/Application Support", 111 * GB},
               {"Library/Application Support/Slack", 13 * GB},
               {"Library/Application Support/ChatA", 5 * GB},
               {"Library/Application Support/ChatB", 1 * GB},
               {"Library/Application Support/Pinned", 3 * GB},
               {"Library/Application Support/New", 2'200 * MB},
               {"Library/Containers", 5 * GB},
               {"Library/Containers/app", 1 * GB}});
    // The shared id 7 ties Old to New, so the engine compares 2 GB with 2,200 MB and reports 200
    // MB under the new path. Without the match, Old would seem to lose 2 GB and New to gain 2,200
    // MB.
    step.older.folders->ids =
        std::map<std::string, std::uint64_t>{{"Library/Application Support/Old", 7}};
    step.newer.folders->ids =
        std::map<std::string, std::uint64_t>{{"Library/Application Support/New", 7}};
    step.newer.folders->labels =
        std::map<std::string, std::string>{{"Library/Application Support/New", "New App"}};

    // Slack grew 3 GB while its cache recipe grew 5 GB: nothing is left. The
    // chat recipe's 2 GB go to ChatA, the only one of its folders that grew.
    // Old moved to New and grew 200 MB.
    const Deltas ruleDeltas{{"slack", 5 * GB}, {"chat", 2 * GB}};
    const auto attribution = engine.folderAttribution(step.older, step.newer, ruleDeltas, true);
    ASSERT_TRUE(attribution);
    // This map also keeps folders with no change left and the pinned folder; only the library list
    // below is filtered. Slack's 3 GB against the recipe's 5 GB ends at 0 and not at -2 GB, unlike
    // a top folder of the home.
    EXPECT_EQ(attribution->libraryChanges, (Deltas{{"Library/Application Support/ChatA", 2 * GB},
                                                   {"Library/Application Support/ChatB", 0},
                                                   {"Library/Application Support/New", 200 * MB},
                                                   {"Library/Application Support/Pinned", 2 * GB},
                                                   {"Library/Application Support/Slack", 0},
                                                   {"Library/Containers/app", 0}}));
    EXPECT_EQ(pathsAndBytes(attribution->library),
              (Changes{{"Library/Application Support/ChatA", 2 * GB},
                       {"Library/Application Support/New", 200 * MB}}))
        << "the pinned folder is subtracted";
    const FolderChange& moved = attribution->library[1];
    EXPECT_EQ(moved.labels,
              (std::map<std::string, std::string>{{"Library/Application Support/New", "New App"}}));
    // The root grew 11 GB, of which the recipes explain 3 GB (Slack) and 2 GB (ChatA).
    EXPECT_EQ(attribution->libraryExplained, 6 * GB);
    // The library total starts from the root's own 11 GB, not from the sum of its children, and 11
    // - 3 - 2 leaves 6 GB. The pinned 2 GB stay in it. With no other top folder in this step, both
    // totals agree.
    EXPECT_EQ(attribution->explained, 6 * GB);
    // Being subtracted from the library list does not remove the folder from the pinned list.
    EXPECT_EQ(pathsAndBytes(attribution->pinned),
              (Changes{{"Library/Application Support/Pinned", 2 * GB}}));
}

// ~/.cache and ~/.config are folders of the home and application data roots
// at once: a change in one is the app's, named once (folder by folder, as a
// root) and counted once in what the folders explain, so What Changed lists
// "~/.cache › spotify grew 112 MB" once, with the app data caption. A top
// folder that is no root (~/.thunderbird) is still the home's.
TEST(FolderAttributionTest, aLinuxRootInTheHomeIsAttributedOnceAsARoot)
{
    const TimelineEngine engine(std::vector<ClassificationRule>{});
    // The roots grow 112 MB and 300 MB, each entirely through one child, and .thunderbird grows
    // 400 MB. All three pass the 100 MB threshold, so a root missing from the named list is left
    // out for being a root.
    const Step step({{".cache", 2 * GB},
                     {".cache/spotify", 1 * GB},
                     {".config", 1 * GB},
                     {".config/Code", 500 * MB},
                     {".thunderbird", 1 * GB}},
                    {{".cache", 2'112 * MB},
                     {".cache/spotify", 1'112 * MB},
                     {".config", 1'300 * MB},
                     {".config/Code", 800 * MB},
                     {".thunderbird", 1'400 * MB}});
    const auto attribution = engine.folderAttribution(step.older, step.newer, {}, false);
    ASSERT_TRUE(attribution);
    EXPECT_EQ(pathsAndBytes(attribution->named), (Changes{{".thunderbird", 400 * MB}}));
    EXPECT_EQ(pathsAndBytes(attribution->library),
              (Changes{{".config/Code", 300 * MB}, {".cache/spotify", 112 * MB}}));
    // 400 + 300 + 112 MB, with each root counted once. Counting the roots as home folders too
    // would give 1,224 MB.
    EXPECT_EQ(attribution->explained, 812 * MB);
    EXPECT_EQ(attribution->libraryExplained, 412 * MB);

    const StorageSnapshot& newer = step.newer;
    std::vector<std::string> lines;
    // Title and caption are joined so that one comparison checks the wording, the order and which
    // group each event was put in.
    for (const StorageEvent& event : engine.folderEvents(*attribution, newer))
        lines.push_back(event.title + ": " + event.detail.value_or(""));
    // Three changes still give three separate lines, because home and library changes are grouped
    // apart and neither group has more than two. The home group comes first, although the order
    // within a group is by size.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  ".thunderbird grew 400 MB: Measured in your own folders. Korvane doesn't remove "
                  "anything here.",
                  "~/.config \u203A Code grew 300 MB: Data an app keeps in your home folder. "
                  "Korvane only measures it here.",
                  "~/.cache \u203A spotify grew 112 MB: Data an app keeps in your home folder. "
                  "Korvane only measures it here."}));
}

TEST(FolderAttributionTest, aRootTheSurveyRecipeMeasuresIsLeftToIt)
{
    // The patterns end in a wildcard directly below the root, so this recipe measures every child
    // of Library/Containers, not a place within one app.
    const TimelineEngine engine(std::vector<ClassificationRule>{
        rule("apps.containers", StorageCategory::applicationData,
             {"~/Library/Containers/*", "~/Library/Group Containers/*"}),
    });
    const Step step({{"Library/Containers", 5 * GB},
                     {"Library/Containers/app", 1 * GB},
                     {"Library/Application Support", 5 * GB},
                     {"Library/Application Support/x", 1 * GB}},
                    {{"Library/Containers", 9 * GB},
                     {"Library/Containers/app", 5 * GB},
                     {"Library/Application Support", 6 * GB},
                     {"Library/Application Support/x", 2 * GB}});
    // The recipe's entry being present is what counts, even at 0: Containers drops out of both the
    // changes and the total, and only Application Support's 1 GB remains.
    const auto surveyed =
        engine.folderAttribution(step.older, step.newer, {{"apps.containers", 0}}, false);
    ASSERT_TRUE(surveyed);
    EXPECT_EQ(surveyed->libraryChanges, (Deltas{{"Library/Application Support/x", 1 * GB}}));
    EXPECT_EQ(surveyed->libraryExplained, 1 * GB);
    // With no entry for the recipe, nothing else accounts for Containers in this step, so its 4 GB
    // return and the total becomes 4 + 1 = 5 GB.
    const auto notInStep = engine.folderAttribution(step.older, step.newer, {}, false);
    ASSERT_TRUE(notInStep);
    EXPECT_EQ(notInStep->libraryChanges.at("Library/Containers/app"), 4 * GB);
    EXPECT_EQ(notInStep->libraryExplained, 5 * GB);
}

TEST(FolderAttributionTest, netChangeNeverCrossesZeroWithTheSameSign)
{
    struct Case {
        std::int64_t x;
        std::int64_t amount;
        std::int64_t expected;
    };
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // An amount with the same sign as x stops at 0: 2 GB less 5 GB is 0. An opposite sign is
    // subtracted in full, so -5 less 1 is -6, and a zero x has no sign to keep, so 0 less 3 is -3.
    // Results beyond 64 bits stay at the limit: the largest value less -1 remains the largest.
    // Plain subtraction would overflow there, which C++ leaves undefined for signed integers.
    const Case cases[] = {
        {5 * GB, 2 * GB, 3 * GB},
        {2 * GB, 5 * GB, 0},
        {5 * GB, -1 * GB, 6 * GB},
        {0, 0, 0},
        {-5, -2, -3},
        {-2, -5, 0},
        {-5, 1, -6},
        {0, 3, -3},
        {3, 0, 3},
        {largest, -1, largest},
        {lowest, 1, lowest},
        {lowest, lowest, 0},
        {lowest, -1, lowest + 1},
        {largest, largest, 0},
    };
    for (const Case& c : cases) {
        // These cases have no names, so the operands identify the failing one.
        SCOPED_TRACE(::testing::Message() << c.x << " less " << c.amount);
        EXPECT_EQ(netChange(c.x, c.amount), c.expected);
    }
}

} // namespace
} // namespace korvane::folder_attribution_test
