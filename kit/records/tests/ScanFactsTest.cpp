/*
 * Checks the small records that describe a scan and its machine: coverage, volume figures, system,
 * snapshots, updates and progress. Derived values are checked mostly through tables of cases, each
 * named by SCOPED_TRACE. The stored form is checked by roundTrip(), and by errorDecoding() on a
 * good document spoiled with without() or with(). Optional figures that are absent leave their key
 * out, and documents stored before a field existed must still decode to a sensible value.
 */
#include "ScanRecordTesting.h"
#include "records/LocalSnapshotInfo.h"
#include "records/OSUpdateRecord.h"
#include "records/ScanCoverage.h"
#include "records/ScanProgress.h"
#include "records/SystemInfo.h"
#include "records/VolumeStats.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane::scan_facts_test {
namespace {

using scantest::errorDecoding;
using scantest::roundTrip;
using Tier = AccessTier;
using Level = ScanCoverage::Level;

// The cases fit one rule: full disk access with nothing skipped and nothing partial is full,
// whatever other tiers are on. Otherwise two or more tiers give extended and fewer give limited,
// so full disk access alone drops straight from full to limited with a single partial recipe.
TEST(ScanCoverageTest, level)
{
    struct Case {
        const char* name;
        std::set<Tier> tiers;
        std::vector<std::string> skipped;
        std::int64_t partial;
        Level level;
    };
    const Case cases[] = {
        {"full disk access, nothing skipped or partial",
         {Tier::standard, Tier::fullDiskAccess},
         {},
         0,
         Level::full},
        {"one partial recipe", {Tier::standard, Tier::fullDiskAccess}, {}, 1, Level::extended},
        {"one recipe skipped for access",
         {Tier::standard, Tier::fullDiskAccess},
         {"mail"},
         0,
         Level::extended},
        {"two tiers without full disk access",
         {Tier::standard, Tier::downloads},
         {},
         0,
         Level::extended},
        {"only standard", {Tier::standard}, {}, 0, Level::limited},
        {"only standard, with skips", {Tier::standard}, {"a", "b"}, 3, Level::limited},
        {"full disk access alone", {Tier::fullDiskAccess}, {}, 0, Level::full},
        {"full disk access alone, partial", {Tier::fullDiskAccess}, {}, 1, Level::limited},
        {"no tiers", {}, {}, 0, Level::limited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanCoverage coverage;
        coverage.enabledTiers = c.tiers;
        coverage.skippedForAccess = c.skipped;
        coverage.partialRuleCount = c.partial;
        EXPECT_EQ(coverage.level(), c.level);
    }
}

TEST(ScanCoverageTest, classifiedFraction)
{
    struct Case {
        const char* name;
        std::int64_t classified;
        std::optional<std::int64_t> used;
        std::optional<double> fraction;
    };
    // The fraction exists only for a positive used figure, which also keeps zero out of the
    // division. 25 of 100 gives 0.25; 300 of 100 would give 3 and is held at 1.
    const Case cases[] = {
        {"no volume figures", 100, {}, {}},
        {"nothing used", 100, 0, {}},
        {"negative used", 100, -5, {}},
        {"a quarter", 25, 100, 0.25},
        {"more classified than used is capped", 300, 100, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanCoverage coverage;
        coverage.classifiedBytes = c.classified;
        coverage.usedBytes = c.used;
        // Compares optionals exactly, so "no fraction" and 0.0 are different answers. The expected
        // 0.25 and 1.0 have exact binary forms and need no tolerance.
        EXPECT_EQ(coverage.classifiedFraction(), c.fraction);
    }
}

TEST(ScanCoverageTest, levelTextsAndRawValues)
{
    EXPECT_EQ(title(Level::limited), "Limited coverage");
    EXPECT_EQ(title(Level::extended), "Extended coverage");
    EXPECT_EQ(title(Level::full), "Full coverage");
    // The stored form is the lower-case raw value and not the title; reading is strict about case,
    // so "Full" gives nothing.
    EXPECT_EQ(toJson(Level::extended), "extended");
    EXPECT_FALSE(fromJson<Level>(Json("Full")));
}

TEST(ScanCoverageTest, jsonFormReadsTiersInAnyOrder)
{
    ScanCoverage coverage{{Tier::standard, Tier::appData, Tier::fullDiskAccess},
                          12,
                          {"mail", "messages"},
                          1,
                          5'000'000'000,
                          200'000'000'000};
    EXPECT_EQ(roundTrip(coverage), coverage);

    ScanCoverage withoutVolume = coverage;
    // An unknown used figure leaves its key out of the object, which is why "usedBytes" is not
    // among the required keys tried below.
    withoutVolume.usedBytes.reset();
    EXPECT_FALSE(toJson(withoutVolume).contains("usedBytes"));
    EXPECT_EQ(roundTrip(withoutVolume), withoutVolume);

    // The array lists "standard" twice and in no particular order; read into a set, its four
    // entries become three tiers.
    const auto shuffled = decodeJsonText<ScanCoverage>(
        R"({"classifiedBytes":5,"enabledTiers":["fullDiskAccess","standard","appData","standard"],
            "measuredRuleCount":1,"partialRuleCount":0,"skippedForAccess":[]})");
    ASSERT_TRUE(shuffled);
    EXPECT_EQ(shuffled->enabledTiers,
              (std::set<Tier>{Tier::standard, Tier::appData, Tier::fullDiskAccess}));

    const Json good = toJson(coverage);
    for (const char* key : {"enabledTiers", "measuredRuleCount", "skippedForAccess",
                            "partialRuleCount", "classifiedBytes"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(errorDecoding<ScanCoverage>(scantest::without(good, key).dump()));
    }
    // The braces make an array of one unknown tier. The path must name the element and not just
    // the key, hence the index 0.
    const auto badTier =
        errorDecoding<ScanCoverage>(scantest::with(good, "enabledTiers", {"everything"}).dump());
    ASSERT_TRUE(badTier);
    EXPECT_EQ(badTier->codingPath, "enabledTiers[0]");
    EXPECT_TRUE(errorDecoding<ScanCoverage>(scantest::with(good, "classifiedBytes", -1).dump()));
}

TEST(VolumeStatsTest, derivedValues)
{
    struct Case {
        const char* name;
        std::int64_t total, available, important;
        std::int64_t used, purgeable;
        double usedFraction;
    };
    // Used is total less available, purgeable is important less available, and neither goes below
    // zero. "ordinary" gives 1000 - 250 = 750, 400 - 250 = 150 and 750 / 1000 = 0.75. Without a
    // positive capacity the fraction is 0. In the last case both differences exceed 64 bits, since
    // subtracting the smallest value means adding, so they stop at the largest.
    const Case cases[] = {
        {"ordinary", 1000, 250, 400, 750, 150, 0.75},
        {"available above capacity", 1000, 1200, 1200, 0, 0, 0.0},
        {"important below available", 1000, 250, 100, 750, 0, 0.75},
        {"no capacity", 0, 0, 0, 0, 0, 0.0},
        {"negative capacity", -10, 0, 0, 0, 0, 0.0},
        {"extremes do not overflow", std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table has no column for the opportunistic figure, so it repeats the available one.
        const VolumeStats volume{"Macintosh HD", c.total,     c.available,
                                 c.important,    c.available, {}};
        EXPECT_EQ(volume.usedBytes(), c.used);
        EXPECT_EQ(volume.purgeableEstimate(), c.purgeable);
        EXPECT_DOUBLE_EQ(volume.usedFraction(), c.usedFraction);
    }
}

TEST(VolumeStatsTest, jsonForm)
{
    const VolumeStats volume{"Macintosh HD",  500'000'000'000, 120'000'000'000,
                             150'000'000'000, 110'000'000'000, "APFS"};
    EXPECT_EQ(roundTrip(volume), volume);
    VolumeStats unnamedFormat = volume;
    unnamedFormat.formatDescription.reset();
    EXPECT_FALSE(toJson(unnamedFormat).contains("formatDescription"));
    EXPECT_EQ(roundTrip(unnamedFormat), unnamedFormat);

    const Json good = toJson(volume);
    for (const char* key : {"name", "totalBytes", "availableBytes", "importantAvailableBytes",
                            "opportunisticAvailableBytes"}) {
        SCOPED_TRACE(key);
        // Checking the kind as well as the failure makes sure the document is refused for the
        // missing key and not for some other reason.
        const auto error = errorDecoding<VolumeStats>(scantest::without(good, key).dump());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, DecodingError::Kind::keyNotFound);
    }
    EXPECT_TRUE(errorDecoding<VolumeStats>(scantest::with(good, "availableBytes", -1).dump()));
}

// A Linux volume keeps free blocks for root: they are neither used nor
// available. A reading stored before the figure was kept has none, and its
// used space still holds the reserve.
TEST(VolumeStatsTest, blocksKeptForRootAreNotUsed)
{
    // Total is fixed at 1000 and the three availability figures are equal, so a result depends
    // only on the two arguments.
    const auto volume = [](std::int64_t available, std::optional<std::int64_t> reserved) {
        VolumeStats stats{"Disk", 1000, available, available, available, "ext4"};
        stats.reservedBytes = reserved;
        return stats;
    };
    // Used is 1000 - 300 - 50 = 650 with the reserve and 700 without. A reserve of 900 would give
    // -200 and stops at 0; a negative one is ignored, so the answer is 700 again.
    EXPECT_EQ(volume(300, 50).usedBytes(), 650);
    EXPECT_EQ(volume(300, std::nullopt).usedBytes(), 700);
    EXPECT_EQ(volume(300, 900).usedBytes(), 0);
    EXPECT_EQ(volume(300, -5).usedBytes(), 700);
    EXPECT_DOUBLE_EQ(volume(300, 50).usedFraction(), 0.65);

    struct Case {
        const char* name;
        VolumeStats before, after;
        std::int64_t change;
    };
    // The reserve counts only when both readings have it: 750 - 650 = 100, and 600 - 650 = -50
    // when it grows. With one reading lacking it, it is left out of both: 720 - 700 = 20, where
    // subtracting the two usedBytes() would give 670 - 700 = -30 and report a shrinking disk.
    const Case cases[] = {
        {"both with the reserve", volume(300, 50), volume(200, 50), 100},
        {"the reserve changed", volume(300, 50), volume(300, 100), -50},
        {"both without", volume(300, std::nullopt), volume(250, std::nullopt), 50},
        // The first reading with the figure after an older one: only what
        // the files did, not the 50 bytes the reserve no longer adds.
        {"older reading without it", volume(300, std::nullopt), volume(280, 50), 20},
        {"newer reading without it", volume(280, 50), volume(300, std::nullopt), -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VolumeStats::usedChange(c.before, c.after), c.change);
    }

    const VolumeStats reserved = volume(300, 50);
    EXPECT_EQ(toJson(reserved)["reservedBytes"], 50);
    EXPECT_EQ(roundTrip(reserved), reserved);
    Json older = toJson(reserved);
    // Removing the key gives the form of a reading stored before the figure was kept. It must read
    // as none and not as 0, since usedChange() treats a reading without the figure differently.
    older.erase("reservedBytes");
    const auto read = decodeJsonText<VolumeStats>(older.dump());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->reservedBytes, std::nullopt);
    EXPECT_EQ(read->usedBytes(), 700);
    // Decoding is stricter than the arithmetic: usedBytes() tolerates a negative reserve held in
    // memory, but a stored one is refused.
    EXPECT_TRUE(errorDecoding<VolumeStats>(scantest::with(toJson(reserved), "reservedBytes", -1).dump()));
}

// The reserve is root's only where the file system keeps it for root (the
// ext family); btrfs keeps its room for metadata, which stays neither used
// nor available, as df counts it. A reading stored before this was kept
// takes its format's; one without a format was made where the reader of the
// time could not find the mount (btrfs), so its reserve is the file system's.
TEST(VolumeStatsTest, theReserveIsRootsOnlyOnTheExtFamily)
{
    VolumeStats btrfs{"Disk", 1000, 300, 300, 300, "btrfs"};
    btrfs.reservedBytes = 50;
    btrfs.reservedForRoot = false;
    // The flag says whose reserve it is, not whether it counts: the 50 bytes are taken off the
    // used space here just as for root's reserve.
    EXPECT_EQ(btrfs.usedBytes(), 650);
    EXPECT_EQ(toJson(btrfs)["reservedForRoot"], false);
    EXPECT_EQ(roundTrip(btrfs), btrfs);

    const struct {
        std::optional<std::string> format;
        bool forRoot;
    } older[] = {{"ext4", true},   {"ext3", true}, {"ext2", true},
                 {"btrfs", false}, {"xfs", false}, {std::nullopt, false}};
    for (const auto& c : older) {
        VolumeStats stats{"Disk", 1000, 300, 300, 300, c.format};
        stats.reservedBytes = 50;
        // Set to the opposite of the expected answer, so that the check below can pass only if the
        // flag is worked out from the format once its key is gone.
        stats.reservedForRoot = !c.forRoot;
        Json stored = toJson(stats);
        stored.erase("reservedForRoot");
        const auto read = decodeJsonText<VolumeStats>(stored.dump());
        ASSERT_TRUE(read) << c.format.value_or("no format");
        EXPECT_EQ(read->reservedForRoot, c.forRoot) << c.format.value_or("no format");
        EXPECT_EQ(read->usedBytes(), 650);
    }
    EXPECT_TRUE(errorDecoding<VolumeStats>(scantest::with(toJson(btrfs), "reservedForRoot", "no").dump()));
}

TEST(SystemInfoTest, displayVersionAndJsonForm)
{
    const SystemInfo info{"15.1", "24B83", 15, 1, true};
    EXPECT_EQ(info.displayVersion(), "macOS 15.1");
    EXPECT_EQ(roundTrip(info), info);

    // The processor has three states: a missing value means unknown, and must not come back as
    // false.
    const SystemInfo unknownProcessor{"15.1.1", "24B91", 15, 1, std::nullopt};
    EXPECT_FALSE(toJson(unknownProcessor).contains("isAppleSilicon"));
    EXPECT_EQ(roundTrip(unknownProcessor), unknownProcessor);

    EXPECT_TRUE(errorDecoding<SystemInfo>(scantest::without(toJson(info), "osBuild").dump()));
    // 1e12 is a whole number but far beyond 32 bits; it has to be refused and not cut down to a
    // wrong version.
    EXPECT_TRUE(
        errorDecoding<SystemInfo>(scantest::with(toJson(info), "majorVersion", 1e12).dump()));

    // A distribution has no macOS release and shows its own name.
    const SystemInfo debian{"12", "6.1.0-18-amd64", 0, 0, false, "Debian GNU/Linux"};
    EXPECT_FALSE(debian.hasMacOSVersion());
    EXPECT_TRUE(info.hasMacOSVersion());
    EXPECT_FALSE(toJson(info).contains("distributionName"));
    EXPECT_EQ(debian.displayVersion(), "Debian GNU/Linux 12");
    EXPECT_EQ(roundTrip(debian), debian);
    SystemInfo rolling = debian;
    // With no version text the name stands alone, without a trailing space.
    rolling.osVersion.clear();
    EXPECT_EQ(rolling.displayVersion(), "Debian GNU/Linux");
}

TEST(LocalSnapshotInfoTest, everyKeyIsWrittenAndEveryKeyMayBeMissing)
{
    // Two snapshot dates and two update snapshots make the total of 4. The last value given is
    // readSucceeded; isPreparingUpdate is left to its default, which the next line checks.
    LocalSnapshotInfo info{{Date{1e9}, Date{1.1e9}}, 2, false};
    EXPECT_FALSE(info.isPreparingUpdate);
    EXPECT_EQ(info.totalCount(), 4);
    // Switched away from its default first, so a round trip that lost the key would be noticed.
    info.isPreparingUpdate = true;
    EXPECT_EQ(roundTrip(info), info);

    const auto empty = decodeJsonText<LocalSnapshotInfo>("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->timeMachineSnapshotDates.empty());
    EXPECT_EQ(empty->systemUpdateSnapshotCount, 0);
    // A document that does not mention the read counts as a successful one; only an explicit false
    // says otherwise.
    EXPECT_TRUE(empty->readSucceeded);
    EXPECT_FALSE(empty->isPreparingUpdate);
    // Unlike the records with optional figures, this one writes its four keys even when they hold
    // defaults.
    EXPECT_EQ(scantest::keysOf(toJson(*empty)),
              (std::vector<std::string>{"isPreparingUpdate", "readSucceeded",
                                        "systemUpdateSnapshotCount", "timeMachineSnapshotDates"}));

    // A key may be missing, but one that is present must be valid: a negative count, text for a
    // flag and an array for the object all fail.
    EXPECT_TRUE(errorDecoding<LocalSnapshotInfo>(R"({"systemUpdateSnapshotCount":-1})"));
    EXPECT_TRUE(errorDecoding<LocalSnapshotInfo>(R"({"readSucceeded":"yes"})"));
    EXPECT_TRUE(errorDecoding<LocalSnapshotInfo>("[]"));
}

TEST(OSUpdateRecordTest, idIsVersionAndWholeSecondsSince1970)
{
    struct Case {
        double seconds;
        const char* id;
    };
    // Seconds are cut toward zero: 1000.7 gives 1000 and -1000.7 gives -1000, where rounding down
    // would give -1001. -0.5 becomes 0 with no minus sign. 1e300 does not fit in 64 bits, and
    // converting it directly would be undefined behaviour, so the id uses the largest value.
    const Case cases[] = {
        {1000.7, "15.1@1000"},
        {0, "15.1@0"},
        {-0.5, "15.1@0"},
        {-1000.7, "15.1@-1000"},
        {1.0e300, "15.1@9223372036854775807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The extra parentheses are needed: the preprocessor would split the macro's arguments at
        // the commas inside the braces.
        EXPECT_EQ((OSUpdateRecord{Date{c.seconds}, "15.1", "macOS Sequoia 15.1"}.id()), c.id);
    }
    const OSUpdateRecord record{Date{1000.7}, "15.1", "macOS Sequoia 15.1"};
    EXPECT_EQ(roundTrip(record), record);
    EXPECT_TRUE(
        errorDecoding<OSUpdateRecord>(scantest::without(toJson(record), "displayName").dump()));
}

TEST(ScanProgressTest, zeroAndNegativeZeroAreEqualAndHashAlike)
{
    // 0.0 and -0.0 compare equal but differ in their bits. Equal values must have equal hashes or
    // unordered containers fail to find them, so a hash taken from the raw bits would break here.
    const ScanProgress positive{0.0, 1, 10, "Measuring your folders", 4096};
    const ScanProgress negative{-0.0, 1, 10, "Measuring your folders", 4096};
    // Makes sure the sign of the zero really is there; without it the comparison below would prove
    // nothing.
    ASSERT_TRUE(std::signbit(negative.fractionCompleted));
    EXPECT_EQ(positive, negative);
    EXPECT_EQ(std::hash<ScanProgress>{}(positive), std::hash<ScanProgress>{}(negative));

    ScanProgress later = positive;
    later.fractionCompleted = 0.5;
    EXPECT_NE(positive, later);
}

} // namespace
} // namespace korvane::scan_facts_test
