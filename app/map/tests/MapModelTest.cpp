// The map's model without a display: levels and their cache, moving through
// the map, measuring folders on demand (over Demo Mode's world), and the
// actions blocks offer.

#include "map/MapModel.h"

#include "MapTestEnvironment.h"
#include "demo/DemoDrives.h"
#include "model/DrivesModel.h"
#include "model/PinnedFolders.h"
#include "model/StorageToolsModel.h"
#include "model/SystemDataWording.h"
#include "text/ByteFormat.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/SystemDataChanges.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace korvane::app::map_model_test {
namespace {

using namespace maptesting;
using korvane::testing::day;
using korvane::testing::start;
using Kind = MapBlock::Place::Kind;

// Keeps the order of the blocks, so a test that compares the result with a list checks the order
// of the blocks as well as which ones are there.
std::vector<std::string> idsOf(const std::vector<MapBlock>& blocks)
{
    std::vector<std::string> ids;
    for (const auto& block : blocks)
        ids.push_back(block.id);
    return ids;
}

// A linear search by ==, so it works for any range whose elements compare with the value; the
// tests use it for vectors of actions and of pinned paths.
template <class Range, class T> bool contains(const Range& range, const T& value)
{
    return std::ranges::find(range, value) != std::ranges::end(range);
}

// Looks among the level's own blocks, not inside their children. The result refers into the level
// passed in, so with a temporary level the block has to be copied or used up in the same
// statement, as "const MapBlock edits = blockWithID(level(), ...)" does; a reference kept from
// such a call would dangle.
const MapBlock& blockWithID(const MapModel::Level& level, const std::string& id)
{
    const auto found = std::ranges::find_if(level.blocks,
                                            [&](const MapBlock& block) { return block.id == id; });
    EXPECT_NE(found, level.blocks.end()) << id;
    return *found;
}

// Two stored scans of a home: Movies, Documents and Music at the top, the
// rest of the used space hidden (not measured).
class MapModelTest : public ::testing::Test {
protected:
    // The scans go in oldest first, eight days apart. Other tests rely on that order: they change
    // snapshots.back() to alter the newest scan, or push a later one behind it. Music is in the
    // second scan alone, with no size in the first.
    void SetUp() override
    {
        model().setSnapshots(
            {homeSnapshot(start - 8 * day, {{"Movies", 40 * GB}, {"Documents", 20 * GB}}, 1),
             homeSnapshot(start, {{"Movies", 60 * GB}, {"Documents", 20 * GB}, {"Music", 5 * GB}},
                          2)});
    }
    AppModel& model() { return *demo.model; }
    // Gives the same map at each call within a test, so trail, selection, cache and counters carry
    // over from one statement to the next.
    MapModel& map() { return startupDiskMap(model()); }
    // Asks the map for its level at the current period and trail and hands back a copy, which
    // later moves through the map don't change. If there is no level, the failure is recorded and
    // an empty level returned, so the test goes on instead of dereferencing an empty optional.
    // Each call goes through currentLevel and therefore counts towards levelBuilds() when the
    // cache has no answer.
    MapModel::Level level()
    {
        auto current = map().currentLevel(model());
        EXPECT_TRUE(current);
        return current ? *current : MapModel::Level{};
    }

