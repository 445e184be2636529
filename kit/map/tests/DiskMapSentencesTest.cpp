/*
 * Pins the wording DiskMap gives its blocks. The tests build a StorageSnapshot with the maptest
 * helpers, add a baseline or system facts where the wording depends on them, make a DiskMap from
 * it and compare the sentence it returns with the expected text. The tables walk through the cases
 * that change the wording: the kind of change, a known or unknown start, bytes kept in the cloud,
 * and the reasons for space not measured. The last test swaps in a catalogue of its own to show
 * that the texts are found by key.
 */
#include "MapTesting.h"
#include "testing/CatalogueGuard.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>

namespace korvane::disk_map_sentences_test {
namespace {

using namespace maptest;
using Kind = MapBlock::Change::Kind;
using PlaceKind = MapBlock::Place::Kind;

// The latest snapshot is two days after the baseline, a Tuesday.
const double latestDate = start + 2 * day;

// The title is the fixed word "title", which no expected sentence contains: a folder block is
// named from its place's path, so "Movies/videos_rendered" reads "videos_rendered (in Movies)".
// Passing false for complete turns the size into "At least".
MapBlock folderBlock(std::string path, std::int64_t bytes, MapBlock::Change change,
                     bool complete = true)
{
    return MapBlock::make("folder." + path, MapBlock::Place::withValue(PlaceKind::folder, path),
                          "title", bytes, complete, change);
}

// Expected sizes go through the formatter too, so these tests pin the words around a size and not
// how the number itself is written.
std::string size(std::int64_t bytes)
{
    return ByteFormat::string(bytes);
}

TEST(DiskMapSentencesTest, nameSizeChangeAndPeriod)
{
    // The baseline at start supplies the "since Tuesday" of the sentences below; a map made
    // without changes has no such ending.
    const DiskMap diskMap = map(snapshot(latestDate), changes(snapshot(start)));
    // A change is its kind and its signed bytes. grewALot reads "grew" just as grew does, so the
    // sentence doesn't show the difference between the two kinds.
    const MapBlock rendered =
        folderBlock("Movies/videos_rendered", 18'800 * MB, {Kind::grewALot, 12'500 * MB});
    EXPECT_EQ(diskMap.sentence(rendered), "videos_rendered (in Movies): " + size(18'800 * MB) +
                                              ", grew " + size(12'500 * MB) + " since Tuesday.");

    // A block's own date wins over the baseline's.
    MapBlock since = rendered;
    // One day before the latest snapshot reads "yesterday", where the baseline, two days before
    // it, is named by its weekday.
    since.since = at(latestDate - day);
    EXPECT_EQ(diskMap.sentence(since), "videos_rendered (in Movies): " + size(18'800 * MB) +
                                           ", grew " + size(12'500 * MB) + " since yesterday.");

    struct Case {
        const char* name;
        MapBlock block;
        std::string expected;
    };
    // Unlike a folder, a rule's block is named by its title. The change is negative, yet the
    // expected text has 1,500 MB without a sign, since "shrank" already gives the direction.
    MapBlock rule = MapBlock::make("rule.x", MapBlock::Place::withValue(PlaceKind::rule, "x"),
                                   "Xcode caches", 2 * GB, true, {Kind::shrank, -1'500 * MB});
    MapBlock same = rule;
    // The kind alone picks the wording: the 5 bytes lost are not mentioned.
    same.change = {Kind::aboutTheSame, -5};
    MapBlock fresh = rule;
    // Without history the period is left out as well, although this map has a baseline.
    fresh.change = MapBlock::Change::noHistory();
    // Being complete gives this block the ordinary sentence. The same place made incomplete, as in
    // theGreyBlockSaysWhyItIsGrey, gets an explanation in place of the change.
    MapBlock hidden = MapBlock::make("hidden", MapBlock::Place::ofKind(PlaceKind::hidden),
                                     "Hidden by macOS", 3 * GB, true, {Kind::grew, 200 * MB});
    const Case cases[] = {
        {"shrank", rule,
         "Xcode caches: " + size(2 * GB) + ", shrank " + size(1'500 * MB) + " since Tuesday."},
        {"about the same", same,
         "Xcode caches: " + size(2 * GB) + ", about the same since Tuesday."},
        {"no history", fresh, "Xcode caches: " + size(2 * GB) + ", no history yet."},
        {"a complete hidden block reads like any other", hidden,
         "Hidden by macOS: " + size(3 * GB) + ", grew " + size(200 * MB) + " since Tuesday."},
    };
    for (const Case& c : cases) {
        // The assertion in the loop is the same for all cases, so a failure can be told apart only
        // by this name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diskMap.sentence(c.block), c.expected);
    }
}

TEST(DiskMapSentencesTest, withoutAStartTheSentenceEndsAtTheChange)
{
    // No changes are passed, so the map knows no start. The blocks bring their own change, which
    // is still told, but the sentence stops before "since".
    const DiskMap diskMap = map(snapshot(latestDate));
    EXPECT_EQ(diskMap.sentence(folderBlock("Downloads", 20 * GB, {Kind::grew, 2 * GB})),
              FolderSizes::displayName("Downloads", std::nullopt) + ": " + size(20 * GB) +
                  ", grew " + size(2 * GB) + ".");
    EXPECT_EQ(diskMap.sentence(folderBlock("Music", 1 * GB, {Kind::aboutTheSame, 0})),
              FolderSizes::displayName("Music", std::nullopt) + ": " + size(1 * GB) +
                  ", about the same.");
}

TEST(DiskMapSentencesTest, cloudOnlyBytesAddTheWholeSize)
{
    const DiskMap diskMap = map(snapshot(latestDate), changes(snapshot(start)));
    MapBlock complete = folderBlock("Docs", 5 * GB, {Kind::aboutTheSame, 0});
    // Cloud bytes come on top of the block's own: 5 GB stored here and 7 GB in the cloud make the
    // 12 GB named as the whole.
    complete.cloudOnlyBytes = 7 * GB;
    // Taking the first part from changeSentence limits this check to the cloud text that sentence
    // appends.
    EXPECT_EQ(diskMap.sentence(complete),
              diskMap.changeSentence(complete) + " That's what's stored on this computer. It's " +
                  size(12 * GB) + " in all, with the rest only in the cloud.");
    // An incomplete size makes both figures lower bounds: "At least" 5 GB stored and "at least" 12
    // GB in all. Being a folder and not the hidden place, the block keeps its change.
    MapBlock incomplete = complete;
    incomplete.isComplete = false;
    EXPECT_EQ(diskMap.sentence(incomplete),
              "Docs: At least " + size(5 * GB) +
                  ", about the same since Tuesday. That's what's stored on this computer. "
                  "It's at least " +
                  size(12 * GB) + " in all, with the rest only in the cloud.");
    MapBlock none = complete;
    // Zero cloud bytes add nothing; a whole equal to the stored size would not be worth a
    // sentence.
    none.cloudOnlyBytes = 0;
    EXPECT_EQ(diskMap.sentence(none), diskMap.changeSentence(none));
}

TEST(DiskMapSentencesTest, theGreyBlockSaysWhyItIsGrey)
{
    // The first four inputs decide the explanation. unreadableTop is what hasUnreadableTopFolder
    // says of the snapshot alone, which knows nothing of drive or pending.
    struct Case {
        const char* name;
        bool drive;
        bool pending;
        bool fullDiskAccess;
        std::optional<std::vector<std::string>> unreadable; // none: no folder sizes
        const char* explanation;
        bool unreadableTop;
    };
    // The explanations start with a full stop because they are joined directly to the size.
    const char* measuring =
        ". Korvane is still measuring your folders; the map shows them when it's done.";
    const char* needsAccess =
        ". Korvane couldn't read some folders, so their space is counted here with the system "
        "itself.";
    const char* protectedFolders =
        ". Your account may not read some folders, so their space is counted here with the "
        "system itself.";
    const char* notMeasured = ". Korvane measures it at the next scan.";
    // The order of the reasons shows here: pending folders win over an unreadable Desktop, except
    // on a drive. Next comes an unreadable top folder, worded by whether full disk access is on;
    // with access on, hasUnreadableTopFolder is false though the sentence still mentions the
    // folders. A nested folder such as Library/Mail doesn't count, with or without access.
    const Case cases[] = {
        {"folders still measured", false, true, false, std::vector<std::string>{"Desktop"},
         measuring, true},
        {"a drive is never still measured", true, true, true, std::vector<std::string>{},
         notMeasured, false},
        {"no access", false, false, false, std::vector<std::string>{"Desktop"}, needsAccess, true},
        {"kept from every app", false, false, true, std::vector<std::string>{"Desktop"},
         protectedFolders, false},
        {"only a nested folder", false, false, true, std::vector<std::string>{"Library/Mail"},
         notMeasured, false},
        {"only a nested folder, no access", false, false, false,
         std::vector<std::string>{"Library/Mail"}, notMeasured, false},
        {"no folder sizes", false, false, false, std::nullopt, notMeasured, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the snapshot's id, which foldersPending below must repeat for the
        // folders to count as still being measured.
        StorageSnapshot latest = snapshot(latestDate, 500 * GB, {}, 42);
        if (c.fullDiskAccess) {
            latest.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
        }
        // An empty list and none differ: the first means folder sizes exist and nothing was
        // unreadable, the second that the snapshot has no folder sizes.
        if (c.unreadable) {
            latest.folders = folders({}, *c.unreadable);
        }
        TimelineEngine engine;
        if (c.pending) {
            engine.foldersPending = {42};
        }
        DiskMap diskMap(latest, {}, engine, groupTitle, ruleTitle, std::nullopt);
        diskMap.setIsDrive(c.drive);
        // Hidden and incomplete together make the grey block. Its noHistory change doesn't show:
        // the explanation stands where "no history yet" would.
        const MapBlock grey =
            MapBlock::make("hidden", MapBlock::Place::ofKind(PlaceKind::hidden), "Not measured yet",
                           9 * GB, false, MapBlock::Change::noHistory());
        EXPECT_EQ(diskMap.sentence(grey),
                  "Not measured yet: At least " + size(9 * GB) + c.explanation);
        EXPECT_EQ(hasUnreadableTopFolder(latest), c.unreadableTop);
    }
}

// With the helper reached, backup snapshots btrfs gives no size of, or
// only the least they hold, are what the grey block holds: it says so,
// and blames neither the helper nor folders outside the home.
TEST(DiskMapSentencesTest, theGreyBlockNamesTheSnapshotsItHolds)
{
    // bytes and partial go together: no bytes when btrfs gives no size, or 2 GB marked partial
    // when that is only the least the snapshots hold.
    struct Case {
        const char* name;
        std::optional<std::int64_t> bytes;
        bool partial;
        SystemPlaceProblem problem;
        const char* says;
    };
    const Case cases[] = {
        {"quotas off", std::nullopt, false, SystemPlaceProblem::quotasOff,
         "Backup snapshots are in it, whose size btrfs doesn't keep while its quotas are off"},
        {"shared with each other", 2 * GB, true, SystemPlaceProblem::sharedBetweenSnapshots,
         "what they hold beyond the least it counts is in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot latest = snapshot(latestDate, 500 * GB, {}, 42);
        // Full disk access and readable folders rule out the folder reasons, so that the snapshots
        // are the cause left to name.
        latest.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
        latest.folders = folders({{"Documents", 10 * GB}});
        SystemFacts facts;
        // The one place has a size and no problem, so nothing here is waiting for the helper.
        facts.places = std::map<std::string, SystemPlaceFigure>{
            {"system.usr", SystemPlaceFigure{10 * GB, false, {}, {}}}};
        LocalSnapshotInfo local;
        local.tools = {"timeshift"};
        local.timeshift = LocalSnapshotInfo::ToolSnapshots{
            .count = 3, .bytes = c.bytes, .bytesArePartial = c.partial, .sizeProblem = c.problem};
        facts.localSnapshots = local;
        latest.system = facts;
        const DiskMap diskMap(latest, {}, TimelineEngine(), groupTitle, ruleTitle, std::nullopt);
        // The size comes in as finished text and is printed as given, without the "At least" that
        // sentence writes for an incomplete block.
        const std::string sentence = diskMap.greyBlockSentence("9 GB");
        EXPECT_TRUE(sentence.starts_with("Not measured yet: 9 GB. ")) << sentence;
        EXPECT_NE(sentence.find(c.says), std::string::npos) << sentence;
        EXPECT_EQ(sentence.find("administrator helper"), std::string::npos) << sentence;
        EXPECT_EQ(sentence.find("outside your home"), std::string::npos) << sentence;
    }
}

// Space left unmeasured for several reasons names each: the first as
// before, then the others. Without the helper, backup snapshots it could size
// only with btrfs's quotas on are named beside the folders it would read;
// the system folders' own blocks, which the system's places leave out, are
// always named once the places were measured. Home shows the same.
TEST(DiskMapSentencesTest, everyCauseOfTheSpaceNotMeasuredIsNamed)
{
    // says and saysNot hold fragments to look for, since a sentence here can join several causes
    // and its full text would tie every case to all of them.
    struct Case {
        const char* name;
        std::optional<SystemPlaceProblem> place;    // of /var/log/journal
        std::optional<SystemPlaceProblem> snapshots; // of Timeshift's, when any
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    };
    const std::string helper = "Only the administrator helper can read";
    const std::string snapshotsToo = "Backup snapshots are in it too";
    const std::string quotasOff = "whose size btrfs doesn't keep while its quotas are off";
    const std::string blocks = "So are the system folders' own blocks";
    const std::string unreadable = "So are system folders Korvane couldn't read at all.";
    // The last case has two causes at once: the quotas are named, and the unreadable journal is
    // added after them instead of being dropped.
    const Case cases[] = {
        {"only the folders' blocks", std::nullopt, std::nullopt, {blocks}, {helper, snapshotsToo}},
        {"the helper, snapshots too", SystemPlaceProblem::needsHelper,
         SystemPlaceProblem::needsHelper, {helper, snapshotsToo, blocks}, {}},
        {"the helper alone", SystemPlaceProblem::needsHelper, std::nullopt, {helper, blocks},
         {snapshotsToo}},
        {"quotas off, a place unreadable", SystemPlaceProblem::unreadable,
         SystemPlaceProblem::quotasOff, {quotasOff, unreadable, blocks}, {helper}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot latest = snapshot(latestDate, 500 * GB, {}, 42);
        latest.coverage.enabledTiers = {AccessTier::standard, AccessTier::fullDiskAccess};
        latest.folders = folders({{"Documents", 10 * GB}});
        SystemFacts facts;
        // /usr is measured in all cases; only the journal varies, with 1 GB when it has no problem
        // and no bytes when it has one.
        facts.places = std::map<std::string, SystemPlaceFigure>{
            {"system.usr", SystemPlaceFigure{10 * GB, false, {}, {}}},
            {"logs.journal", c.place ? SystemPlaceFigure{std::nullopt, false, c.place, {}}
                                     : SystemPlaceFigure{1 * GB, false, {}, {}}}};
        if (c.snapshots) {
            LocalSnapshotInfo local;
            local.tools = {"timeshift"};
            local.timeshift = LocalSnapshotInfo::ToolSnapshots{
                .count = 3, .bytes = std::nullopt, .sizeProblem = c.snapshots};
            facts.localSnapshots = local;
        }
        latest.system = facts;
        const DiskMap diskMap(latest, {}, TimelineEngine(), groupTitle, ruleTitle, std::nullopt);
        const std::string sentence = diskMap.greyBlockSentence("9 GB");
        for (const std::string& text : c.says) {
            EXPECT_NE(sentence.find(text), std::string::npos) << text << "\n" << sentence;
        }
        for (const std::string& text : c.saysNot) {
            EXPECT_EQ(sentence.find(text), std::string::npos) << text << "\n" << sentence;
        }
        // The further causes close the sentence, and the static function gives the same text from
        // the snapshot and an empty pending set.
        EXPECT_TRUE(sentence.ends_with(DiskMap::furtherCausesSentence(latest, {}))) << sentence;
    }
    // This snapshot has no system facts, so no places were measured and there are no further
    // causes, not even the folders' own blocks.
    StorageSnapshot unplaced = snapshot(latestDate, 500 * GB, {}, 42);
    EXPECT_EQ(DiskMap::furtherCausesSentence(unplaced, {}), "");
}

TEST(DiskMapSentencesTest, textsAreLookedUpByTheirKeys)
{
    // A catalogue that knows the map's texts only by their keys.
    const testing::CatalogueGuard german("de", R"({"Localizable": {
        "map.sentence.grew": "%1$@: %2$@, um %3$@ gewachsen %4$@.",
        "map.sentence.shrankUndated": "%1$@: %2$@, um %3$@ geschrumpft.",
        "map.sentence.noHistory": "%1$@: %2$@, noch kein Verlauf.",
        "map.sentence.cloud": "Rest in der Cloud, %@ insgesamt.",
        "map.sentence.notMeasured": "Noch nicht gemessen: %@.",
        "map.change.grew": "+%@",
        "map.change.shrank": "-%@"}})");
    // Whether a start is known picks the key: the dated map uses "map.sentence.grew", with the
    // period as its fourth argument, and the undated one "map.sentence.shrankUndated", which has
    // no place for it.
    const DiskMap dated = map(snapshot(latestDate), changes(snapshot(start)));
    const DiskMap undated = map(snapshot(latestDate));
    MapBlock block = MapBlock::make("rule.x", MapBlock::Place::withValue(PlaceKind::rule, "x"),
                                    "Xcode", 2 * GB, true, {Kind::grew, 1 * GB});
    // Only the beginning is compared, because the period that follows is not among this
    // catalogue's texts.
    EXPECT_TRUE(dated.sentence(block).starts_with("Xcode: " + size(2 * GB) + ", um " +
                                                  size(1 * GB) + " gewachsen "))
        << dated.sentence(block);
    // 2 GB here and 3 GB in the cloud give the 5 GB of the cloud text, which follows the change
    // sentence.
    block.cloudOnlyBytes = 3 * GB;
    EXPECT_TRUE(
        dated.sentence(block).ends_with(". Rest in der Cloud, " + size(5 * GB) + " insgesamt."))
        << dated.sentence(block);
    // Cleared so that the cloud text doesn't follow the sentences compared in full below.
    block.cloudOnlyBytes.reset();
    block.change = {Kind::shrank, -1 * GB};
    EXPECT_EQ(undated.sentence(block),
              "Xcode: " + size(2 * GB) + ", um " + size(1 * GB) + " geschrumpft.");
    block.change = MapBlock::Change::noHistory();
    EXPECT_EQ(undated.sentence(block), "Xcode: " + size(2 * GB) + ", noch kein Verlauf.");
    EXPECT_EQ(undated.greyBlockSentence("3 GB"), "Noch nicht gemessen: 3 GB.");
    // The short form takes its sign from the catalogue and the size without one: -1 GB put into
    // "-%@" gives a single minus.
    EXPECT_EQ((MapBlock::Change{Kind::grew, 1 * GB}.text()), "+" + size(1 * GB));
    EXPECT_EQ((MapBlock::Change{Kind::shrank, -1 * GB}.text()), "-" + size(1 * GB));
}

} // namespace
} // namespace korvane::disk_map_sentences_test
