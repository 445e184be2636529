#include "MapTesting.h"
#include "support/CheckedNumber.h"
#include "timeline/HeroSummaryBuilder.h"
#include "timeline/SystemDataChanges.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>

namespace korvane::disk_map_top_level_test {
namespace {

using namespace maptest;
using Bytes = DiskMap::FolderBytes;
using Kind = MapBlock::Change::Kind;

SystemFacts appsFacts(std::int64_t apps)
{
    SystemFacts facts;
    facts.appsBytes = apps;
    return facts;
}

TEST(DiskMapFiguresTest, dividesTheUsedSpaceIntoGroupsAppsFoldersAndHiddenSpace)
{
    StorageSnapshot latest =
        snapshot(start, 100 * GB,
                 {measurement("dev", StorageCategory::developer, 30 * GB),
                  measurement("vm", StorageCategory::containersAndVMs, 5 * GB),
                  measurement("skipped", StorageCategory::containersAndVMs, 1 * GB),
                  measurement("loose", StorageCategory::unclassified, 9 * GB)});
    latest.system = appsFacts(10 * GB);
    latest.coverage.skippedForAccess = {"skipped"};
    std::map<Date, std::int64_t> shown{{latest.date, 7 * GB}};
    const DiskMap withoutFolders(latest, {}, TimelineEngine(), groupTitle, ruleTitle, std::nullopt,
                                 shown);
    const auto figures = withoutFolders.figures(latest);
    EXPECT_EQ(figures.groups,
              (std::map<DisplayGroup, std::int64_t>{{DisplayGroup::appleIntelligence, 0},
                                                    {DisplayGroup::developer, 30 * GB},
                                                    {DisplayGroup::virtualMachines, 6 * GB},
                                                    {DisplayGroup::systemData, 7 * GB},
                                                    {DisplayGroup::personal, 0}}));
    EXPECT_EQ(figures.incompleteGroups, std::set<DisplayGroup>{DisplayGroup::virtualMachines});
    EXPECT_EQ(figures.apps, 10 * GB);
    EXPECT_EQ(figures.folders, std::nullopt);
    EXPECT_EQ(figures.hidden, 100 * GB - 30 * GB - 6 * GB - 7 * GB - 10 * GB);
    EXPECT_EQ(figures.excess, 0);

    // Groups and applications beyond the used space leave no room: the
    // folders keep their measured sizes, nothing is hidden, and the figures
    // say by how much they exceed the used space.
    latest.volume.availableBytes = latest.volume.totalBytes - 40 * GB;
    latest.folders = folders({{"Documents", 50 * GB}, {"Movies", 5 * GB}});
    const DiskMap full(latest, {}, TimelineEngine(), groupTitle, ruleTitle, std::nullopt, shown);
    const auto crowded = full.figures(latest);
    EXPECT_EQ(crowded.folders, (Bytes{{"Documents", 50 * GB}, {"Movies", 5 * GB}}));
    EXPECT_EQ(crowded.hidden, 0);
    EXPECT_EQ(crowded.excess, (30 + 6 + 7 + 10 + 50 + 5 - 40) * GB);
    const DiskMap::Coverage coverage = full.coverage();
    EXPECT_EQ(coverage.used, 40 * GB);
    EXPECT_EQ(coverage.excess, crowded.excess);
    EXPECT_EQ(coverage.notMeasured, 0);
    EXPECT_EQ(coverage.share(), 100);
}

TEST(DiskMapFiguresTest, aDriveHasOnlyFoldersAndOtherSpace)
{
    StorageSnapshot latest =
        snapshot(start, 100 * GB, {measurement("dev", StorageCategory::developer, 30 * GB)});
    latest.system = appsFacts(10 * GB);
    latest.folders =
        folders({{"Library", 20 * GB}, {"Backups", 70 * GB}, {"Broken", 1 * GB}}, {"Broken"});
    DiskMap drive = map(latest);
    drive.setIsDrive(true);
    const auto figures = drive.figures(latest);
    EXPECT_TRUE(figures.groups.empty());
    EXPECT_TRUE(figures.incompleteGroups.empty());
    EXPECT_EQ(figures.apps, std::nullopt);
    EXPECT_EQ(figures.folders, (Bytes{{"Backups", 70 * GB}, {"Library", 20 * GB}}));
    EXPECT_EQ(figures.unreadable, std::set<std::string>{"Broken"});
    EXPECT_EQ(figures.hidden, 10 * GB);

    latest.volume.availableBytes = latest.volume.totalBytes - 45 * GB;
    DiskMap small = map(latest);
    small.setIsDrive(true);
    const auto over = small.figures(latest);
    EXPECT_EQ(over.folders, (Bytes{{"Backups", 70 * GB}, {"Library", 20 * GB}}));
    EXPECT_EQ(over.excess, 45 * GB);
    EXPECT_EQ(over.hidden, 0);
}

TEST(DiskMapGroupDeltaTest, newlyMeasuredRecipesCountAsGrowthOnlyWhenSmall)
{
    struct Case {
        const char* name;
        std::int64_t measuredBefore; // the group's recipe that the base measured too
        std::int64_t newRecipe;      // a recipe of the group the base did not measure
        std::optional<std::int64_t> expected;
    };
    // The recipe changes that count: "old" (+300 MB) and "moved" (+50 MB),
    // which the recipes place in the group although the snapshot measured
    // it elsewhere; "other" is another group's, "unknown" has no category.
    const Case cases[] = {
        {"30 % new is too much", 1'400 * MB, 600 * MB, std::nullopt},
        {"20 % new counts as growth with the changes", 1'600 * MB, 400 * MB, 750 * MB},
        {"above 999,999,999 new bytes", 9 * GB, 1 * GB, std::nullopt},
        {"all of the group is new", 0, 1 * GB, std::nullopt},
        {"nothing new", 2 * GB, 0, 350 * MB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StorageSnapshot base =
            snapshot(start, 500 * GB,
                     {measurement("old", StorageCategory::developer, 1 * GB),
                      measurement("other", StorageCategory::userFiles, 1 * GB),
                      measurement("moved", StorageCategory::userFiles, 1 * GB)});
        StorageSnapshot latest =
            snapshot(start + day, 500 * GB,
                     {measurement("other", StorageCategory::userFiles, 6 * GB),
                      measurement("moved", StorageCategory::userFiles, 1 * GB)});
        if (c.measuredBefore > 0) {
            latest.measurements["old"] =
                measurement("old", StorageCategory::developer, c.measuredBefore);
        }
        if (c.newRecipe > 0) {
            latest.measurements["new"] =
                measurement("new", StorageCategory::packageCaches, c.newRecipe);
        }
        const auto periodChanges = changes(
            base, {{"old", 300 * MB}, {"other", 5 * GB}, {"moved", 50 * MB}, {"unknown", 1 * GB}});
        const DiskMap diskMap =
            map(latest, periodChanges, {rule("moved", StorageCategory::developer)});
        EXPECT_EQ(diskMap.groupDelta(DisplayGroup::developer, periodChanges), c.expected);
    }
}

// The top level of a startup disk whose every figure is known in both
// snapshots:
//   base:   500 GB used, developer 10 GB, apps 9 GB, Documents 28 GB
//   latest: 505 GB used, developer 11 GB, apps 10 GB, Documents 30 GB
// The blocks' deltas add up to 4 GB, so the hidden space took 1 GB.
struct TopLevelFixture {
    StorageSnapshot base =
        snapshot(start, 500 * GB, {measurement("dev", StorageCategory::developer, 10 * GB)});
    StorageSnapshot latest = snapshot(start + 2 * day, 505 * GB,
                                      {measurement("dev", StorageCategory::developer, 11 * GB)});
    std::vector<StorageSnapshot> history;

    TopLevelFixture()
    {
        base.system = appsFacts(9 * GB);
        base.folders = folders({{"Documents", 28 * GB}});
        latest.system = appsFacts(10 * GB);
        latest.folders = folders({{"Documents", 30 * GB}});
    }

    DiskMap diskMap() const
    {
        return map(latest, changes(base, {{"dev", 1 * GB}}, 5 * GB), {}, history);
    }
};

TEST(DiskMapTopLevelTest, theHiddenSpaceTakesWhatTheOtherBlocksDoNotExplain)
{
    const TopLevelFixture fixture;
    const auto blocks = fixture.diskMap().topBlocks();
    // The hidden block stands last whatever its size.
    EXPECT_EQ(ids(blocks),
              (std::vector<std::string>{"folder.Documents", "group.developer", "apps", "hidden"}));
    // Each grew by less than a quarter of its earlier size.
    EXPECT_EQ(find(blocks, "group.developer")->change, (MapBlock::Change{Kind::grew, 1 * GB}));
    EXPECT_EQ(find(blocks, "group.developer")->title, "Group developer");
    EXPECT_EQ(find(blocks, "apps")->change, (MapBlock::Change{Kind::grew, 1 * GB}));
    EXPECT_EQ(find(blocks, "folder.Documents")->change, (MapBlock::Change{Kind::grew, 2 * GB}));
    const MapBlock& hidden = blocks.back();
    EXPECT_EQ(hidden.bytes, 505 * GB - 11 * GB - 10 * GB - 30 * GB);
    EXPECT_EQ(hidden.title, "Hidden by the system");
    EXPECT_TRUE(hidden.isComplete);
    EXPECT_EQ(hidden.change, (MapBlock::Change{Kind::grew, 1 * GB}));
    EXPECT_FALSE(hidden.canOpen); // nothing to show inside without macOS or Trash sizes
}

TEST(DiskMapTopLevelTest, theHiddenSpaceHasNoHistoryWhenTheDeltasAreNotComparable)
{
    struct Case {
        const char* name;
        void (*change)(TopLevelFixture&);
    };
    const Case cases[] = {
        {"unreadable folders changed",
         [](TopLevelFixture& f) { f.latest.folders->unreadable = {"Documents/Private"}; }},
        {"partial folders changed",
         [](TopLevelFixture& f) {
             f.base.folders->partial = std::vector<std::string>{"Documents/Big"};
         }},
        {"the apps were not measured before", [](TopLevelFixture& f) { f.base.system.reset(); }},
        {"the base had no folder sizes", [](TopLevelFixture& f) { f.base.folders.reset(); }},
        {"a folder's change comes from a later snapshot",
         [](TopLevelFixture& f) {
             f.latest.folders->bytes["Movies"] = 3 * GB;
             StorageSnapshot middle = snapshot(start + day);
             middle.folders = folders({{"Movies", 2 * GB}});
             f.history = {f.base, middle, f.latest};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopLevelFixture fixture;
        c.change(fixture);
        const auto blocks = fixture.diskMap().topBlocks();
        EXPECT_EQ(blocks.back().id, "hidden");
        EXPECT_EQ(blocks.back().change, MapBlock::Change::noHistory());
    }

    TopLevelFixture fixture;
    fixture.latest.folders->bytes["Movies"] = 3 * GB;
    StorageSnapshot middle = snapshot(start + day);
    middle.folders = folders({{"Movies", 2 * GB}});
    fixture.history = {fixture.latest, middle, fixture.base};
    const auto blocks = fixture.diskMap().topBlocks();
    const MapBlock* movies = find(blocks, "folder.Movies");
    ASSERT_NE(movies, nullptr);
    EXPECT_EQ(movies->since, middle.date);
    EXPECT_EQ(movies->change, (MapBlock::Change{Kind::grewALot, 1 * GB}));
    EXPECT_EQ(find(blocks, "folder.Documents")->since, std::nullopt);
}

TEST(DiskMapTopLevelTest, withoutChangesEveryBlockHasNoHistory)
{
    TopLevelFixture fixture;
    const auto blocks = map(fixture.latest).topBlocks();
    ASSERT_EQ(blocks.size(), 4U);
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.id);
        EXPECT_EQ(block.change, MapBlock::Change::noHistory());
    }
}

TEST(DiskMapTopLevelTest, smallGroupsAndManyFoldersAreGatheredAndTheHiddenBlockStandsLast)
{
    StorageSnapshot latest = snapshot(start, 500 * GB,
                                      {measurement("tiny", StorageCategory::developer, 1),
                                       measurement("none", StorageCategory::containersAndVMs, 0)});
    latest.system = appsFacts(10 * GB);
    latest.system->macOSBytes = 12 * GB;
    latest.folders = FolderSizes{};
    for (int i = 0; i < 35; ++i) {
        latest.folders->bytes[fmt::format("Folder{:02}", i)] = 10 * GB;
    }
    const auto blocks = map(latest).topBlocks();
    ASSERT_EQ(blocks.size(), 32U);
    // Equal sizes in id order: apps, then the folders up to the limit.
    EXPECT_EQ(blocks[0].id, "apps");
    EXPECT_EQ(blocks[1].id, "folder.Folder00");
    const MapBlock& smaller = blocks[30];
    EXPECT_EQ(smaller.id, "smaller.top");
    EXPECT_EQ(smaller.members, 7);
    // A group of 1 byte has a block (gathered, being small); one of 0 has none.
    EXPECT_NE(find(smaller.children, "group.developer"), nullptr);
    EXPECT_EQ(find(smaller.children, "group.virtualMachines"), nullptr);
    EXPECT_EQ(find(blocks, "group.virtualMachines"), nullptr);
    // The hidden block comes after Smaller items although it is the largest.
    const MapBlock& hidden = blocks[31];
    EXPECT_EQ(hidden.id, "hidden");
    EXPECT_EQ(hidden.bytes, 500 * GB - 350 * GB - 10 * GB - 1);
    EXPECT_TRUE(hidden.canOpen);
}

TEST(DiskMapTopLevelTest, theHiddenBlockSaysWhetherItWasMeasured)
{
    struct Case {
        const char* name;
        bool drive;
        bool withFolders;
        bool withApps;
        std::vector<std::string> unreadable;
        const char* title;
        bool complete;
    };
    const Case cases[] = {
        {"startup disk", false, true, true, {}, "Hidden by the system", true},
        {"drive", true, true, false, {}, "Other space", true},
        {"drive with an unreadable top folder",
         true,
         true,
         false,
         {"Private"},
         "Not measured yet",
         false},
        {"nested unreadable folders do not count",
         true,
         true,
         false,
         {"Docs/Private"},
         "Other space",
         true},
        {"drive without folder sizes", true, false, false, {}, "Not measured yet", false},
        {"startup disk without applications", false, true, false, {}, "Not measured yet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot latest =
            snapshot(start, 100 * GB, {measurement("dev", StorageCategory::developer, 5 * GB)});
        if (c.withApps) {
            latest.system = appsFacts(5 * GB);
        }
        if (c.withFolders) {
            latest.folders = folders({{"Docs", 10 * GB}}, c.unreadable);
        }
        DiskMap diskMap = map(latest);
        diskMap.setIsDrive(c.drive);
        const auto blocks = diskMap.topBlocks();
        EXPECT_EQ(blocks.back().id, "hidden");
        EXPECT_EQ(blocks.back().title, c.title);
        EXPECT_EQ(blocks.back().isComplete, c.complete);
        if (c.drive) {
            for (const auto& block : blocks) {
                EXPECT_TRUE(block.place.kind == MapBlock::Place::Kind::folder ||
                            block.place.kind == MapBlock::Place::Kind::hidden)
                    << block.id;
            }
        }
    }
}

// A Linux scan with the system places: the top level names the system, the
// applications, the Trash, the containers' storage and the rest of the disk
// outside the home by its folders; System Data its named parts; the home's
// own folders less what recipes and places inside them hold, its hidden
// folders being System Data's application data and caches. What none of them
// holds is the one hatched block, and it equals what System Data leaves
// unexplained.
//
//   used 100 GB    dev recipe 10 GB in ~/.rustup        vm recipe 2 GB
//   home  Documents 20 GB, Applications 5 GB (AppImages 4 GB), .rustup 12 GB,
//         .cache 3 GB (caches), .config 1 GB (the appData.config place)
//   places  /usr 15 GB, journal 2 GB, docker 6 GB, elsewhere /srv 20 GB,
//           /var 5 GB; Trash 1 GB
// A Linux computer whose system places were measured: 100 GB in use, of
// which the figures name 92 GB; 8 GB none of them holds.
struct LinuxComputer {
    std::vector<ClassificationRule> rules;
    StorageSnapshot latest;
};

LinuxComputer linuxComputer()
{
    std::vector<ClassificationRule> rules{
        rule("dev", StorageCategory::developer, {"~/.rustup"}),
        rule("vm", StorageCategory::containersAndVMs, {"/var/lib/vm"})};
    StorageSnapshot latest =
        snapshot(start, 100 * GB,
                 {measurement("dev", StorageCategory::developer, 10 * GB),
                  measurement("vm", StorageCategory::containersAndVMs, 2 * GB)});
    latest.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    latest.folders = folders({{"Documents", 20 * GB},
                              {"Applications", 5 * GB},
                              {".rustup", 12 * GB},
                              {".rustup/toolchains", 12 * GB},
                              {".cache", 3 * GB},
                              {".config", 1 * GB}});
    const auto figure = [](std::int64_t bytes) { return SystemPlaceFigure{bytes, false, {}, {}}; };
    SystemFacts facts;
    facts.places = std::map<std::string, SystemPlaceFigure>{
        {"system.usr", figure(15 * GB)},
        {"appData.config", figure(1 * GB)},
        {"applications.appImages", figure(4 * GB)},
        {"containers.docker", figure(6 * GB)},
        {"logs.journal", figure(2 * GB)},
        {"elsewhere.folders", SystemPlaceFigure{25 * GB, false, {}, Bytes{{"/srv", 20 * GB},
                                                                          {"/var", 5 * GB}}}},
    };
    facts.macOSBytes = 15 * GB;
    facts.trashBytes = 1 * GB;
    latest.system = facts;
    return {rules, latest};
}

TEST(DiskMapTopLevelTest, aLinuxMapNamesTheSystemOutsideTheHomeByItsParts)
{
    auto [rules, latest] = linuxComputer();
    const auto figure = [](std::int64_t bytes) { return SystemPlaceFigure{bytes, false, {}, {}}; };
    const DiskMap diskMap(latest, {}, TimelineEngine(rules), groupTitle, ruleTitle, std::nullopt);

    const auto figures = diskMap.figures(latest);
    EXPECT_TRUE(figures.placed);
    EXPECT_EQ(figures.groups.at(DisplayGroup::developer), 10 * GB);
    EXPECT_EQ(figures.groups.at(DisplayGroup::virtualMachines), 8 * GB);
    // App data: ~/.config's place and .rustup less its recipe; caches:
    // ~/.cache; the journal.
    EXPECT_EQ(figures.groups.at(DisplayGroup::systemData), 1 * GB + 2 * GB + 3 * GB + 2 * GB);
    EXPECT_EQ(figures.apps, 4 * GB);
    EXPECT_EQ(figures.system, 15 * GB);
    EXPECT_EQ(figures.trash, 1 * GB);
    EXPECT_EQ(figures.elsewhere, (Bytes{{"/srv", 20 * GB}, {"/var", 5 * GB}}));
    EXPECT_EQ(figures.folders, (Bytes{{"Applications", 1 * GB}, {"Documents", 20 * GB}}));
    EXPECT_EQ(figures.hidden, 100 * GB - (10 + 8 + 8 + 4 + 15 + 1 + 25 + 21) * GB);

    const auto blocks = diskMap.topBlocks();
    EXPECT_EQ(ids(blocks),
              (std::vector<std::string>{"elsewhere./srv", "folder.Documents", "system",
                                        "group.developer", "group.systemData",
                                        "group.virtualMachines", "elsewhere./var", "apps",
                                        "folder.Applications", "trash", "hidden"}));
    const MapBlock& hidden = blocks.back();
    EXPECT_EQ(hidden.title, "Not measured yet");
    EXPECT_FALSE(hidden.isComplete);
    EXPECT_FALSE(hidden.canOpen);
    EXPECT_EQ(find(blocks, "system")->place.kind, MapBlock::Place::Kind::macOS);
    EXPECT_EQ(find(blocks, "elsewhere./srv")->place.value, "/srv");

    // The hatched block is what System Data leaves unexplained.
    const SystemDataBreakdown breakdown = diskMap.systemDataBreakdown(latest);
    ASSERT_TRUE(breakdown.total) << rawValue(*breakdown.missingTotal);
    EXPECT_EQ(breakdown.part(SystemDataBreakdown::PartID::notExplained)->bytes, hidden.bytes);
    EXPECT_EQ(diskMap.unmeasured(), DiskMap::Unmeasured::outsideHome);

    // A system place only root can read, unknown without the helper: that
    // is why; an unreadable home folder goes first.
    latest.system->places->at("logs.journal") =
        SystemPlaceFigure{std::nullopt, false, SystemPlaceProblem::needsHelper, {}};
    EXPECT_EQ(DiskMap(latest, {}, TimelineEngine(rules), groupTitle, ruleTitle, std::nullopt)
                  .unmeasured(),
              DiskMap::Unmeasured::needsHelper);
    latest.folders->unreadable = {"Projects"};
    EXPECT_EQ(DiskMap(latest, {}, TimelineEngine(rules), groupTitle, ruleTitle, std::nullopt)
                  .unmeasured(),
              DiskMap::Unmeasured::unreadableFolders);

    // The rest of the disk, walked while the disk fills, comes to more than
    // the used space leaves (33 GB): every figure keeps its measured size and
    // the excess is said.
    latest.folders->unreadable.clear();
    latest.system->places->at("logs.journal") = figure(2 * GB);
    latest.system->places->at("elsewhere.folders").folders = Bytes{{"/srv", 80 * GB},
                                                                   {"/var", 5 * GB}};
    const auto crowded = DiskMap(latest, {}, TimelineEngine(rules), groupTitle, ruleTitle,
                                 std::nullopt)
                             .figures(latest);
    EXPECT_EQ(crowded.folders, (Bytes{{"Applications", 1 * GB}, {"Documents", 20 * GB}}));
    EXPECT_EQ(crowded.elsewhere, (Bytes{{"/srv", 80 * GB}, {"/var", 5 * GB}}));
    EXPECT_EQ(crowded.hidden, 0);
    EXPECT_EQ(crowded.excess, (80 + 5 - 33) * GB);
}

// A reflinked copy of Documents (cp -a --reflink) measures 20 GB like its
// original while the used space holds their blocks once: the home's
// measurement says how much its folders count again, the hatched block keeps
// what none of the places holds (8 GB) and its reason, and only what the
// shared bytes leave unexplained is blamed on changes. System Data's own
// breakdown (Home's "Not measured yet") says the same.
TEST(DiskMapTopLevelTest, copiesThatShareTheirSpaceKeepTheHatchedBlockAndAreNamed)
{
    struct Case {
        const char* name;
        std::int64_t copy;         // the measured size of Documents-copy
        std::int64_t countedAgain; // what the home's folders count again
        std::int64_t hidden;
        std::int64_t excess;
        std::string sentence;
    };
    const Case cases[] = {
        {"no copy", 0, 0, 8 * GB, 0, ""},
        {"a whole reflinked copy", 20 * GB, 20 * GB, 8 * GB, 0,
         "The measured sizes add up to 20 GB more than the space in use: copies that share "
         "their space on disk (reflinked copies) count it in each place. Each size is shown as "
         "measured."},
        {"a copy partly written anew", 20 * GB, 15 * GB, 3 * GB, 0,
         "The measured sizes add up to 15 GB more than the space in use: copies that share "
         "their space on disk (reflinked copies) count it in each place. Each size is shown as "
         "measured."},
        {"a copy and 10 GB written while measuring", 30 * GB, 20 * GB, 0, 2 * GB,
         "The measured sizes add up to 22 GB more than the space in use: copies that share "
         "their space on disk (reflinked copies) count 20 GB of it in each place, and files "
         "changed while Korvane measured them. Each size is shown as measured."},
        {"written while measuring, no copy", 10 * GB, 0, 0, 2 * GB,
         "The measured sizes add up to 2 GB more than the space in use: files changed while "
         "Korvane measured them. Each size is shown as measured."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [rules, latest] = linuxComputer();
        if (c.copy > 0) {
            latest.folders->bytes["Documents-copy"] = c.copy;
        }
        latest.folders->sharedCountedAgain = c.countedAgain;
        const DiskMap diskMap(latest, {}, TimelineEngine(rules), groupTitle, ruleTitle,
                              std::nullopt);
        const auto figures = diskMap.figures(latest);
        EXPECT_EQ(figures.hidden, c.hidden);
        EXPECT_EQ(figures.excess, c.excess);
        const DiskMap::Coverage coverage = diskMap.coverage();
        EXPECT_EQ(coverage.notMeasured, c.hidden);
        EXPECT_EQ(coverage.reason, DiskMap::Unmeasured::outsideHome);
        EXPECT_EQ(DiskMap::excessSentence(coverage.excess, coverage.sharedAgain), c.sentence);
        const SystemDataBreakdown breakdown = diskMap.systemDataBreakdown(latest);
        EXPECT_EQ(breakdown.notMeasuredBytes(), c.hidden);
        const auto blocks = diskMap.topBlocks();
        EXPECT_EQ(blocks.back().id == "hidden", c.hidden > 0);
    }
}

// System Data's growth is one figure: the change of what the map, Home and
// its own page show as System Data (its named parts, where the system's
// places are measured). A day on which the journal grew 1 GB and 7 GB more
// came into use where no measured place holds it: the map's System Data
// block, the headline's System Data row and the changes' shown figure each
// say 1 GB; the 7 GB are the hatched block's, and the 8 GB change of the
// total is the total's alone.
TEST(DiskMapTopLevelTest, systemDataGrowsByWhatItShowsOnTheMapAndInTheHeadline)
{
    const auto figure = [](std::int64_t bytes) { return SystemPlaceFigure{bytes, false, {}, {}}; };
    const auto placed = [&](double seconds, std::int64_t used, std::int64_t journal,
                            std::int64_t id) {
        StorageSnapshot snapshot = korvane::testing::snapshot(seconds, used, {}, id);
        snapshot.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
        snapshot.folders = folders({{"Documents", 20 * GB}});
        SystemFacts facts;
        facts.places = std::map<std::string, SystemPlaceFigure>{
            {"system.usr", figure(15 * GB)},
            {"logs.journal", figure(journal)},
        };
        facts.macOSBytes = 15 * GB;
        facts.trashBytes = 1 * GB;
        snapshot.system = facts;
        return snapshot;
    };
    // used 40 GB: Documents 20, /usr 15, Trash 1, journal 1, hatched 3.
    const StorageSnapshot earlier = placed(start - 86'400, 40 * GB, 1 * GB, 1);
    // used 48 GB: the journal 2 GB, the hatched block 10 GB.
    const StorageSnapshot latest = placed(start, 48 * GB, 2 * GB, 2);
    const std::vector<StorageSnapshot> history{earlier, latest};
    const TimelineEngine engine;
    const Date now = latest.date.addingSeconds(60);

    const SystemDataChanges changes =
        SystemDataChanges::make(history, now.addingSeconds(-604'800), engine);
    EXPECT_EQ(changes.totalBytes, 8 * GB);
    EXPECT_EQ(changes.shownBytes, 1 * GB);

    const auto period =
        DiskMap::PeriodChanges::make(MapPeriod::thisWeek, latest, history, engine, now);
    ASSERT_TRUE(period);
    const DiskMap diskMap(latest, history, engine, groupTitle, ruleTitle, period);
    const auto blocks = diskMap.topBlocks();
    ASSERT_NE(find(blocks, "group.systemData"), nullptr);
    EXPECT_EQ(find(blocks, "group.systemData")->bytes, 2 * GB);
    EXPECT_EQ(find(blocks, "group.systemData")->change.bytes, 1 * GB);
    ASSERT_NE(find(blocks, "hidden"), nullptr);
    EXPECT_EQ(find(blocks, "hidden")->bytes, 10 * GB);

    const HeroSummary hero = heroSummary(engine, history, now);
    const auto row = std::ranges::find(hero.rows, title(EventGroup::systemData), &HeroRow::title);
    ASSERT_NE(row, hero.rows.end());
    EXPECT_EQ(row->bytes, 1 * GB);
    EXPECT_EQ(hero.usedDelta, 8 * GB);
}

// Stored sizes are read from outside: the largest and smallest values
// anywhere must give sums that stop at the limits, never wrap.
// A Steam library under /srv on the data volume, which the scan set apart
// from the rest of the volume: a games block of its own, never part of the
// hatched block, and System Data leaves it out of its total. The hatched
// block's reason is the one that holds: a place nothing of which was read,
// the helper, or else space no place holds (beside places read all but some
// items, which it names without blaming them for all of it).
//
//   used 100 GB   system 15 GB, Trash 1 GB, Documents 20 GB,
//                 elsewhere /srv 9 GB, games 11 GB (the library under /srv)
TEST(DiskMapTopLevelTest, gamesOutsideTheHomeAreABlockAndTheHatchedBlockSaysTheTrueReason)
{
    StorageSnapshot latest = snapshot(start, 100 * GB, {});
    latest.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
    latest.folders = folders({{"Documents", 20 * GB}});
    const auto figure = [](std::int64_t bytes) { return SystemPlaceFigure{bytes, false, {}, {}}; };
    SystemFacts facts;
    facts.places = std::map<std::string, SystemPlaceFigure>{
        {"system.usr", figure(15 * GB)},
        {"logs.journal", figure(2 * GB)},
        {"elsewhere.folders", SystemPlaceFigure{9 * GB, false, {}, Bytes{{"/srv", 9 * GB}}}},
    };
    facts.gameFolders = figure(11 * GB);
    facts.macOSBytes = 15 * GB;
    facts.trashBytes = 1 * GB;
    latest.system = facts;
    const auto mapOf = [](const StorageSnapshot& snapshot) {
        return DiskMap(snapshot, {}, TimelineEngine(), groupTitle, ruleTitle, std::nullopt);
    };

    const auto blocks = mapOf(latest).topBlocks();
    const MapBlock* games = find(blocks, "games");
    ASSERT_NE(games, nullptr) << fmt::format("{}", fmt::join(ids(blocks), " "));
    EXPECT_EQ(games->bytes, 11 * GB);
    EXPECT_EQ(games->place.kind, MapBlock::Place::Kind::games);
    EXPECT_TRUE(games->isComplete);
    EXPECT_EQ(find(blocks, "elsewhere./srv")->bytes, 9 * GB);
    const std::int64_t hidden = 100 * GB - (15 + 1 + 20 + 9 + 11 + 2) * GB;
    EXPECT_EQ(find(blocks, "hidden")->bytes, hidden);
    const SystemDataBreakdown breakdown = mapOf(latest).systemDataBreakdown(latest);
    ASSERT_TRUE(breakdown.total);
    EXPECT_EQ(breakdown.part(SystemDataBreakdown::PartID::notExplained)->bytes, hidden)
        << "System Data leaves the games out as the map does";

    using Unmeasured = DiskMap::Unmeasured;
    const SystemPlaceFigure unread{std::nullopt, false, SystemPlaceProblem::unreadable, {}};
    const SystemPlaceFigure readButSome{2 * GB, true, SystemPlaceProblem::unreadable, {}};
    const SystemPlaceFigure forTheHelper{std::nullopt, false, SystemPlaceProblem::needsHelper, {}};
    struct Case {
        const char* name;
        std::optional<SystemPlaceFigure> journal;
        std::optional<SystemPlaceFigure> gameFolders;
        bool pending;
        Unmeasured reason;
        std::optional<LocalSnapshotInfo> snapshots = std::nullopt;
    };
    // snapper's snapshots as the helper read them: with quotas off btrfs
    // gives no size; with a quota group over more than them, at least
    // what they alone hold; without the helper, nothing at all.
    const auto snapper = [](std::optional<std::int64_t> bytes, bool partial,
                            std::optional<SystemPlaceProblem> problem) {
        LocalSnapshotInfo info;
        info.tools = {"snapper"};
        info.snapper = LocalSnapshotInfo::ToolSnapshots{
            .count = 12, .bytes = bytes, .bytesArePartial = partial, .sizeProblem = problem};
        return info;
    };
    const LocalSnapshotInfo quotasOff = snapper(std::nullopt, false, SystemPlaceProblem::quotasOff);
    const LocalSnapshotInfo shared =
        snapper(2 * GB, true, SystemPlaceProblem::sharedBetweenSnapshots);
    const Case cases[] = {
        {"everything read", std::nullopt, std::nullopt, false, Unmeasured::outsideHome},
        {"a place read all but some items", readButSome, std::nullopt, false,
         Unmeasured::outsideHomeOrUnreadItems},
        {"a game folder read all but some items", std::nullopt, readButSome, false,
         Unmeasured::outsideHomeOrUnreadItems},
        {"a place nothing of which was read", unread, std::nullopt, false,
         Unmeasured::unreadablePlaces},
        {"a game folder nothing of which was read", std::nullopt, unread, false,
         Unmeasured::unreadablePlaces},
        {"a place only root can read", forTheHelper, readButSome, false, Unmeasured::needsHelper},
        {"the folders still measured", forTheHelper, std::nullopt, true,
         Unmeasured::foldersPending},
        {"snapshots btrfs can't size, the helper reached", std::nullopt, readButSome, false,
         Unmeasured::unsizedSnapshots, quotasOff},
        {"snapshots btrfs can't size, a place nothing of which was read", unread, std::nullopt,
         false, Unmeasured::unsizedSnapshots, quotasOff},
        {"snapshots sized at least", std::nullopt, readButSome, false,
         Unmeasured::partlySizedSnapshots, shared},
        {"snapshots sized at least, a place nothing of which was read", unread, std::nullopt, false,
         Unmeasured::unreadablePlaces, shared},
        {"snapshots sized exactly", std::nullopt, std::nullopt, false, Unmeasured::outsideHome,
         snapper(3 * GB, false, std::nullopt)},
        {"snapshots the helper wasn't there to list", std::nullopt, std::nullopt, false,
         Unmeasured::needsHelper, snapper(std::nullopt, false, SystemPlaceProblem::needsHelper)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StorageSnapshot changed = latest;
        changed.id = 7;
        if (test.journal) {
            changed.system->places->at("logs.journal") = *test.journal;
        }
        if (test.gameFolders) {
            changed.system->gameFolders = *test.gameFolders;
        }
        changed.system->localSnapshots = test.snapshots;
        TimelineEngine engine;
        if (test.pending) {
            engine.foldersPending = {7};
        }
        const DiskMap diskMap(changed, {}, engine, groupTitle, ruleTitle, std::nullopt);
        EXPECT_EQ(diskMap.unmeasured(), test.reason);
        EXPECT_EQ(DiskMap::unmeasured(changed, engine.foldersPending), test.reason)
            << "Home reads the map's rule";
    }
}

TEST(DiskMapTopLevelTest, extremeSizesNeverOverflow)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::vector<ClassificationRule> rules{rule("a", StorageCategory::developer, {"~/A/x"}),
                                                rule("b", StorageCategory::userFiles, {"~/B"})};
    StorageSnapshot base = snapshot(start, 0, {measurement("a", StorageCategory::developer, max)});
    base.volume.totalBytes = min;
    base.volume.availableBytes = max;
    base.folders = folders({{"A", max}, {"B", max}, {"A/x", max}});
    base.system = appsFacts(max);
    StorageSnapshot latest = snapshot(start + day, 0,
                                      {measurement("a", StorageCategory::developer, max),
                                       measurement("b", StorageCategory::userFiles, max),
                                       measurement("c", StorageCategory::containersAndVMs, max)});
    latest.volume.totalBytes = max;
    latest.volume.availableBytes = min;
    latest.folders = folders({{"A", max}, {"B", max}, {"C", max}, {"A/x", max}, {"A/y", max}});
    latest.folders->cloudOnly = std::map<std::string, std::int64_t>{{"A", max}};
    latest.system = appsFacts(max);
    latest.system->macOSBytes = max;
    latest.system->trashBytes = max;
    auto periodChanges = changes(base, {{"a", max}, {"b", min}}, min, max);
    periodChanges.systemDataParts = {{"spotlight", min}};
    const DiskMap diskMap = map(latest, periodChanges, rules, {base, latest});

    const auto blocks = diskMap.topBlocks();
    ASSERT_FALSE(blocks.empty());
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.id);
        EXPECT_GE(block.bytes, 0);
        EXPECT_FALSE(diskMap.sentence(block).empty());
        if (const auto level = diskMap.children(block)) {
            for (const auto& child : *level) {
                EXPECT_FALSE(diskMap.sentence(child).empty());
            }
        }
    }
    MeasuredFolder measured;
    measured.path = "A";
    measured.folders = {{"A/x", max}, {"A/y", max}};
    measured.files = max;
    measured.fileSizes = {{"A/f", max}, {"A/g", max}};
    EXPECT_EQ(measured.total(), max);
    // Subfolders and files of the largest size: the level adds up to the
    // folder's total, both stopping at the limit.
    const auto level = diskMap.measuredFolderBlocks("A", measured);
    std::vector<std::int64_t> sizes;
    for (const auto& block : level) {
        EXPECT_EQ(block.bytes, max) << block.id;
        sizes.push_back(block.bytes);
    }
    EXPECT_GE(sizes.size(), 2u);
    EXPECT_EQ(saturatingSum(sizes), measured.total());
    EXPECT_FALSE(diskMap.measuredFolderDetailBlocks("A", measured, {}, "/home/x").empty());
}

} // namespace
} // namespace korvane::disk_map_top_level_test
