/*
 * Checks the text and events made from folder changes. The first fixture fills a FolderAttribution
 * by hand and passes it to folderEvents, which chooses between one event per folder and a summary,
 * and then reads paths back from event ids with folderPath. The text helpers are also called
 * directly with extreme values. The second fixture builds pairs of snapshots and asks
 * appFolderNote which app folders lie behind a recipe's change.
 */
#include "timeline/FolderEvents.h"

#include "testing/HistoryBuilders.h"
#include "timeline/FolderChangeText.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::folder_events_test {
namespace {

using namespace korvane::testing;
using Attribution = TimelineEngine::FolderAttribution;

// The texts use the Unicode minus sign U+2212, not the ASCII hyphen, so expected strings are
// assembled from this constant.
const std::string minus = "\u2212";
// The caption shows which group an event came from; titles alone can be the same for a home folder
// and a library folder.
const std::string homeDetail =
    "Measured in your own folders. Korvane doesn't remove anything here.";
const std::string libraryDetail =
    "Data an app keeps in your home folder. Korvane only measures it here.";

// Fills FolderChange by position and leaves its last field empty, so a change in the field order
// has to be followed here.
FolderChange change(std::string path, std::int64_t bytes, bool isPinned = false)
{
    return FolderChange{std::move(path), bytes, isPinned, std::nullopt};
}

std::vector<std::string> titles(const std::vector<StorageEvent>& events)
{
    std::vector<std::string> list;
    for (const StorageEvent& event : events) {
        list.push_back(event.title);
    }
    return list;
}

// The engine has no rules, because these tests supply the attribution ready-made and only its
// presentation is under test.
class FolderEventsTest : public ::testing::Test {
protected:
    const TimelineEngine engine{std::vector<ClassificationRule>{}};
    // The fraction is deliberate input for the ids: they contain 1700000000, so the seconds are
    // cut off, not rounded up to the next one.
    const StorageSnapshot newer = snapshot(1'700'000'000.75);
};

TEST_F(FolderEventsTest, oneOrTwoLargeChangesGiveAnEventEach)
{
    Attribution attribution;
    // Two of the changes are large, one in each direction. Music's 400 MB is reported by itself in
    // other circumstances, but gets no event beside them.
    attribution.named = {change("Movies", 5 * GB), change("Documents/Work", -2 * GB),
                         change("Music", 400 * MB)};
    const auto events = engine.folderEvents(attribution, newer);
    ASSERT_EQ(events.size(), 2u);

    // Comparing a whole event also checks that the fields not set here keep their default values.
    StorageEvent expected;
    expected.id = "folder-1700000000-Movies";
    expected.date = newer.date;
    expected.kind = StorageEvent::Kind::folderChange;
    expected.title = "Movies grew 5 GB";
    expected.detail = homeDetail;
    expected.deltaBytes = 5 * GB;
    expected.attribution = AttributionKind::identified;
    expected.confidence = Confidence::high;
    expected.isMeasured = true;
    EXPECT_EQ(events[0], expected);
    EXPECT_EQ(events[1].id, "folder-1700000000-Documents/Work");
    // A nested folder is titled by its last part with the parent in brackets, while the id keeps
    // the full path.
    EXPECT_EQ(events[1].title, "Work (in Documents) shrank 2 GB");
}

TEST_F(FolderEventsTest, manyChangesGiveOneSummary)
{
    struct Case {
        const char* name;
        std::vector<FolderChange> changes;
        std::optional<std::string> title; // none: no event
        std::string detail;
        // The sum covers every change, including those the detail only counts. In the first case
        // 3,000 - 2,000 - 1,500 + 200 MB gives -300 MB.
        std::int64_t sum = 0;
    };
    // Three large changes, or smaller ones that add up, become one event. If the changes largely
    // cancel out, the title names no direction or amount; 600 + 500 MB gives "grew 1.1 GB". The
    // detail spells out three folders at most and counts the rest, so D becomes "and 1 more".
    const Case cases[] = {
        {"three large changes that cancel out",
         {change("A", 3 * GB), change("B", -2 * GB), change("C", -1'500 * MB),
          change("D", 200 * MB)},
         "Several of your folders changed",
         "A +3 GB \u00b7 B " + minus + "2 GB \u00b7 C " + minus + "1.5 GB \u00b7 and 1 more",
         -300 * MB},
        {"medium changes adding up",
         {change("A", 600 * MB), change("B", 500 * MB)},
         "Your folders grew 1.1 GB",
         "A +600 MB \u00b7 B +500 MB",
         1'100 * MB},
        {"medium changes falling together",
         {change("A", -600 * MB), change("B", -500 * MB), change("C", -100 * MB)},
         "Your folders shrank 1.2 GB",
         "A " + minus + "600 MB \u00b7 B " + minus + "500 MB \u00b7 C " + minus + "100 MB",
         -1'200 * MB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attribution attribution;
        attribution.named = c.changes;
        const auto events = engine.folderEvents(attribution, newer);
        if (!c.title) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, "folders-1700000000");
        EXPECT_EQ(events[0].title, *c.title);
        EXPECT_EQ(events[0].detail, c.detail);
        EXPECT_EQ(events[0].deltaBytes, c.sum);
        // A summary stands for several folders, so no single path may be read from its id.
        EXPECT_EQ(folderPath(events[0]), std::nullopt);
    }
}

// Every folder the attribution names, from 100 MB, is in a line even when no
// change and no sum reaches the large threshold: one or two small changes
// each get their own event, three or more the summary.
TEST_F(FolderEventsTest, everyNamedFolderIsInALine)
{
    struct Case {
        const char* name;
        std::vector<FolderChange> changes;
        std::vector<std::string> titles;
    };
    // Unlike 600 and 500 MB growing together, 600 less 500 MB nets only 100 MB, so the two folders
    // keep separate events. Three small changes net 200 MB and share a summary without a
    // direction.
    const Case cases[] = {
        {"one project added to Documents",
         {change("Documents", 200 * MB)},
         {"Documents grew 200 MB"}},
        {"two small changes",
         {change("A", 600 * MB), change("B", -500 * MB)},
         {"A grew 600 MB", "B shrank 500 MB"}},
        {"three small changes",
         {change("A", 300 * MB), change("B", -200 * MB), change("C", 100 * MB)},
         {"Several of your folders changed"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attribution attribution;
        attribution.named = c.changes;
        // The same changes go into both groups, so each expected title appears twice, home first.
        // It also shows that equal paths in the named and library lists are not merged.
        attribution.library = c.changes;
        const auto events = engine.folderEvents(attribution, newer);
        std::vector<std::string> expected = c.titles;
        // Walks the case's own titles and not the expected list, which grows inside the loop;
        // appending could invalidate its iterators.
        for (const std::string& title : c.titles) {
            if (title == "Several of your folders changed") {
                expected.push_back("App data in your home folder changed");
            } else {
                expected.push_back(title);
            }
        }
        EXPECT_EQ(titles(events), expected);
    }
}

TEST_F(FolderEventsTest, pinnedFoldersComeFirstAndOnlyOnce)
{
    Attribution attribution;
    attribution.pinned = {change("Movies", 4 * GB, true)};
    // Movies is both pinned and named. It should yield one event, with the pinned caption.
    attribution.named = {change("Movies", 4 * GB), change("Music", 2 * GB)};
    attribution.library = {change("Library/Containers/a", 1 * GB),
                           change("Library/Containers/b", 1 * GB),
                           change("Library/Containers/c", 1 * GB)};
    const auto events = engine.folderEvents(attribution, newer);
    EXPECT_EQ(titles(events), (std::vector<std::string>{"Movies grew 4 GB", "Music grew 2 GB",
                                                        "App data in your home folder grew 3 GB"}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].detail, "A folder you keep an eye on");
    EXPECT_EQ(events[1].detail, homeDetail);
    // Library summaries have their own id prefix, so they cannot clash with a home summary of the
    // same second.
    EXPECT_EQ(events[2].id, "library-folders-1700000000");
    // The leading Library part is dropped from the displayed names, leaving the root and the app
    // folder.
    EXPECT_EQ(events[2].detail,
              "Containers \u203a a +1 GB \u00b7 Containers \u203a b +1 GB \u00b7 Containers "
              "\u203a c +1 GB");
    Attribution oneLibraryFolder;
    oneLibraryFolder.library = {change("Library/Containers/a", 2 * GB)};
    EXPECT_EQ(engine.folderEvents(oneLibraryFolder, newer).at(0).detail, libraryDetail);
}

TEST_F(FolderEventsTest, theFolderPathReadsBackFromTheEventId)
{
    Attribution attribution;
    // The hyphens inside the first path check that reading back stops splitting after the
    // timestamp. The second path is empty, and must come back as an empty string, not as no path.
    attribution.pinned = {change("Projects/2024-05 Trip", 2 * GB, true), change("", 2 * GB, true)};
    const auto events = engine.folderEvents(attribution, newer);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(folderPath(events[0]), "Projects/2024-05 Trip");
    EXPECT_EQ(folderPath(events[1]), "");

    StorageEvent beforeEpoch = events[0];
    // Before the epoch the seconds are negative, so the second hyphen is a sign. The path starts
    // after the hyphen that follows the digits.
    beforeEpoch.id = "folder--86400-Movies";
    EXPECT_EQ(folderPath(beforeEpoch), "Movies");
    StorageEvent otherKind = events[0];
    // The id still has a valid folder form, so it is the kind that rules the event out.
    otherKind.kind = StorageEvent::Kind::growth;
    EXPECT_EQ(folderPath(otherKind), std::nullopt);
    StorageEvent noPath = events[0];
    // Without a hyphen after the seconds there is no path at all, which is distinct from the empty
    // path above.
    noPath.id = "folder-1700000000";
    EXPECT_EQ(folderPath(noPath), std::nullopt);
}

TEST_F(FolderEventsTest, changeTexts)
{
    // This value has no positive counterpart in 64 bits, so simply negating it to print its size
    // would overflow.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // Zero counts as growth in titles, whereas the short item further down shows it without a
    // sign.
    EXPECT_EQ(folderChangeTitle("Movies", 0), "Movies grew 0 KB");
    EXPECT_EQ(folderChangeTitle("Movies", -4'200 * MB), "Movies shrank 4.2 GB");
    EXPECT_EQ(folderChangeTitle("Movies", lowest), "Movies shrank 9,223,372 TB");
    EXPECT_EQ(foldersChangeTitle(-1 * GB), "Your folders shrank 1 GB");
    EXPECT_EQ(libraryChangeTitle(0), "App data in your home folder grew 0 KB");
    EXPECT_EQ(nameAndChangeItem("Movies", 0), "Movies 0 KB");
    EXPECT_EQ(nameAndChangeItem("Movies", 4'200 * MB), "Movies +4.2 GB");
    EXPECT_EQ(nameAndChangeItem("Movies", -4'200 * MB), "Movies " + minus + "4.2 GB");
    EXPECT_EQ(nameAndChangeItem("%@", lowest), "%@ " + minus + "9,223,372 TB")
        << "names are never patterns";
}

class AppFolderNoteTest : public ::testing::Test {
protected:
    // One rule covers a place inside Slack, one covers every child of Application Support, and the
    // last lies under a different Library folder.
    const TimelineEngine engine{std::vector<ClassificationRule>{
        rule("slack", StorageCategory::applicationCaches,
             {"~/Library/Application Support/Slack/Cache"}),
        rule("apps.data", StorageCategory::applicationData,
             {"~/Library/Application Support/*"}),
        rule("logs", StorageCategory::logs, {"~/Library/Logs/*"}),
    }};

    // The older and newer snapshots with Application Support holding Slack
    // and Zoom of the given sizes.
    std::pair<StorageSnapshot, StorageSnapshot> step(std::int64_t slackGrowth,
                                                     std::int64_t zoomGrowth) const
    {
        StorageSnapshot older = snapshot(start);
        StorageSnapshot newer = snapshot(start + day);
        // The root stays at 50 GB on both sides, so whatever the note says must come from the
        // children's sizes.
        older.folders = folders({{"Library/Application Support", 50 * GB},
                                 {"Library/Application Support/Slack", 10 * GB},
                                 {"Library/Application Support/Zoom", 10 * GB}});
        newer.folders = folders({{"Library/Application Support", 50 * GB},
                                 {"Library/Application Support/Slack", 10 * GB + slackGrowth},
                                 {"Library/Application Support/Zoom", 10 * GB + zoomGrowth}});
        return {older, newer};
    }
};

TEST_F(AppFolderNoteTest, namesTheFolderBehindMostOfTheChange)
{
    struct Case {
        const char* name;
        std::int64_t slack;
        std::int64_t zoom;
        std::optional<std::string> note;
    };
    // The recipe's change is fixed at 5 GB. Slack's 4 GB is eight tenths of it and earns "Most of
    // it", as does 5.1 GB, just 100 MB beyond. 2.9 GB is 0.58 of it and becomes "Changed most", as
    // does a change in the other direction. With two folders the larger magnitude comes first, and
    // changes under 100 MB give no note.
    const Case cases[] = {
        {"one folder with most of it", 4 * GB, 0,
         "Most of it: Application Support \u203a Slack +4 GB"},
        {"no more than 100 MB beyond the change", 5'100 * MB, 0,
         "Most of it: Application Support \u203a Slack +5.1 GB"},
        {"under six tenths", 2'900 * MB, 0,
         "Changed most: Application Support \u203a Slack +2.9 GB"},
        {"the other direction", -4 * GB, 0,
         "Changed most: Application Support \u203a Slack " + minus + "4 GB"},
        {"two folders", 3 * GB, -3'500 * MB,
         "Changed most: Application Support \u203a Zoom " + minus +
             "3.5 GB \u00b7 Application Support \u203a Slack +3 GB"},
        {"nothing large enough", 99 * MB, -99 * MB, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [older, newer] = step(c.slack, c.zoom);
        EXPECT_EQ(engine.appFolderNote("slack", 5 * GB, older, newer, {}), c.note);
    }
}

TEST_F(AppFolderNoteTest, leavesOutWhatIsAlreadyExplainedAndFollowsMoves)
{
    auto [older, newer] = step(4 * GB, 0);
    EXPECT_EQ(engine.appFolderNote("slack", 5 * GB, older, newer,
                                   {{"Library/Application Support/Slack", 3 * GB}}),
              "Changed most: Application Support \u203a Slack +1 GB")
        << "1 GB of the 4 GB is left";

    // Zoom moved to a new folder and grew 2 GB there.
    older.folders->ids =
        std::map<std::string, std::uint64_t>{{"Library/Application Support/Zoom", 42}};
    // The old path disappears and the new one carries the same id, so the note compares 12 GB with
    // 10 GB. Treated as a new folder, Zoom New would show +12 GB.
    newer.folders->bytes.erase("Library/Application Support/Zoom");
    newer.folders->bytes["Library/Application Support/Zoom New"] = 12 * GB;
    newer.folders->ids =
        std::map<std::string, std::uint64_t>{{"Library/Application Support/Zoom New", 42}};
    // Puts Slack back to its older size, so that Zoom's move is the only change left to report.
    newer.folders->bytes["Library/Application Support/Slack"] = 10 * GB;
    EXPECT_EQ(engine.appFolderNote("apps.data", 2 * GB, older, newer, {}),
              "Most of it: Application Support \u203a Zoom New +2 GB");
}

TEST_F(AppFolderNoteTest, needsLibraryPlacesAndFolderSizes)
{
    auto [older, newer] = step(4 * GB, 0);
    EXPECT_EQ(engine.appFolderNote("logs", 5 * GB, older, newer, {}), std::nullopt)
        << "not an app-data root";
    // An id that no rule carries gives no note, not an error.
    EXPECT_EQ(engine.appFolderNote("unknown", 5 * GB, older, newer, {}), std::nullopt);
    newer.folders->unreadable = {"Library/Application Support"};
    EXPECT_EQ(engine.appFolderNote("slack", 5 * GB, older, newer, {}), std::nullopt)
        << "an uncertain root";
    // This has to come last, because the step above still reaches into the newer sizes.
    newer.folders.reset();
    EXPECT_EQ(engine.appFolderNote("slack", 5 * GB, older, newer, {}), std::nullopt);
}

} // namespace
} // namespace korvane::folder_events_test
