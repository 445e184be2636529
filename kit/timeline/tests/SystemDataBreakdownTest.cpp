/*
 * Checks how one storage snapshot's System Data is split into named parts, a total and an
 * unexplained remainder. Most tests start from the fixture's `full()` snapshot, change one thing
 * and call `SystemDataBreakdown::parts`, so its sizes are the base of nearly every expected
 * number. The total is what is left of the used space once everything outside System Data is taken
 * off; the remainder is that total less the named parts inside. The app-data tests use
 * `carriedAppData()` instead, because `appDataSizes` and `make` need a run of snapshots rather
 * than one.
 */
#include "timeline/SystemDataBreakdown.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::system_data_breakdown_test {
namespace {

using namespace korvane::testing;
using PartID = SystemDataBreakdown::PartID;
using Part = SystemDataBreakdown::Part;
using MissingTotal = SystemDataBreakdown::MissingTotal;

// Holds the rules and the snapshot that the tests share. `full()` builds a new value at each call,
// so a test can change its copy without touching another's.
class SystemDataBreakdownTest : public ::testing::Test {
protected:
    // The first two rules point into Downloads and Movies, which are also measured as whole
    // folders. Their 5 GB + 6 GB are the 11 GB that must not be taken off twice: the 115 GB of
    // folders count as 104 GB.
    const TimelineEngine engine{std::vector<ClassificationRule>{
        rule("downloads.aged", StorageCategory::userFiles, {"~/Downloads"},
             ProbeKind::agedChildren),
        rule("movies.cache", StorageCategory::mediaDownloads, {"~/Movies/Cache"}),
        rule("appdata", StorageCategory::applicationData, {"~/Library/Application Support/Foo"}),
    }};

