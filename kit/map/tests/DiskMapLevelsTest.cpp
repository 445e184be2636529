/*
 * Checks what DiskMap::children returns when a block is opened, and how single recipe, folder and
 * file blocks are built. The level tests wrap a Place in a bare block with blockOf, open it on a
 * DiskMap built from snapshots, and compare the ids, sizes and changes that come back. The opened
 * block's own byte count matters, because a rest block is what remains of it after the listed
 * children. No level (nullopt) and an empty level are different answers and must stay so. Where
 * changes are compared, the baseline is a snapshot dated one day before the newest.
 */
#include "MapTesting.h"
#include "paths/PathText.h"

#include <gtest/gtest.h>

namespace korvane::disk_map_levels_test {
namespace {

using namespace maptest;
using Bytes = DiskMap::FolderBytes;
using Kind = MapBlock::Change::Kind;
using PlaceKind = MapBlock::Place::Kind;
using PartID = SystemDataBreakdown::PartID;

// Every block made here has the id "x", so these tests pick a level by place and byte count, not
// by id. The byte count also goes into fromDelta, since a change is judged against the block's
// size.
MapBlock blockOf(MapBlock::Place place, std::int64_t bytes, std::string title = "t",
                 std::optional<std::int64_t> delta = std::nullopt, bool complete = true)
{
    return MapBlock::make("x", std::move(place), std::move(title), bytes, complete,
                          MapBlock::Change::fromDelta(bytes, delta));
}

// The label is taken from the path, so two items with the same path also share a label and differ
// just by tool identifier and size.
FindingItem item(std::string url, std::int64_t bytes,
                 std::optional<std::string> tool = std::nullopt)
{
    FindingItem value;
    value.url = std::move(url);
    value.label = lastPathComponent(value.url);
    value.allocatedBytes = bytes;
    value.toolIdentifier = std::move(tool);
    return value;
}

TEST(DiskMapLevelsTest, blocksWithoutALevelHereGiveNone)
{
    const DiskMap diskMap = map(snapshot(start));
    // A folder place with a slash in it has no level here, while the plain "Movies" used further
    // down does: children answers for top folders, and deeper ones go through a measured folder
    // instead.
    const MapBlock::Place none[] = {
        MapBlock::Place::withValue(PlaceKind::folder, "Movies/Edits"),
        MapBlock::Place::ofKind(PlaceKind::apps), // the applications were never measured
        MapBlock::Place::withValue(PlaceKind::files, "Movies"),
        MapBlock::Place::withValue(PlaceKind::systemDataPart, "spotlight"),
        MapBlock::Place::withValue(PlaceKind::app, "/Applications/X.app"),
        MapBlock::Place::withValue(PlaceKind::item, "/x"),
        MapBlock::Place::withValue(PlaceKind::file, "Movies/a.mov"),
        MapBlock::Place::ofKind(PlaceKind::macOS),
        MapBlock::Place::ofKind(PlaceKind::trash),
    };
    for (const auto& place : none) {
        // The place kind is traced as its number, so a failure in the loop can be matched to an
        // enumerator.
        SCOPED_TRACE(static_cast<int>(place.kind));
        EXPECT_EQ(diskMap.children(blockOf(place, 10 * GB)), std::nullopt);
    }
    // A block of smaller entries carries its children with it, so opening it must hand back that
    // same list rather than look anything up in the snapshot.
    MapBlock smaller = blockOf(MapBlock::Place::ofKind(PlaceKind::smaller), 2);
    smaller.children = {blockOf(MapBlock::Place::withValue(PlaceKind::folder, "A"), 1),
                        blockOf(MapBlock::Place::withValue(PlaceKind::folder, "B"), 1)};
    EXPECT_EQ(diskMap.children(smaller), smaller.children);
}

TEST(DiskMapLevelsTest, aRecipeShowsItsItemsAndARestAboveAHundredth)
{
    // With a block of 10 GB, a hundredth is 100 MB. Listing 9,950 MB leaves 50 MB and 9,900 MB
    // leaves exactly 100 MB, and neither earns a rest block; 9,800 MB leaves 200 MB, which does.
    // The comparison is therefore strictly greater than.
    struct Case {
        const char* name;
        std::int64_t listed;
        std::optional<std::int64_t> rest;
    };
    const Case cases[] = {
        {"50 MB of 10 GB is not more than a hundredth", 9'950 * MB, std::nullopt},
        {"exactly a hundredth", 9'900 * MB, std::nullopt},
        {"200 MB is", 9'800 * MB, 200 * MB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two "/Dev/Sim" items add up to c.listed, so splitting them does not disturb the
        // threshold. They share a path on purpose: the tool identifier is what keeps their block
        // ids apart. The item of zero bytes must not appear at all.
        std::map<std::string, std::vector<FindingItem>> items{
            {"sim",
             {item("/Dev/Sim", c.listed - 1 * GB), item("/Dev/Sim", 1 * GB, "RUNTIME-1"),
              item("/Dev/Zero", 0)}}};
        const DiskMap diskMap(snapshot(start), {}, TimelineEngine(), groupTitle, ruleTitle,
                              std::nullopt, {}, {}, items);
        const auto level =
            diskMap.children(blockOf(MapBlock::Place::withValue(PlaceKind::rule, "sim"), 10 * GB));
        ASSERT_TRUE(level.has_value());
        // Largest first: the plain item is at least 8.8 GB and the runtime is 1 GB. The identifier
        // is appended after a "#", and without it both blocks would have the same id.
        std::vector<std::string> expected{"item./Dev/Sim", "item./Dev/Sim#RUNTIME-1"};
        if (c.rest) {
            expected.push_back("rule.sim.rest");
        }
        EXPECT_EQ(ids(*level), expected);
        if (c.rest) {
            // The rest comes last here because its 200 MB is the smallest figure, so back() finds
            // it.
            const MapBlock& rest = level->back();
            EXPECT_EQ(rest.bytes, *c.rest);
            EXPECT_EQ(rest.title, "Other items");
            // The rest borrows the files kind, with its own block id as the value, and cannot be
            // opened because nothing is known about what is in it.
            EXPECT_EQ(rest.place, MapBlock::Place::withValue(PlaceKind::files, "rule.sim.rest"));
            EXPECT_FALSE(rest.canOpen);
        }
        // Item sizes have no earlier figure to compare with in this map, so neither the items nor
        // the rest may claim a change.
        for (const auto& block : *level) {
            EXPECT_EQ(block.change, MapBlock::Change::noHistory());
        }
    }
}

TEST(DiskMapLevelsTest, theApplicationsLevelListsTheUsersApplicationsAndTheRest)
{
    // Editor is listed by name. Mail has the last field set and is not listed, so its 1 GB falls
    // into the rest, and Empty is dropped for having no bytes. The rest is 5 GB less Editor's 3
    // GB, which gives 2 GB.
    const std::vector<MapApplication> applications{
        {"Editor", "/Applications/Editor.app", 3 * GB, false},
        {"Mail", "/System/Applications/Mail.app", 1 * GB, true},
        {"Empty", "/Applications/Empty.app", 0, false}};
    const DiskMap diskMap(snapshot(start), {}, TimelineEngine(), groupTitle, ruleTitle,
                          std::nullopt, {}, {}, {}, applications);
    const auto level = diskMap.children(blockOf(MapBlock::Place::ofKind(PlaceKind::apps), 5 * GB));
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(ids(*level), (std::vector<std::string>{"app./Applications/Editor.app", "apps.rest"}));
    EXPECT_EQ((*level)[0].title, "Editor");
    EXPECT_EQ((*level)[1].bytes, 2 * GB);
    EXPECT_EQ((*level)[1].title, "Other apps");
}

TEST(DiskMapLevelsTest, theHiddenSpaceSplitsIntoMacOSTheTrashAndTheRest)
{
    // hidden and hiddenDelta describe the opened block; now and before are the system facts of the
    // newest snapshot and of the baseline. An empty before means that the baseline has no facts to
    // subtract.
    struct Case {
        const char* name;
        std::int64_t hidden;
        std::optional<std::int64_t> hiddenDelta;
        SystemFacts now;
        std::optional<SystemFacts> before;
        std::vector<MapBlock> expected;
    };
    // Leaving trash empty means its size is unknown, which differs from zero; partial says that
    // the size covers just part of the Trash.
    const auto facts = [](std::optional<std::int64_t> macOS, std::optional<std::int64_t> trash,
                          bool partial = false) {
        SystemFacts value;
        value.macOSBytes = macOS;
        value.trashBytes = trash;
        value.trashIsPartial = partial;
        return value;
    };
    const auto block = [](std::string id, PlaceKind kind, std::string title, std::int64_t bytes,
                          std::optional<std::int64_t> delta, bool complete = true) {
        return MapBlock::make(std::move(id), MapBlock::Place::ofKind(kind), std::move(title), bytes,
                              complete, MapBlock::Change::fromDelta(bytes, delta), false);
    };
    // When all is known, sizes and changes are both subtracted: 30 less 10 and 2 leaves 18 GB, and
    // a growth of 5 less 1 and 1 leaves 3 GB. If macOS is larger than the hidden space it is cut
    // to the 20 GB available, leaving nothing for the Trash or a rest, and it loses its change
    // because the cut figure was not measured. A partial Trash keeps its size but has no change,
    // so the rest cannot have one either. Without earlier facts the 5 GB growth cannot be divided,
    // so no block gets a change.
    const Case cases[] = {
        {"all known",
         30 * GB,
         5 * GB,
         facts(10 * GB, 2 * GB),
         facts(9 * GB, 1 * GB),
         {block("hidden.rest", PlaceKind::hidden, "Hidden", 18 * GB, 3 * GB),
          block("hidden.macOS", PlaceKind::macOS, "The system itself", 10 * GB, 1 * GB),
          block("hidden.trash", PlaceKind::trash, "Trash", 2 * GB, 1 * GB)}},
        {"macOS larger than the hidden space",
         20 * GB,
         5 * GB,
         facts(25 * GB, 2 * GB),
         facts(25 * GB, 1 * GB),
         {block("hidden.macOS", PlaceKind::macOS, "The system itself", 20 * GB, std::nullopt)}},
        {"a Trash read only in part",
         30 * GB,
         5 * GB,
         facts(10 * GB, 2 * GB, true),
         facts(9 * GB, 1 * GB),
         {block("hidden.rest", PlaceKind::hidden, "Hidden", 18 * GB, std::nullopt),
          block("hidden.macOS", PlaceKind::macOS, "The system itself", 10 * GB, 1 * GB),
          block("hidden.trash", PlaceKind::trash, "Trash", 2 * GB, std::nullopt, false)}},
        {"nothing earlier to compare with",
         30 * GB,
         5 * GB,
         facts(10 * GB, std::nullopt),
         std::nullopt,
         {block("hidden.rest", PlaceKind::hidden, "Hidden", 20 * GB, std::nullopt),
          block("hidden.macOS", PlaceKind::macOS, "The system itself", 10 * GB, std::nullopt)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot base = snapshot(start - day);
        base.system = c.before;
        StorageSnapshot latest = snapshot(start);
        latest.system = c.now;
        // The baseline reaches the map inside the period changes, so the earlier facts have to be
        // set on base before this call.
        const DiskMap diskMap = map(latest, changes(base));
        const auto level = diskMap.children(
            blockOf(MapBlock::Place::ofKind(PlaceKind::hidden), c.hidden, "Hidden", c.hiddenDelta));
        ASSERT_TRUE(level.has_value());
        // Whole blocks are compared, so order, titles, completeness and changes all count, not
        // just ids and sizes.
        EXPECT_EQ(*level, c.expected);
    }
}

TEST(DiskMapLevelsTest, aTopFolderShowsItsSubfoldersNetOfRecipesWithTheirChanges)
{
    // The recipe's folder lies inside Movies. Its bytes are counted under the recipe, so they must
    // be taken off Movies/Renders or they would show up twice on the map.
    const std::vector<ClassificationRule> rules{
        rule("renders", StorageCategory::creativeCaches, {"~/Movies/Renders"})};
    StorageSnapshot base = snapshot(
        start - day, 500 * GB, {measurement("renders", StorageCategory::creativeCaches, 1 * GB)});
    base.folders =
        folders({{"Movies", 20 * GB}, {"Movies/Edits", 4 * GB}, {"Movies/Renders", 3 * GB}});
    StorageSnapshot latest = snapshot(
        start, 500 * GB, {measurement("renders", StorageCategory::creativeCaches, 2 * GB)});
    // Movies/Locked is also in the second list and gets no block of its own, and Movies/Edits/Deep
    // is too far down for this level. Their sizes must not be subtracted separately, so they stay
    // inside the rest or inside Edits.
    latest.folders = folders({{"Movies", 30 * GB},
                              {"Movies/Edits", 6 * GB},
                              {"Movies/Renders", 5 * GB},
                              {"Movies/Locked", 1 * GB},
                              {"Movies/Edits/Deep", 1 * GB}},
                             {"Movies/Locked"});
    latest.folders->cloudOnly = std::map<std::string, std::int64_t>{{"Movies/Edits", 7 * GB}};
    const DiskMap diskMap = map(latest, changes(base), rules);
    // The opened block has 12 GB although the folder measures 30 GB. The rest is worked out from
    // the block, so the level adds up to what the user opened.
    const auto level =
        diskMap.children(blockOf(MapBlock::Place::withValue(PlaceKind::folder, "Movies"), 12 * GB));
    ASSERT_TRUE(level.has_value());
    // The rest and Renders tie at 3 GB, and this expectation fixes the order between them, so the
    // sort needs a stable rule for equal sizes.
    EXPECT_EQ(ids(*level), (std::vector<std::string>{"folder.Movies/Edits", "files.Movies",
                                                     "folder.Movies/Renders"}));
    const MapBlock& edits = (*level)[0];
    EXPECT_EQ(edits.change, (MapBlock::Change{Kind::grewALot, 2 * GB}));
    EXPECT_EQ(edits.title, "Edits");
    // Bytes kept in the cloud are carried beside the size and not added to it: Edits still counts
    // as 6 GB in the rest below.
    EXPECT_EQ(edits.cloudOnlyBytes, 7 * GB);
    // Renders less the recipe's 2 GB now (3 GB) against 3 GB less its 1 GB then.
    const MapBlock& renders = (*level)[2];
    EXPECT_EQ(renders.bytes, 3 * GB);
    EXPECT_EQ(renders.change, (MapBlock::Change{Kind::grewALot, 1 * GB}));
    const MapBlock& rest = (*level)[1];
    EXPECT_EQ(rest.bytes, 12 * GB - 6 * GB - 3 * GB);
    EXPECT_EQ(rest.title, "Files and smaller folders");
    EXPECT_TRUE(rest.canOpen);

    // Subfolders larger than the block keep their measured sizes and their
    // changes, and leave no rest: a measured figure is never scaled.
    const auto over =
        diskMap.children(blockOf(MapBlock::Place::withValue(PlaceKind::folder, "Movies"), 7 * GB));
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(ids(*over),
              (std::vector<std::string>{"folder.Movies/Edits", "folder.Movies/Renders"}));
    EXPECT_EQ((*over)[0].bytes, 6 * GB);
    EXPECT_EQ((*over)[1].bytes, 3 * GB);
    EXPECT_EQ((*over)[0].change, edits.change);
    EXPECT_EQ((*over)[1].change, renders.change);

    // Without folder sizes the level is empty, not missing.
    const auto empty =
        map(snapshot(start))
            .children(blockOf(MapBlock::Place::withValue(PlaceKind::folder, "Movies"), 1));
    // The presence check must come first, since reading an empty optional is undefined. The same
    // guard stands before the other levels are read.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(DiskMapLevelsTest, groupAndSystemDataLevels)
{
    StorageSnapshot base =
        snapshot(start - day, 500 * GB, {measurement("xcode", StorageCategory::developer, 4 * GB)});
    // npm is of another category than xcode yet belongs to the same display group. The recipe
    // "gone" has no bytes and is dropped, and the logs recipe must not turn up among the developer
    // recipes.
    StorageSnapshot latest = snapshot(start, 500 * GB,
                                      {measurement("xcode", StorageCategory::developer, 5 * GB),
                                       measurement("npm", StorageCategory::packageCaches, 2 * GB),
                                       measurement("gone", StorageCategory::developer, 0),
                                       measurement("logs", StorageCategory::logs, 1 * GB)});
    latest.coverage.skippedForAccess = {"npm"};
    const auto part = [](PartID id, std::optional<std::int64_t> bytes, bool couldntCheck = false) {
        SystemDataBreakdown::Part value;
        value.id = id;
        value.bytes = bytes;
        value.couldntCheck = couldntCheck;
        return value;
    };
    SystemDataBreakdown now;
    // Parts with zero bytes or with no size are left out. Swap and sleep is marked as not checked
    // but has a size, so it is shown and flagged incomplete.
    now.inside = {part(PartID::spotlight, 3 * GB), part(PartID::swapAndSleep, 2 * GB, true),
                  part(PartID::updateDownloads, 0), part(PartID::logsCachesAndTemporary, 4 * GB),
                  part(PartID::notExplained, std::nullopt)};
    // Device backups are the largest figure here, at 9 GB, and still must not be listed: parts
    // counted separately are not inside the block being opened.
    now.separately = {part(PartID::deviceBackups, 9 * GB)};
    SystemDataBreakdown before;
    before.inside = {part(PartID::spotlight, 1 * GB), part(PartID::swapAndSleep, std::nullopt)};
    // Two sources of change are set up. Logs have an entry in the period's changes, keyed by the
    // part's name, while spotlight has none and must fall back to the two breakdowns, 3 GB less 1
    // GB.
    DiskMap::PeriodChanges periodChanges = changes(base, {{"xcode", 1 * GB}});
    periodChanges.systemDataParts = {{"logsCachesAndTemporary", -200 * MB}};
    // Breakdowns are keyed by snapshot date, so the baseline's one is found through the date of
    // the base snapshot; a different date would leave spotlight without a change.
    const DiskMap diskMap(latest, {}, TimelineEngine(), groupTitle, ruleTitle, periodChanges, {},
                          {{latest.date, now}, {base.date, before}});

    const auto developer =
        diskMap.children(blockOf(MapBlock::Place::ofGroup(DisplayGroup::developer), 7 * GB));
    ASSERT_TRUE(developer.has_value());
    EXPECT_EQ(ids(*developer), (std::vector<std::string>{"rule.xcode", "rule.npm"}));
    EXPECT_EQ((*developer)[0].title, "Recipe xcode");
    EXPECT_EQ((*developer)[0].change, (MapBlock::Change{Kind::grewALot, 1 * GB}));
    EXPECT_TRUE((*developer)[0].isComplete);
    // Measured now but not in the base: no history; skipped for access: incomplete.
    EXPECT_EQ((*developer)[1].change, MapBlock::Change::noHistory());
    EXPECT_FALSE((*developer)[1].isComplete);

    const auto systemData =
        diskMap.children(blockOf(MapBlock::Place::ofGroup(DisplayGroup::systemData), 9 * GB));
    ASSERT_TRUE(systemData.has_value());
    EXPECT_EQ(ids(*systemData),
              (std::vector<std::string>{"systemData.logsCachesAndTemporary", "systemData.spotlight",
                                        "systemData.swapAndSleep"}));
    const MapBlock& logs = (*systemData)[0];
    EXPECT_EQ(logs.title, "Logs, caches and temporary files");
    EXPECT_EQ(logs.change,
              (MapBlock::Change{Kind::shrank, -200 * MB})); // from the period's changes
    EXPECT_EQ((*systemData)[1].change,
              (MapBlock::Change{Kind::grewALot, 2 * GB})); // from the breakdowns
    // The baseline's part has no size and the changes no entry: no history.
    EXPECT_EQ((*systemData)[2].change, MapBlock::Change::noHistory());
    EXPECT_FALSE((*systemData)[2].isComplete);
}

TEST(DiskMapBlockBuildersTest, recipeBlocksOpenWithTwoItemsAndCompareWithTheBaseline)
{
    StorageSnapshot base =
        snapshot(start - day, 500 * GB, {measurement("a", StorageCategory::developer, 1 * GB)});
    RuleMeasurement a = measurement("a", StorageCategory::developer, 3 * GB);
    a.cloudOnlyBytes = 5;
    // A recipe can be opened when at least two of its items have bytes. Recipe "a" has three items
    // but just one with a size, and "b" has two of 1 byte each.
    std::map<std::string, std::vector<FindingItem>> items{
        {"a", {item("/x/1", 1), item("/x/2", 0), item("/x/3", 0)}},
        {"b", {item("/y/1", 1), item("/y/2", 1)}},
    };
    const DiskMap withoutEntry(snapshot(start), {}, TimelineEngine(), groupTitle, ruleTitle,
                               changes(base), {}, {}, items);
    // The recipe went from 1 GB to 3 GB, yet no change is reported: ruleBlock trusts the period's
    // changes and does not subtract the snapshots itself. The baseline just decides between "about
    // the same" and "no history".
    const MapBlock block = withoutEntry.ruleBlock(a, {});
    EXPECT_EQ(block.change,
              (MapBlock::Change{Kind::aboutTheSame, 0})); // in both, no change recorded
    EXPECT_FALSE(block.canOpen);                          // one item of at least 1 byte
    EXPECT_EQ(block.cloudOnlyBytes, 5);
    EXPECT_TRUE(
        withoutEntry.ruleBlock(measurement("b", StorageCategory::developer, 2), {}).canOpen);
    // The second argument names the recipes that were skipped for access, and being in it is
    // enough to make a block incomplete.
    EXPECT_FALSE(withoutEntry.ruleBlock(a, {"a"}).isComplete);
    // With no baseline at all, the same recipe has no history.
    EXPECT_EQ(map(snapshot(start)).ruleBlock(a, {}).change, MapBlock::Change::noHistory());
}

TEST(DiskMapBlockBuildersTest, folderBlocksAreIncompleteWhenAnythingInsideWasNotReadWhole)
{
    // Neither of the unread paths is a top folder, so Movies and Music can be found incomplete
    // just by looking for paths below them.
    FolderSizes sizes = folders({{"Movies", 5 * GB}}, {"Music/Locked"});
    sizes.partial = std::vector<std::string>{"Movies/Edits"};
    const DiskMap diskMap = map(snapshot(start));
    const Bytes deltas{{"Movies", 1 * GB}};
    // A dated change carries its own start date, which the block passes on as since. It is used
    // when the period has no delta for that path.
    const std::map<std::string, DiskMap::DatedChange> dated{
        {"Movies", {3 * GB, at(start - day)}},
        {"Pictures/Holiday.PhotosLibrary", {2 * GB, at(start - day)}}};
    struct Case {
        const char* path;
        bool complete;
        bool package;
        std::optional<Date> since;
    };
    // "Movie" is a prefix of "Movies/Edits" as text but not as a path, so matching must stop at a
    // slash. The library counts as a package through its extension in mixed case, while
    // "Pictures/app" has no dot and is a plain folder.
    const Case cases[] = {
        {"Movies", false, false, std::nullopt}, // the period's delta wins over a dated one
        {"Movie", true, false, std::nullopt},
        {"Music", false, false, std::nullopt},
        {"Music/Locked", false, false, std::nullopt},
        {"Pictures/Holiday.PhotosLibrary", true, true, at(start - day)},
        {"Pictures/app", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const MapBlock block = diskMap.folderBlock(c.path, 10 * GB, deltas, dated, sizes);
        EXPECT_EQ(block.id, std::string("folder.") + c.path);
        EXPECT_EQ(block.isComplete, c.complete);
        EXPECT_EQ(block.isPackage, c.package);
        EXPECT_EQ(block.since, c.since);
        EXPECT_TRUE(block.canOpen);
    }
    // The period's 1 GB is taken and not the dated 3 GB, in line with the missing since above.
    EXPECT_EQ(diskMap.folderBlock("Movies", 10 * GB, deltas, dated, sizes).change.delta(), 1 * GB);

    const MapBlock file = DiskMap::fileBlock("Movies/Edits/cut.mov", 5);
    EXPECT_EQ(file.id, "file.Movies/Edits/cut.mov");
    EXPECT_EQ(file.title, "cut.mov");
    EXPECT_FALSE(file.canOpen);
}

} // namespace
} // namespace korvane::disk_map_levels_test