    // GoogleTest makes a new fixture object for each test, so each one gets its own model and no
    // pins, trails or measurements leak between tests.
    DemoModel demo;
};

TEST_F(MapModelTest, aNewMapStartsAtTheTopAndSignalsOnlyRealChanges)
{
    MapModel& first = map();
    EXPECT_EQ(&first, &map()) << "one startup-disk map per application model";
    EXPECT_EQ(first.period(), MapPeriod::thisWeek);
    EXPECT_FALSE(first.showsList());
    EXPECT_TRUE(first.trail().empty());
    EXPECT_TRUE(first.followsPointer());

    // The spy is connected after the starting values were read, so it counts just the setters that
    // follow. The first four set what the map already holds and must stay silent; a signal there
    // would make listeners redraw for nothing.
    QSignalSpy spy(&first, &MapModel::changed);
    first.setPeriod(MapPeriod::thisWeek);
    first.setSelectedID(std::nullopt);
    first.setUnlabeledIDs({});
    first.hover(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
    // Two values really change here, the period and the hovered block, which gives the count of
    // two.
    first.setPeriod(MapPeriod::sinceLastScan);
    first.hover("folder.Movies");
    EXPECT_EQ(spy.count(), 2);
    // Turning following off leaves the hovered block as it was: the later hover over Music is
    // ignored, and Movies remains.
    first.setFollowsPointer(false);
    first.hover("folder.Music");
    EXPECT_EQ(first.hoveredID(), "folder.Movies") << "hover is taken only while following";
}

// The expected order is by size in the newest scan: 60 GB, 20 GB, 5 GB, and then the hidden rest.
TEST_F(MapModelTest, theTopLevelShowsTheFoldersAndTheHiddenRest)
{
    const auto top = level();
    EXPECT_EQ(idsOf(top.blocks),
              (std::vector<std::string>{"folder.Movies", "folder.Documents", "folder.Music",
                                        "hidden"}));
    // With an empty trail no block has been opened, so the level has no current block.
    EXPECT_FALSE(top.current);
    EXPECT_EQ(idsOf(top.withoutHidden().blocks),
              (std::vector<std::string>{"folder.Movies", "folder.Documents", "folder.Music"}));
    // Taking the hidden block out of a level that has none must change nothing, so callers may
    // apply withoutHidden() without checking first.
    const auto withoutHidden = top.withoutHidden();
    EXPECT_EQ(idsOf(withoutHidden.withoutHidden().blocks), idsOf(withoutHidden.blocks));
}

// A level's key includes the period and the trail. The test fills the cache with eight keys, reads
// the first again, adds a ninth and then asks for the first once more; levelBuilds() tells a
// cached answer from a new build at each step.
TEST_F(MapModelTest, eightLevelsAreKeptByKeyAndTheOldestStoredGoesFirst)
{
    const auto top = level();
    level();
    EXPECT_EQ(map().levelBuilds(), 1) << "an unchanged key is answered from the cache";
    // A timing is recorded when a level is built, not when it comes from the cache: two calls, one
    // entry.
    EXPECT_EQ(map().timings().size(), 1u);
    EXPECT_TRUE(map().timings().front().starts_with("level top: "));

    // Seven more keys: each trail of one top block in both periods, and the
    // top in the other period.
    std::vector<std::pair<MapPeriod, std::vector<MapBlock>>> keys;
    // The list gets nine entries: the top in the other period, then two periods for each of the
    // four top blocks. The first seven fill the cache next to the level already built; keys[7],
    // the hidden block this week, is kept back as the ninth key.
    keys.push_back({MapPeriod::sinceLastScan, {}});
    for (const MapBlock& block : top.blocks) {
        for (MapPeriod period : {MapPeriod::thisWeek, MapPeriod::sinceLastScan})
            keys.push_back({period, {block}});
    }
    // One build at the start and seven here make eight, which shows that none of these keys was
    // answered by another key's level.
    for (std::size_t i = 0; i < 7; ++i) {
        map().setPeriod(keys[i].first);
        map().setTrail(keys[i].second);
        level();
    }
    EXPECT_EQ(map().levelBuilds(), 8);
    // The first key, used last, is still the oldest stored: a ninth key drops it.
    map().setPeriod(MapPeriod::thisWeek);
    // Back to the first key. The count staying at eight shows that it is still stored, and this
    // read makes it the most recently used one.
    map().setTrail({});
    level();
    EXPECT_EQ(map().levelBuilds(), 8);
    // The ninth key takes the count to nine and pushes one level out.
    map().setPeriod(keys[7].first);
    map().setTrail(keys[7].second);
    level();
    EXPECT_EQ(map().levelBuilds(), 9);
    map().setPeriod(MapPeriod::thisWeek);
    map().setTrail({});
    // This tells the two ways of dropping apart. If the least recently used level went, the top
    // would still be there and the count would stay at nine; because the order of storing decides,
    // the top is built again and the count is ten.
    level();
    EXPECT_EQ(map().levelBuilds(), 10) << "the level stored first was dropped";
}

TEST_F(MapModelTest, openingAThenBKeepsOnlyBsResultAndOneWalkPerFolder)
{
    // The scan measured Movies and Documents one level down; deeper folders
    // are measured when opened.
    auto snapshots = model().snapshots();
    // The sizes are added to a copy of the snapshots and take effect when the copy is set on the
    // model below. They give the levels of Movies and Documents a folder block each, Edits and
    // Taxes, whose own contents the scan doesn't know.
    snapshots.back().folders->bytes["Movies/Edits"] = 30 * GB;
    snapshots.back().folders->bytes["Documents/Taxes"] = 5 * GB;
    model().setSnapshots(snapshots);
    const auto top = level();
    map().open(blockWithID(top, "folder.Movies"), model());
    EXPECT_EQ(map().walksStarted(), 0) << "the scan knows what is in Movies";
    // Copied while Movies is open, because the block exists in that level and is needed again
    // after the map has moved away.
    const MapBlock edits = blockWithID(level(), "folder.Movies/Edits");
    map().goUp();
    map().open(blockWithID(top, "folder.Documents"), model());
    const MapBlock taxes = blockWithID(level(), "folder.Documents/Taxes");
    map().goUp();

    // Puts the map back inside Movies before Edits is opened, so that going up from Edits ends in
    // Movies with Edits selected.
    map().setTrail({blockWithID(top, "folder.Movies")});
    map().open(edits, model());
    EXPECT_EQ(map().measuring(), "Movies/Edits");
    EXPECT_EQ(level().measuring, "Measuring this folder…");
    EXPECT_EQ(level().current->id, "folder.Movies/Edits");
    // Going up doesn't end the walk. The second open finds it still under way for the same folder
    // and joins it, so walksStarted() stays at one.
    map().goUp();
    EXPECT_EQ(map().selectedID(), "folder.Movies/Edits");
    map().open(edits, model());
    EXPECT_EQ(map().walksStarted(), 1) << "the same folder twice quickly: one walk";

    map().setTrail({blockWithID(top, "folder.Documents")});
    // Opening a different folder while Edits is still being walked replaces that walk: the second
    // one starts and measuring() names the new folder.
    map().open(taxes, model());
    EXPECT_EQ(map().measuring(), "Documents/Taxes");
    EXPECT_EQ(map().walksStarted(), 2);
    // Read before the wait, so the difference afterwards counts the results stored meanwhile.
    // Exactly one more means that Taxes was stored and the replaced walk of Edits didn't bump the
    // version either.
    const auto version = map().measuredVersion();
    wait(map().measurementFinished());
    settle();
    EXPECT_FALSE(map().measured().contains("Movies/Edits")) << "the replaced walk stores nothing";
    EXPECT_TRUE(map().measured().contains("Documents/Taxes"));
    EXPECT_EQ(map().measuredVersion(), version + 1);
    EXPECT_FALSE(map().measuring());
    // Once the walk is done the same trail gives a level with blocks and without the measuring
    // text; the current block is still the one that was opened.
    const auto opened = level();
    EXPECT_FALSE(opened.measuring);
    EXPECT_FALSE(opened.blocks.empty()) << "Demo Mode shows an unknown folder as loose files";
    EXPECT_EQ(opened.current->id, "folder.Documents/Taxes");
    EXPECT_TRUE(std::ranges::any_of(map().timings(), [](const std::string& entry) {
        return entry.starts_with("open Documents/Taxes: ");
    }));

    // Measured for this snapshot: opening it again starts no walk.
    map().goUp();
    map().open(taxes, model());
    EXPECT_EQ(map().walksStarted(), 2);
    EXPECT_FALSE(map().measuring());
}

TEST_F(MapModelTest, theFirstResetKeepsTheTrailAndANewSnapshotDropsEverything)
{
    const auto top = level();
    map().setTrail({blockWithID(top, "folder.Music")});
    // The map has not been tied to a snapshot before this call. Taking on its first one must not
    // throw away the place the user is already in, so the trail set above survives.
    map().resetMeasurementsIfNewSnapshot(model());
    EXPECT_EQ(map().trail().size(), 1u) << "the first snapshot the map sees keeps its place";
    // The scan has one size for Music and nothing below it, so its level holds a block for its
    // files. Opening that block walks the folder itself, and the result is stored under the
    // folder's path, "Music".
    map().open(blockWithID(level(), "files.Music"), model());
    wait(map().measurementFinished());
    ASSERT_TRUE(map().measured().contains("Music"));

    auto snapshots = model().snapshots();
    // Pushed to the end because the newest scan comes last. The date differs from the one the map
    // was tied to, so the next reset drops trail, selection and measurements, which belonged to
    // the older scan.
    snapshots.push_back(homeSnapshot(start + day, {{"Music", 6 * GB}}, 3));
    model().setSnapshots(snapshots);
    map().resetMeasurementsIfNewSnapshot(model());
    EXPECT_TRUE(map().trail().empty());
    EXPECT_FALSE(map().selectedID());
    EXPECT_TRUE(map().measured().empty());
    // The map is now tied to the new scan's date, the value that later resets are judged by.
    EXPECT_EQ(*map().measuredFor(), korvane::testing::at(start + day));
}

TEST_F(MapModelTest, goingUpAndBackAlongTheTrail)
{
    const auto top = level();
    const MapBlock a = blockWithID(top, "folder.Movies");
    const MapBlock b = blockWithID(top, "folder.Documents");

    map().goUp();
    EXPECT_TRUE(map().trail().empty()) << "nothing above the top";
    map().setTrail({a, b});
    // Going up takes the last block off the trail and selects it, so the level above shows where
    // one came from: from Movies, Documents to Movies, with Documents selected.
    map().goUp();
    EXPECT_EQ(idsOf(map().trail()), std::vector<std::string>{"folder.Movies"});
    EXPECT_EQ(map().selectedID(), "folder.Documents");

    map().setTrail({a, b});
    // The argument is how many blocks of the trail to keep. With two blocks, 2 would remove
    // nothing and is ignored; 0 goes to the top.
    map().goBack(2);
    EXPECT_EQ(map().trail().size(), 2u) << "beyond the trail: nothing";
    map().hover("folder.Music");
    map().goBack(0);
    EXPECT_TRUE(map().trail().empty());
    // The block selected is the first one removed, not the last: from Movies, Documents back to
    // the top it is Movies, since that is the one the top level shows. The hover is cleared
    // because its block belonged to the level left behind.
    EXPECT_EQ(map().selectedID(), "folder.Movies");
    EXPECT_FALSE(map().hoveredID());

    // A block that cannot open changes nothing when opened, and is selected on a click.
    const MapBlock hidden = blockWithID(top, "hidden");
    // open() on a block that can't open leaves even the selection alone, so Movies stays selected;
    // activate() on the same block falls back to selecting it. Neither touches the trail.
    map().open(hidden, model());
    EXPECT_TRUE(map().trail().empty());
    EXPECT_EQ(map().selectedID(), "folder.Movies");
    map().activate(hidden, model());
    EXPECT_EQ(map().selectedID(), "hidden");
    EXPECT_TRUE(map().trail().empty());
}

TEST_F(MapModelTest, aTrailBlockTheMapNoLongerHoldsGivesAnEmptyLevel)
{
    // A block made by hand for a folder that is in neither scan, as a trail could hold after the
    // folder went away. The level must still exist and name it as current, with no blocks and no
    // measuring text.
    MapBlock gone = MapBlock::make("folder.Gone", MapBlock::Place::withValue(Kind::folder, "Gone"),
                                   "Gone", GB, true, MapBlock::Change::noHistory());
    map().setTrail({gone});
    const auto empty = level();
    EXPECT_TRUE(empty.blocks.empty());
    EXPECT_FALSE(empty.measuring);
    EXPECT_EQ(empty.current->id, "folder.Gone");
}

// The expected actions are compared as a whole vector, so a row fixes their order as well as their
// number.
struct ActionCase {
    std::string name;
    MapBlock block;
    std::vector<MapAction> expected;
};

// The path serves as the id's ending, the place's value and the title. The id follows the pattern
// of the map's own folder ids, so such a block stands for the one a level would hold.
MapBlock folderBlock(const std::string& path, bool canOpen = true)
{
    return MapBlock::make("folder." + path, MapBlock::Place::withValue(Kind::folder, path), path,
                          GB, true, MapBlock::Change::noHistory(), canOpen);
}

// Unlike a folder block it never opens, so no expected list for a file contains the open action.
MapBlock fileBlock(const std::string& path)
{
    return MapBlock::make("file." + path, MapBlock::Place::withValue(Kind::file, path), path, GB,
                          true, MapBlock::Change::noHistory(), false);
}

TEST_F(MapModelTest, theActionsOfEachKindOfBlock)
{
    // Set before the table runs: being pinned already is what takes keepAnEyeOn away from
    // Movies/Pinned while Movies keeps it.
    model().setPinnedFolders({"Movies/Pinned"});
    const auto top = level();
    const std::vector<ActionCase> cases{
        {"folder", folderBlock("Movies"),
         {MapAction::open, MapAction::revealInFinder, MapAction::keepAnEyeOn}},
        {"pinned folder", folderBlock("Movies/Pinned"),
         {MapAction::open, MapAction::revealInFinder}},
        {"folder in the application data", folderBlock("Library/Application Support/Editor"),
         {MapAction::open, MapAction::revealInFinder, MapAction::keepAnEyeOn}},
        {"folder in Library outside it", folderBlock("Library/Caches"),
         {MapAction::open, MapAction::revealInFinder}},
        {"hidden folder", folderBlock(".cache", false), {MapAction::revealInFinder}},
        {"System Data group",
         MapBlock::make("group.systemData", MapBlock::Place::ofGroup(DisplayGroup::systemData),
                        "System Data", GB, true, MapBlock::Change::noHistory()),
         {MapAction::open, MapAction::openSystemData}},
        {"System Data part",
         MapBlock::make("part.spotlight",
                        MapBlock::Place::withValue(Kind::systemDataPart, "spotlight"), "Search",
                        GB, true, MapBlock::Change::noHistory(), false),
         {MapAction::openSystemData}},
        {"another group",
         MapBlock::make("group.developer", MapBlock::Place::ofGroup(DisplayGroup::developer),
                        "Developer", GB, true, MapBlock::Change::noHistory()),
         {MapAction::open}},
        {"item in Demo Mode",
         MapBlock::make("item./Users/demo/x", MapBlock::Place::withValue(Kind::item, "/Users/demo/x"),
                        "x", GB, true, MapBlock::Change::noHistory(), false),
         {}},
        {"application",
         MapBlock::make("app./Applications/A.app",
                        MapBlock::Place::withValue(Kind::app, "/Applications/A.app"), "A", GB, true,
                        MapBlock::Change::noHistory(), false),
         {MapAction::revealInFinder}},
        {"recipe without a plan item",
         MapBlock::make("rule.pip.cache", MapBlock::Place::withValue(Kind::rule, "pip.cache"),
                        "pip", GB, true, MapBlock::Change::noHistory(), true),
         {MapAction::open}},
        {"hidden space of a scan with Full Disk Access readings", blockWithID(top, "hidden"), {}},
        {"file", fileBlock("Movies/Trip.mov"),
         {MapAction::revealInFinder, MapAction::moveToTrash}},
        {"file an application manages", fileBlock("Library/Caches/Editor/index.db"),
         {MapAction::revealInFinder}},
    };
    for (const ActionCase& c : cases) {
        EXPECT_EQ(map().actions(c.block, top, model()), c.expected) << c.name;
        // The offer and the action agree: a folder offered is pinned, one
        // not offered is refused.
        if (c.block.place.kind == Kind::folder) {
            // The table's expectation is also held against PinnedFolders with the same pins. If
            // the rule for pinning changes without the offer, or the other way round, the row
            // fails here.
            const bool offered = contains(c.expected, MapAction::keepAnEyeOn);
            EXPECT_EQ(offered, PinnedFolders::mayKeepAnEyeOn(c.block.place.value,
                                                             model().pinnedFolders()))
                << c.name;
        }
    }

    // The level's own block does not offer to open itself.
    const MapBlock movies = blockWithID(top, "folder.Movies");
    // The level passed to actions() is still the top one, where Movies is an ordinary block. What
    // removes the open action is the trail, whose last block is now Movies.
    map().setTrail({movies});
    EXPECT_FALSE(contains(map().actions(movies, top, model()), MapAction::open));
}


// Move to Trash opens the largest-file removal's review of that one file over
// the map's root, as the Explore page's sheet shows it; not a second one.
TEST_F(MapModelTest, moveToTrashOpensTheFileRemovalReview)
{
    const auto top = level();
    const MapBlock trip = fileBlock("Movies/Trip.mov");
    // perform() only opens the review here; the checks below read what the review was given, the
    // file's full path, its size and the root it lies under.
    map().perform(MapAction::moveToTrash, trip, top, model());
    const auto& flow = model().storageTools().largestFileRemovalFlow();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->files.size(), 1u);
    EXPECT_EQ(flow->files[0].url, map().rootPath(model()) + "/Movies/Trip.mov");
    EXPECT_EQ(flow->files[0].allocatedBytes, GB);
    EXPECT_EQ(flow->scanRoots, std::vector<std::string>{map().rootPath(model())});
    EXPECT_EQ(flow->method, RemovalMethod::trash);
    // The id is copied, because flow refers to the model's own optional and would show whatever
    // review is there later. Comparing ids then proves that the second file's request left the
    // first review in place.
    const Uuid opened = flow->id;
    EXPECT_FALSE(contains(map().actions(trip, top, model()), MapAction::moveToTrash))
        << "not while a review is open";
    map().perform(MapAction::moveToTrash, fileBlock("Movies/Other.mov"), top, model());
    EXPECT_EQ(model().storageTools().largestFileRemovalFlow()->id, opened);
    model().storageTools().setLargestFileRemovalFlow(std::nullopt);
}

TEST_F(MapModelTest, keepingAnEyeOnAnOfferedFolderPinsItAndARefusedOneIsNeverOffered)
{
    const auto top = level();
    // The list holds string literals, so each is turned into a std::string by value. Movies and
    // the application data folder are accepted, Library/Caches is not.
    for (const std::string path : {"Movies", "Library/Caches", "Library/Application Support/Ed"}) {
        const MapBlock block = folderBlock(path);
        // Has to be asked before the action is performed: afterwards an accepted folder is pinned
        // and no longer offered.
        const bool offered =
            contains(map().actions(block, top, model()), MapAction::keepAnEyeOn);
        // Performed even when it was not offered, so the refusal has to happen inside perform()
        // and not just in the menu.
        map().perform(MapAction::keepAnEyeOn, block, top, model());
        EXPECT_EQ(contains(model().pinnedFolders(), path), offered) << path;
    }
}

TEST_F(MapModelTest, hiddenSpaceOffersPrivacyAndAccessOnlyWhenAFolderWasUnreadable)
{
    auto snapshots = model().snapshots();
    // An unreadable folder makes the hidden block incomplete, and this is what brings up the
    // action. In the table test the same block is complete and offers nothing.
    snapshots.back().folders->unreadable = {"Desktop"};
    model().setSnapshots(snapshots);
    const auto top = level();
    const MapBlock hidden = blockWithID(top, "hidden");
    ASSERT_FALSE(hidden.isComplete);
    EXPECT_EQ(map().actions(hidden, top, model()),
              std::vector<MapAction>{MapAction::privacyAndAccess});

    // The hidden block and the level were taken before this call and don't change. The answer
    // does, so actions() asks the model for pending scans at the time of the call.
    model().setFoldersPending({top.map->latest().id});
    EXPECT_TRUE(map().actions(hidden, top, model()).empty()) << "not while sizes are pending";
    model().setFoldersPending({});

    // Starts in a section that can't show the page, with another page already open. The action
    // moves to Today and replaces the path, so that Privacy & Access is its one entry.
    model().setSelection(SidebarItem::receipts);
    model().setPath({AppRoute::storageGroup("x")});
    map().perform(MapAction::privacyAndAccess, hidden, top, model());
    EXPECT_EQ(model().selection(), SidebarItem::today);
    EXPECT_EQ(model().path(), std::vector<AppRoute>{AppRoute::privacyAccess()});

    model().setSelection(SidebarItem::explore);
    map().perform(MapAction::privacyAndAccess, hidden, top, model());
    EXPECT_EQ(model().selection(), SidebarItem::explore) << "a main section stays";

    // Same block, same level and same model as above; the difference lies in the map, which was
    // made for a drive.
    MapModel driveMap(std::string("drive-1"));
    EXPECT_TRUE(driveMap.actions(hidden, top, model()).empty()) << "never on a drive's map";
    EXPECT_EQ(driveMap.actions(folderBlock("Movies"), top, model()),
              (std::vector<MapAction>{MapAction::open, MapAction::revealInFinder}))
        << "a drive's folder: never kept an eye on";
    EXPECT_FALSE(driveMap.finderPath(folderBlock("Movies"), model()))
        << "an unplugged drive has nothing to show";
}

// The map of a remembered drive that is unplugged keeps the drive's root and
// name as last seen (its folders ask to plug it in by that name); a drive
// Korvane does not know has no name, and the home's map is the home folder.
TEST_F(MapModelTest, anUnpluggedDrivesMapIsTheRememberedDrives)
{
    // The drives have to be read before isConnected() means anything. The assertion after it fixes
    // the precondition that Photos HDD is remembered but not plugged in.
    wait(model().drives().start());
    ASSERT_FALSE(model().drives().isConnected(std::string(DemoDrives::photosID)));
    MapModel unplugged{std::string(DemoDrives::photosID)};
    EXPECT_EQ(unplugged.rootPath(model()), "/media/demo/Photos HDD");
    EXPECT_EQ(unplugged.driveName(model()), "Photos HDD");
    MapModel connected{std::string(DemoDrives::archiveID)};
    EXPECT_EQ(connected.rootPath(model()), "/media/demo/Archive SSD");
    EXPECT_EQ(connected.driveName(model()), "Archive SSD");
    // An id without a remembered drive gives an empty name instead of a failure.
    MapModel unknown{std::string("drive-1")};
    EXPECT_EQ(unknown.driveName(model()), "");
    EXPECT_EQ(map().rootPath(model()), model().services().pathContext.home);
    EXPECT_EQ(map().driveName(model()), "");
}

// A folder of an unplugged drive asks to plug the drive in; once the drive
// is plugged back in, the same folder of the same map no longer does (the
// level kept from before names the unplugged drive), and it is measured.
TEST(MapModelDrivesTest, aDrivePluggedBackInIsNoLongerAskedFor)
{
    // The drives the test plugs in: at first the demo's, without Photos HDD.
    auto plugged = std::make_shared<std::vector<Drive>>();
    // The order matters: the demo's list is copied through the old function first, and then the
    // function is replaced by one that reads the shared list. The other way round the list would
    // be filled from itself and stay empty. The list is shared so that the test can add a drive
    // after the model was built.
    DemoModel demo([plugged](AppServices& services) {
        *plugged = services.drives.connected();
        services.drives.connected = [plugged] { return *plugged; };
    });
    AppModel& model = *demo.model;
    wait(model.drives().start());
    const std::string photos(DemoDrives::photosID);
    ASSERT_FALSE(model.drives().isConnected(photos));
    const auto known = model.drives().knownDrive(photos);
    ASSERT_TRUE(known);

    MapModel map{photos};
    const auto top = map.currentLevel(model);
    ASSERT_TRUE(top) << "the drive's remembered measurement makes its map";
    // The files of a folder the measurement did not look inside: opening
    // them asks for the drive.
    const std::string plugIn =
        "Plug in \u201C" + known->drive.name + "\u201D to look inside this folder.";
    std::vector<MapBlock> trail;
    // Looks for the first folder whose level holds a files block. Each folder has to be put on the
    // trail to see its level, so the map's place changes as the loop runs; both blocks are copied
    // because the level they come from ends with the iteration.
    for (const MapBlock& block : top->blocks) {
        if (!trail.empty() || block.place.kind != Kind::folder)
            continue;
        map.setTrail({block});
        const auto inside = map.currentLevel(model);
        ASSERT_TRUE(inside);
        for (const MapBlock& files : inside->blocks)
            if (trail.empty() && files.place.kind == Kind::files)
                trail = {block, files};
    }
    ASSERT_FALSE(trail.empty()) << "a folder of the drive holds files";
    map.setTrail(trail);
    // This builds the level with the plug-in message while the drive is away. The later call with
    // the same period and trail shows whether it is wrongly handed out again.
    const auto unplugged = map.currentLevel(model);
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(unplugged->message, plugIn);
    map.measureOpenedFolder(model);
    EXPECT_EQ(map.walksStarted(), 0) << "nothing is measured while the drive is away";

    // Changing the list isn't enough on its own: the model learns of the drive at the refresh,
    // which has to finish before the map is asked.
    plugged->push_back(known->drive);
    wait(model.drives().refresh(false));
    ASSERT_TRUE(model.drives().isConnected(photos));
    // What the screen does as it brings itself up to date: the opened files
    // are measured, and the level says so until they are.
    map.measureOpenedFolder(model);
    EXPECT_EQ(map.walksStarted(), 1);
    EXPECT_EQ(map.measuring(), trail.back().place.value);
    const auto back = map.currentLevel(model);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->message, std::nullopt);
    EXPECT_EQ(back->measuring, "Measuring this folder\u2026");
    // The screen may ask again while the walk runs, and once more after it ended; neither call
    // starts another walk, as the counter shows.
    map.measureOpenedFolder(model);
    EXPECT_EQ(map.walksStarted(), 1) << "one walk for the folder";
    wait(map.measurementFinished());
    const auto measured = map.currentLevel(model);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->measuring, std::nullopt);
    EXPECT_FALSE(measured->blocks.empty());
    map.measureOpenedFolder(model);
    EXPECT_EQ(map.walksStarted(), 1) << "measured: nothing more";
}