    // 500 GB used. Outside System Data: 67 GB of recipes, of which 11 GB lie
    // in the 115 GB of home folders; 40 GB of apps, 3 GB in the Trash, 12 GB
    // of macOS. So System Data is 500 - 67 - (40 + 104 + 3 + 12) = 274 GB.
    StorageSnapshot full() const
    {
        // The first six recipes belong inside System Data and add up to 18 GB. The last six, from
        // "ai" to "movies.cache", lie outside it and make the 67 GB: 4 + 20 + 2 + 30 + 5 + 6.
        StorageSnapshot value =
            snapshot(start, 500 * GB,
                     {measurement("logs", StorageCategory::logs, 2 * GB),
                      measurement("temp", StorageCategory::temporaryFiles, 1 * GB),
                      measurement("updates", StorageCategory::softwareUpdates, 3 * GB),
                      measurement("appdata", StorageCategory::applicationData, 10 * GB),
                      measurement("orphan", StorageCategory::orphanedData, 1 * GB),
                      measurement("system.swap", StorageCategory::systemManaged, 1 * GB),
                      measurement("ai", StorageCategory::appleIntelligence, 4 * GB),
                      measurement("backups", StorageCategory::deviceBackups, 20 * GB),
                      measurement("mail", StorageCategory::mailAndMessages, 2 * GB),
                      measurement("xcode", StorageCategory::developer, 30 * GB),
                      measurement("downloads.aged", StorageCategory::userFiles, 5 * GB),
                      measurement("movies.cache", StorageCategory::mediaDownloads, 6 * GB)});
        // One skipped recipe is enough to mark its whole part: "temp" shares a part with "logs",
        // and that part is expected with `couldntCheck` set.
        value.coverage.skippedForAccess = {"temp"};
        // Full disk access is left out on purpose for the Trash cases below, where the enabled
        // tiers decide which reason is given for a missing size.
        value.coverage.enabledTiers = {AccessTier::standard};
        // The first four folders make the 115 GB. The 99 GB of Applications must not enter the
        // sum, since apps are counted through `appsBytes`; if it did, the total would be 99 GB too
        // low.
        value.folders = folders({{"Desktop", 10 * GB},
                                 {"Documents", 40 * GB},
                                 {"Downloads", 15 * GB},
                                 {"Movies", 50 * GB},
                                 {"Applications", 99 * GB}});
        SystemFacts facts;
        // Two dated backup snapshots, one update snapshot, a listing that succeeded and an update
        // being prepared. The later date is the one expected as `latestSnapshot`.
        facts.localSnapshots =
            LocalSnapshotInfo{{at(start - 2 * day), at(start - day)}, 1, true, true};
        facts.macOSBytes = 12 * GB;
        facts.startupAndUpdateBytes = 8 * GB;
        // Adds to the 1 GB of the "system.swap" recipe, so the swap part is 3 GB.
        facts.swapBytes = 2 * GB;
        facts.spotlightBytes = 9 * GB;
        facts.appsBytes = 40 * GB;
        facts.trashBytes = 3 * GB;
        // A partial Trash still allows a total; the flag is only passed on to the breakdown.
        facts.trashIsPartial = true;
        value.system = facts;
        return value;
    }
};

// Compares the complete result for `full()`, then repeats the call with an app-data size given by
// the caller.
TEST_F(SystemDataBreakdownTest, splitsSystemDataIntoItsParts)
{
    const SystemDataBreakdown breakdown = SystemDataBreakdown::parts(full(), std::nullopt, engine);
    // Vectors are compared element by element, so the order of the parts is checked along with
    // their contents. The two snapshot parts carry counts but no bytes, and therefore add nothing
    // to the named sum.
    const std::vector<Part> inside{
        {.id = PartID::timeMachineSnapshots, .snapshotCount = 2, .latestSnapshot = at(start - day)},
        {.id = PartID::updateSnapshots, .snapshotCount = 1, .preparingUpdate = true},
        {.id = PartID::spotlight, .bytes = 9 * GB, .isLargerThanUsual = true},
        {.id = PartID::swapAndSleep, .bytes = 3 * GB, .ruleIDs = {"system.swap"}},
        {.id = PartID::startupAndUpdates, .bytes = 8 * GB},
        {.id = PartID::logsCachesAndTemporary,
         .bytes = 3 * GB,
         .ruleIDs = {"logs", "temp"},
         .couldntCheck = true},
        {.id = PartID::updateDownloads, .bytes = 3 * GB, .ruleIDs = {"updates"}},
        {.id = PartID::appData, .bytes = 11 * GB, .ruleIDs = {"appdata", "orphan"}},
        {.id = PartID::notExplained, .bytes = 237 * GB},
    };
    // These 26 GB are already among the 67 GB taken off the used space. They are listed for
    // display and must not count towards the total or `namedBytes()`.
    const std::vector<Part> separately{
        {.id = PartID::appleIntelligence, .bytes = 4 * GB, .ruleIDs = {"ai"}},
        {.id = PartID::deviceBackups, .bytes = 20 * GB, .ruleIDs = {"backups"}},
        {.id = PartID::messagesAndMail, .bytes = 2 * GB, .ruleIDs = {"mail"}},
    };
    EXPECT_EQ(breakdown.inside, inside);
    EXPECT_EQ(breakdown.separately, separately);
    EXPECT_EQ(breakdown.total, 274 * GB);
    EXPECT_EQ(breakdown.missingTotal, std::nullopt);
    EXPECT_FALSE(breakdown.partsExceedTotal);
    EXPECT_TRUE(breakdown.trashIsPartial);
    // 9 + 3 + 8 + 3 + 3 + 11 = 37 GB, which leaves 274 - 37 = 237 GB for the remainder.
    EXPECT_EQ(breakdown.namedBytes(), 37 * GB);
    EXPECT_EQ(breakdown.shownTotal(), 274 * GB);
    // `part()` also finds parts listed in `separately`, not just those inside. The assertion stops
    // the test before a null pointer is dereferenced.
    ASSERT_NE(breakdown.part(PartID::deviceBackups), nullptr);
    EXPECT_EQ(breakdown.part(PartID::deviceBackups)->bytes, 20 * GB);

    // The given size replaces the 11 GB that the two app-data recipes add up to; it is not added
    // to them.
    const SystemDataBreakdown given = SystemDataBreakdown::parts(full(), 15 * GB, engine);
    EXPECT_EQ(given.part(PartID::appData)->bytes, 15 * GB) << "the app-data size passed in";
}

// A total needs several measurements, and when more than one is lacking a single reason is
// reported. The cases fix which one wins.
TEST_F(SystemDataBreakdownTest, theFirstMissingPieceSaysWhyThereIsNoTotal)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(StorageSnapshot&);
        std::optional<MissingTotal> missing;
    };
    const Case cases[] = {
        {"Desktop unreadable", [](StorageSnapshot& s) { s.folders->unreadable = {"Desktop"}; },
         MissingTotal::needsFullDiskAccess},
        {"Documents and Downloads unreadable",
         [](StorageSnapshot& s) {
             // Downloads is named first here, yet the answer is full disk access: an unreadable
             // Documents outweighs Downloads whatever the order.
             s.folders->unreadable = {"Downloads", "Documents"};
         },
         MissingTotal::needsFullDiskAccess},
        {"Downloads unreadable", [](StorageSnapshot& s) { s.folders->unreadable = {"Downloads"}; },
         MissingTotal::needsDownloadsAccess},
        {"Downloads unreadable without facts",
         [](StorageSnapshot& s) {
             s.folders->unreadable = {"Downloads"};
             // With two pieces gone, the unreadable folder is reported before the absent facts.
             s.system.reset();
         },
         MissingTotal::needsDownloadsAccess},
        {"no system facts", [](StorageSnapshot& s) { s.system.reset(); },
         MissingTotal::notMeasuredYet},
        {"no Trash size without full disk access",
         [](StorageSnapshot& s) { s.system->trashBytes.reset(); },
         MissingTotal::needsFullDiskAccess},
        {"no Trash size with full disk access",
         [](StorageSnapshot& s) {
             s.system->trashBytes.reset();
             // With the tier enabled, access no longer explains the absent Trash size, so the
             // reason changes to not measured yet.
             s.coverage.enabledTiers.insert(AccessTier::fullDiskAccess);
         },
         MissingTotal::notMeasuredYet},
        {"no folder sizes", [](StorageSnapshot& s) { s.folders.reset(); },
         MissingTotal::notMeasuredYet},
        {"no applications size", [](StorageSnapshot& s) { s.system->appsBytes.reset(); },
         MissingTotal::notMeasuredYet},
        {"no macOS size", [](StorageSnapshot& s) { s.system->macOSBytes.reset(); },
         MissingTotal::notMeasuredYet},
        {"another folder unreadable",
         [](StorageSnapshot& s) { s.folders->unreadable = {"Movies"}; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one case's change can't leak into the next.
        StorageSnapshot value = full();
        c.change(value);
        const SystemDataBreakdown breakdown =
            SystemDataBreakdown::parts(value, std::nullopt, engine);
        EXPECT_EQ(breakdown.missingTotal, c.missing);
        EXPECT_EQ(breakdown.total.has_value(), !c.missing);
        if (c.missing) {
            // Without a total the remainder stays as the last part but has no size, which differs
            // from a size of 0.
            EXPECT_EQ(breakdown.inside.back(), Part{.id = PartID::notExplained});
            EXPECT_FALSE(breakdown.partsExceedTotal);
            // False even in the cases whose facts still say the Trash is partial: the flag
            // qualifies a total, and here there is none.
            EXPECT_FALSE(breakdown.trashIsPartial);
            EXPECT_EQ(breakdown.shownTotal(), breakdown.namedBytes());
        }
    }
}

// Recipes alone can still make parts, while those that depend on facts, such as Spotlight and the
// snapshots, disappear. The swap part can come from either source, so both are removed in turn.
TEST_F(SystemDataBreakdownTest, aSnapshotWithoutSystemFactsHasOnlyRecipeParts)
{
    StorageSnapshot value = full();
    value.system.reset();
    const SystemDataBreakdown breakdown = SystemDataBreakdown::parts(value, std::nullopt, engine);
    std::vector<PartID> ids;
    for (const Part& part : breakdown.inside) {
        ids.push_back(part.id);
    }
    EXPECT_EQ(
        ids, (std::vector<PartID>{PartID::swapAndSleep, PartID::logsCachesAndTemporary,
                                  PartID::updateDownloads, PartID::appData, PartID::notExplained}));
    EXPECT_EQ(breakdown.part(PartID::swapAndSleep)->bytes, 1 * GB) << "the recipe alone";

    // With neither facts nor recipe there is no swap part at all, rather than one of 0 bytes.
    value.measurements.erase("system.swap");
    EXPECT_EQ(SystemDataBreakdown::parts(value, std::nullopt, engine).part(PartID::swapAndSleep),
              nullptr);
    StorageSnapshot factsOnly = full();
    factsOnly.measurements.erase("system.swap");
    EXPECT_EQ(SystemDataBreakdown::parts(factsOnly, std::nullopt, engine)
                  .part(PartID::swapAndSleep)
                  ->bytes,
              2 * GB)
        << "a swap size from the facts makes the part without a recipe";
}

// Moves the used space around the point where the named parts exactly fill the total: 226 + 37 =
// 263 GB.
TEST_F(SystemDataBreakdownTest, theRemainderIsNeverNegative)
{
    struct Case {
        const char* name;
        std::int64_t used;
        std::optional<std::int64_t> notExplained; // none: no such part
        bool exceeded;
    };
    // Named parts are 37 GB; everything else in the total adds up to 226 GB.
    const Case cases[] = {
        {"more than named", 264 * GB, 1 * GB, false},
        {"exactly named", 263 * GB, 0, false},
        {"less than named", 262 * GB, std::nullopt, true},
        {"a negative total", 100 * GB, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot value = full();
        // Used space is the volume's total less its available bytes, so this sets it without
        // changing any measurement.
        value.volume.availableBytes = value.volume.totalBytes - c.used;
        const SystemDataBreakdown breakdown =
            SystemDataBreakdown::parts(value, std::nullopt, engine);
        // The total itself is not clamped: with 100 GB used it is 100 - 226 = -126 GB.
        EXPECT_EQ(breakdown.total, c.used - 226 * GB);
        const Part* remainder = breakdown.part(PartID::notExplained);
        EXPECT_EQ(remainder ? remainder->bytes : std::nullopt, c.notExplained);
        // The line above sees no difference between a missing part and one without a size; this
        // one does. A remainder of exactly 0 still has its part.
        EXPECT_EQ(remainder != nullptr, c.notExplained.has_value());
        EXPECT_EQ(breakdown.partsExceedTotal, c.exceeded);
        // When the parts exceed the total, their sum is shown instead: at 262 GB used the total is
        // 36 GB, but 37 GB appears.
        EXPECT_EQ(breakdown.shownTotal(), c.exceeded ? 37 * GB : c.used - 226 * GB);
    }
}

// Covers the snapshot listing and the Spotlight size together. "Larger than usual" starts above 8
// GB: exactly 8 GB is not marked, one byte more is. A failed listing gives no snapshot parts even
// though it carries a date and a count.
TEST_F(SystemDataBreakdownTest, snapshotAndSpotlightParts)
{
    struct Case {
        const char* name;
        std::optional<LocalSnapshotInfo> local;
        std::optional<std::int64_t> spotlight;
        std::vector<PartID> snapshotParts;
        bool larger;
    };
    const Case cases[] = {
        {"listing failed", LocalSnapshotInfo{{at(start)}, 3, false, false}, 8 * GB, {}, false},
        {"update snapshots only",
         LocalSnapshotInfo{{}, 2, true, false},
         8 * GB + 1,
         {PartID::updateSnapshots},
         true},
        {"backup snapshots only",
         LocalSnapshotInfo{{at(start)}, 0, true, false},
         std::nullopt,
         {PartID::timeMachineSnapshots},
         false},
        {"no listing", std::nullopt, 8 * GB, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageSnapshot value = full();
        value.system->localSnapshots = c.local;
        value.system->spotlightBytes = c.spotlight;
        const SystemDataBreakdown breakdown =
            SystemDataBreakdown::parts(value, std::nullopt, engine);
        std::vector<PartID> snapshotParts;
        for (const PartID id : {PartID::timeMachineSnapshots, PartID::updateSnapshots}) {
            if (breakdown.part(id)) {
                snapshotParts.push_back(id);
            }
        }
        EXPECT_EQ(snapshotParts, c.snapshotParts);
        const Part* spotlight = breakdown.part(PartID::spotlight);
        ASSERT_NE(spotlight, nullptr) << "facts always give a Spotlight part";
        EXPECT_EQ(spotlight->bytes, c.spotlight);
        EXPECT_EQ(spotlight->isLargerThanUsual, c.larger);
        // 28 GB is the 37 GB of named parts without the fixture's 9 GB of Spotlight. An unknown
        // size counts as 0 in the sum.
        EXPECT_EQ(breakdown.namedBytes(), 28 * GB + c.spotlight.value_or(0));
    }
}

// App data measured once and then carried forward three times, while the
// Library's application-data root grows 1 GB at each step.
std::vector<StorageSnapshot> carriedAppData()
{
    std::vector<StorageSnapshot> snapshots;
    for (int i = 0; i < 4; ++i) {
        StorageSnapshot value =
            snapshot(start + i * day, 500 * GB,
                     {measurement("appdata", StorageCategory::applicationData, 10 * GB, i > 0),
                      measurement("orphan", StorageCategory::orphanedData, 1 * GB, i > 0)});
        // The measurements stay at 11 GB in all four snapshots, so this folder is the sole source
        // of growth: 50, 51, 52, 53 GB.
        value.folders = folders({{"Library/Application Support", (50 + i) * GB}});
        snapshots.push_back(value);
    }
    return snapshots;
}

// A carried measurement repeats an old size, so the growth of its folder since then is added: 11
// GB plus 0, 1, 2 and 3 GB.
TEST_F(SystemDataBreakdownTest, carriedAppDataGrowsWithItsFolders)
{
    const std::vector<StorageSnapshot> snapshots = carriedAppData();
    const auto sizes = SystemDataBreakdown::appDataSizes(snapshots, engine);
    EXPECT_EQ(sizes, (std::map<Date, std::int64_t>{{snapshots[0].date, 11 * GB},
                                                   {snapshots[1].date, 12 * GB},
                                                   {snapshots[2].date, 13 * GB},
                                                   {snapshots[3].date, 14 * GB}}));

    // The history may hold the latest snapshot itself and come in any order.
    const std::vector<StorageSnapshot> history{snapshots[3], snapshots[1], snapshots[0],
                                               snapshots[2]};
    const SystemDataBreakdown breakdown = SystemDataBreakdown::make(snapshots[3], history, engine);
    EXPECT_EQ(breakdown.part(PartID::appData)->bytes, 14 * GB);
}

// The extra is built up from one snapshot to the next, so a gap or a new measurement must restart
// it.
TEST_F(SystemDataBreakdownTest, theAppDataChainBreaksAndEnds)
{
    std::vector<StorageSnapshot> snapshots = carriedAppData();
    snapshots[1].measurements.clear(); // no app data at all: the chain breaks
    auto sizes = SystemDataBreakdown::appDataSizes(snapshots, engine);
    EXPECT_FALSE(sizes.contains(snapshots[1].date));
    EXPECT_EQ(sizes.at(snapshots[2].date), 11 * GB) << "nothing remembered to add to";
    // The chain starts again from the snapshot before: 11 GB plus the 1 GB its folder grew.
    EXPECT_EQ(sizes.at(snapshots[3].date), 12 * GB);

    snapshots = carriedAppData();
    // Both app-data recipes are marked as measured, so no part of the 11 GB is left as carried.
    snapshots[2].measurements["appdata"].isCarriedForward = false;
    snapshots[2].measurements["orphan"].isCarriedForward = false;
    sizes = SystemDataBreakdown::appDataSizes(snapshots, engine);
    EXPECT_EQ(sizes.at(snapshots[2].date), 11 * GB) << "measured again: the extra drops back to 0";
    EXPECT_EQ(sizes.at(snapshots[3].date), 12 * GB);
}

// A part System Data shows apart is there only where a recipe of it found
// something: a Linux computer has no device backups or message attachments
// of the other system's apps, whose recipes are measured as not present.
TEST_F(SystemDataBreakdownTest, aPartShownApartNeedsSomethingFound)
{
    StorageSnapshot linux = full();
    for (const char* id : {"ai", "backups", "mail"}) {
        // `at` throws if the id is not in the fixture, where `[]` would quietly add an empty
        // measurement and let the test pass for the wrong reason.
        RuleMeasurement& absent = linux.measurements.at(id);
        absent.allocatedBytes = 0;
        absent.logicalBytes = 0;
        absent.itemCount = 0;
    }
    EXPECT_TRUE(SystemDataBreakdown::parts(linux, std::nullopt, engine).separately.empty());

    // Déjà Dup's backups on this computer are found: their part is shown.
    linux.measurements.insert_or_assign(
        "dejadup.backups", measurement("dejadup.backups", StorageCategory::deviceBackups, 5 * GB));
    const SystemDataBreakdown found = SystemDataBreakdown::parts(linux, std::nullopt, engine);
    ASSERT_EQ(found.separately.size(), 1u);
    EXPECT_EQ(found.separately[0].id, PartID::deviceBackups);
    EXPECT_EQ(found.separately[0].bytes, 5 * GB);
    // Once one recipe has found something, the part lists the others of its category too,
    // including "backups" with its 0 bytes.
    EXPECT_EQ(found.separately[0].ruleIDs,
              (std::vector<std::string>{"backups", "dejadup.backups"}));
}

TEST_F(SystemDataBreakdownTest, partTitles)
{
    EXPECT_EQ(title(PartID::timeMachineSnapshots), "Backup snapshots");
    EXPECT_EQ(title(PartID::notExplained), "Not explained yet");
    // Named for what a Linux computer keeps there.
    EXPECT_EQ(title(PartID::deviceBackups), "Backups on this computer");
    EXPECT_EQ(title(PartID::messagesAndMail), "Mail and chat attachments");
    // Raw values match by exact case, as the next line shows with a capital S.
    EXPECT_EQ(enumFromRawValue<PartID>("swapAndSleep"), PartID::swapAndSleep);
    EXPECT_EQ(enumFromRawValue<PartID>("SwapAndSleep"), std::nullopt);
    // Adding or removing a part changes this count.
    EXPECT_EQ(allCases<PartID>().size(), 14u);
}

} // namespace
} // namespace korvane::system_data_breakdown_test