// Demo Mode's System Data grows by one figure this week: the map's System
// Data block, What Changed's headline row and the System Data page's line
// all give the change of what they show as System Data.
TEST(MapModelDemoTest, systemDataGrowsByOneFigureOnTheMapInWhatChangedAndOnItsPage)
{
    DemoModel demo;
    AppModel& model = *demo.model;
    ASSERT_TRUE(model.services().demo);
    model.setSnapshots(model.services().demo->snapshots(0, true));
    // The time comes from the model's services, so the week is counted on the same clock as the
    // demo's scans.
    const Date now = model.services().now();
    const TimelineEngine engine = model.makeTimelineEngine();

    MapModel& map = startupDiskMap(model);
    map.setPeriod(MapPeriod::thisWeek);
    const auto level = map.currentLevel(model);
    ASSERT_TRUE(level);
    // A std::function because the lambda calls itself by name, which is also why it captures by
    // reference. It searches depth first, since the System Data block may lie inside another
    // block, and returns a pointer into the level, which lives until the end of the test.
    std::function<const MapBlock*(const std::vector<MapBlock>&)> systemData =
        [&](const std::vector<MapBlock>& blocks) -> const MapBlock* {
        for (const MapBlock& block : blocks) {
            if (block.id == "group.systemData")
                return &block;
            if (const MapBlock* inside = systemData(block.children))
                return inside;
        }
        return nullptr;
    };
    const MapBlock* block = systemData(level->blocks);
    ASSERT_NE(block, nullptr);

    const HeroSummary hero = heroSummary(engine, model.snapshots(), now);
    const auto row = std::ranges::find(hero.rows, title(EventGroup::systemData), &HeroRow::title);
    ASSERT_NE(row, hero.rows.end());
    // 7 × 86,400 = 604,800 seconds, the seven days that match the map's period thisWeek. With
    // another span the figures would cover different changes and couldn't be compared.
    const SystemDataChanges changes =
        SystemDataChanges::make(model.snapshots(), now.addingSeconds(-7 * 86'400), engine);
    ASSERT_TRUE(changes.shownBytes);
    // Without a lower bound the comparisons below could pass with zero on all sides and prove
    // nothing.
    EXPECT_GE(*changes.shownBytes, 1'000'000'000) << "the demo's System Data grew this week";
    EXPECT_EQ(block->change.bytes, *changes.shownBytes);
    EXPECT_EQ(row->bytes, *changes.shownBytes);
    const auto line = SystemDataPresentation::totalChangeText(changes, now, std::nullopt);
    ASSERT_TRUE(line);
    // The line is a sentence, so the test looks for the formatted size inside it and leaves the
    // rest of the wording free.
    EXPECT_NE(line->find(ByteFormat::sizeOfChange(*changes.shownBytes)), std::string::npos)
        << *line;
}

} // namespace
} // namespace korvane::app::map_model_test
