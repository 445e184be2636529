/*
 * Checks how map blocks classify and word size changes, which places open, and which stored
 * snapshot a period compares against. Most tests are tables: each row feeds one static factory or
 * free function, and SCOPED_TRACE names the row that fails. Change is reached by two routes, from
 * a known delta or from an earlier size, and both must agree on the same kinds. The tests share no
 * state, so they can run in any order.
 */
#include "map/MapBlock.h"

#include "map/MapAction.h"
#include "map/MapPeriod.h"
#include "support/Json.h"
#include "text/ByteFormat.h"

#include <gtest/gtest.h>
#include <limits>

namespace korvane::map_block_test {
namespace {

using Kind = MapBlock::Change::Kind;
using PlaceKind = MapBlock::Place::Kind;

// Bounds are inclusive: a change of 100,000,000 either way leaves aboutTheSame. Growth becomes
// grewALot at 1,000,000,000 if that is also at least a quarter of the earlier size, or at
// 10,000,000,000 whatever the share.
TEST(MapBlockChangeTest, classifiesTheDeltaByTheThresholdsAndTheQuarterRule)
{
    struct Case {
        const char* name;
        std::int64_t bytes;
        std::optional<std::int64_t> delta;
        Kind expected;
    };
    // The earlier size is bytes minus delta, not bytes. With 5,000,000,004 and a delta of
    // 1,000,000,000 it is 4,000,000,004, whose quarter is 1,000,000,001, so the growth falls one
    // byte short and stays grew. Ten billion on a trillion is only about one percent, yet still
    // grewALot.
    const Case cases[] = {
        {"no delta", 5'000'000'000, std::nullopt, Kind::noHistory},
        {"zero is about the same, not noHistory", 5'000'000'000, 0, Kind::aboutTheSame},
        {"just under the shrink bound", 5'000'000'000, -99'999'999, Kind::aboutTheSame},
        {"at the shrink bound", 5'000'000'000, -100'000'000, Kind::shrank},
        {"just under the growth bound", 5'000'000'000, 99'999'999, Kind::aboutTheSame},
        {"at the growth bound", 5'000'000'000, 100'000'000, Kind::grew},
        {"just under a gigabyte", 5'000'000'000, 999'999'999, Kind::grew},
        {"a gigabyte on 3 GB is a third", 4'000'000'000, 1'000'000'000, Kind::grewALot},
        {"exactly a quarter counts", 5'000'000'000, 1'000'000'000, Kind::grewALot},
        {"a gigabyte on 4.000000004 GB is under a quarter", 5'000'000'004, 1'000'000'000,
         Kind::grew},
        {"earlier size 0 is taken as 1", 1'000'000'000, 1'000'000'000, Kind::grewALot},
        {"ten gigabytes always a lot", 1'000'000'000'000, 10'000'000'000, Kind::grewALot},
        {"just under ten gigabytes on a large block", 1'000'000'000'000, 9'999'999'999, Kind::grew},
        {"an earlier size below the limit saturates", std::numeric_limits<std::int64_t>::min(),
         5'000'000'000, Kind::grewALot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto change = MapBlock::Change::fromDelta(c.bytes, c.delta);
        EXPECT_EQ(change.kind, c.expected);
        // The delta must come back unchanged whatever the kind, including a small one under
        // aboutTheSame and an absent one under noHistory.
        EXPECT_EQ(change.delta(), c.delta);
    }
}

TEST(MapBlockChangeTest, fromTheEarlierSizeUsesTheEarlierSizeAsTheBase)
{
    struct Case {
        const char* name;
        std::int64_t bytes;
        std::optional<std::int64_t> before;
        MapBlock::Change expected;
    };
    // 3.9 billion growing by 1.1 billion is about 28 percent, so grewALot; 45 billion growing by 5
    // billion is about 11 percent and under the ten billion bound, so just grew. The last row's
    // difference does not fit in 64 bits and must clamp to the maximum instead of wrapping to a
    // negative delta.
    const Case cases[] = {
        {"grew under a quarter", 5'000'000'000, 4'200'000'000, {Kind::grew, 800'000'000}},
        {"grew a lot", 5'000'000'000, 3'900'000'000, {Kind::grewALot, 1'100'000'000}},
        {"a gigabyte-scale growth under a quarter",
         50'000'000'000,
         45'000'000'000,
         {Kind::grew, 5'000'000'000}},
        {"a slight shrink", 4'950'000'000, 5'000'000'000, {Kind::aboutTheSame, -50'000'000}},
        {"no earlier size", 5'000'000'000, std::nullopt, MapBlock::Change::noHistory()},
        {"the difference saturates",
         std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::min(),
         {Kind::grewALot, std::numeric_limits<std::int64_t>::max()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapBlock::Change::fromEarlierSize(c.bytes, c.before), c.expected);
    }
}

TEST(MapBlockChangeTest, labelsNameTheMagnitudeOfTheChange)
{
    // The label for grewALot says only "Grew"; the amount carries the rest.
    EXPECT_EQ((MapBlock::Change{Kind::grewALot, 12'500'000'000}.text()),
              "Grew " + ByteFormat::string(12'500'000'000));
    // The word gives the direction, so the amount is formatted without its sign.
    EXPECT_EQ((MapBlock::Change{Kind::shrank, -1'500'000'000}.text()),
              "Shrank " + ByteFormat::string(1'500'000'000));
    // The minimum has no positive counterpart in 64 bits, so its magnitude is taken as the
    // maximum.
    EXPECT_EQ((MapBlock::Change{Kind::shrank, std::numeric_limits<std::int64_t>::min()}.text()),
              "Shrank " + ByteFormat::string(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ((MapBlock::Change{Kind::aboutTheSame, 5}.text()), "About the same");
    EXPECT_EQ(MapBlock::Change::noHistory().text(), "No history yet");
}

TEST(MapBlockTest, opensByPlaceUnlessTold)
{
    struct Case {
        MapBlock::Place place;
        bool opens;
    };
    const Case cases[] = {
        {MapBlock::Place::ofGroup(DisplayGroup::developer), true},
        {MapBlock::Place::withValue(PlaceKind::rule, "xcode"), false},
        {MapBlock::Place::ofKind(PlaceKind::apps), true},
        {MapBlock::Place::withValue(PlaceKind::folder, "Movies"), true},
        {MapBlock::Place::withValue(PlaceKind::files, "Movies"), true},
        {MapBlock::Place::ofKind(PlaceKind::hidden), false},
        {MapBlock::Place::ofKind(PlaceKind::smaller), true},
        {MapBlock::Place::withValue(PlaceKind::systemDataPart, "spotlight"), false},
        {MapBlock::Place::ofKind(PlaceKind::trash), false},
        {MapBlock::Place::withValue(PlaceKind::file, "Movies/a.mov"), false},
    };
    for (const Case& c : cases) {
        // Rows have no name here, so the trace shows the enum's number.
        SCOPED_TRACE(static_cast<int>(c.place.kind));
        EXPECT_EQ(MapBlock::make("id", c.place, "t", 1, true, {}).canOpen, c.opens);
    }
    // The last argument overrides the place: apps opens by default, as the table shows, but not
    // when told false.
    EXPECT_FALSE(
        MapBlock::make("id", MapBlock::Place::ofKind(PlaceKind::apps), "t", 1, true, {}, false)
            .canOpen);
}

TEST(MapBlockTest, systemDataAndFolderPathFollowThePlace)
{
    const auto block = [](MapBlock::Place place) {
        return MapBlock::make("id", place, "t", 1, true, {});
    };
    EXPECT_TRUE(block(MapBlock::Place::ofGroup(DisplayGroup::systemData)).isSystemData());
    EXPECT_TRUE(
        block(MapBlock::Place::withValue(PlaceKind::systemDataPart, "spotlight")).isSystemData());
    EXPECT_FALSE(block(MapBlock::Place::ofGroup(DisplayGroup::personal)).isSystemData());
    EXPECT_EQ(block(MapBlock::Place::withValue(PlaceKind::folder, "Movies/Edits")).folderPath(),
              "Movies/Edits");
    // A files place carries the same kind of text as a folder place and can open too, yet it must
    // give no folder path.
    EXPECT_EQ(block(MapBlock::Place::withValue(PlaceKind::files, "Movies")).folderPath(),
              std::nullopt);
    // Places compare by case and payload only.
    EXPECT_NE(MapBlock::Place::withValue(PlaceKind::folder, "a"),
              MapBlock::Place::withValue(PlaceKind::files, "a"));
    EXPECT_NE(MapBlock::Place::ofGroup(DisplayGroup::developer),
              MapBlock::Place::ofGroup(DisplayGroup::personal));
}

TEST(MapPeriodTest, decodesOnlyItsTwoTexts)
{
    EXPECT_EQ(decodeJsonText<MapPeriod>("\"thisWeek\""), MapPeriod::thisWeek);
    EXPECT_EQ(decodeJsonText<MapPeriod>("\"sinceLastScan\""), MapPeriod::sinceLastScan);
    // Matching is exact, so a different capital is refused, not corrected.
    EXPECT_FALSE(decodeJsonText<MapPeriod>("\"ThisWeek\"").has_value());
    EXPECT_FALSE(decodeJsonText<MapPeriod>("\"week\"").has_value());
    EXPECT_EQ(encodeJsonText(MapPeriod::thisWeek), "\"thisWeek\"");
    const auto actions = allCases<MapAction>();
    // ASSERT stops the test here on a wrong count, so front and back are not called on an empty
    // list. Adding an action, or moving the first or last one, means updating these lines.
    ASSERT_EQ(actions.size(), 7U);
    EXPECT_EQ(rawValue(actions.front()), "open");
    EXPECT_EQ(rawValue(actions.back()), "moveToTrash");
}

// Days keep the tables readable; the id is what tells which snapshot was picked.
StorageSnapshot snapshotAt(double day, std::int64_t id)
{
    StorageSnapshot snapshot;
    snapshot.id = id;
    snapshot.date = Date::fromSecondsSince1970(day * 86'400);
    return snapshot;
}

TEST(MapPeriodTest, findsTheSnapshotThePeriodStartsFrom)
{
    // With the newest on day 100, thisWeek looks for the last snapshot at or before day 93.
    const StorageSnapshot latest = snapshotAt(100, 99);
    struct Case {
        const char* name;
        MapPeriod period;
        std::vector<StorageSnapshot> history;
        std::optional<std::int64_t> expectedID;
    };
    // Days 90, 92 and 99 give 92; with only 97 and 99 nothing is old enough, so the oldest, 97, is
    // used. History may be unsorted and need not contain the newest. Of two snapshots on the same
    // date, the later in the list wins.
    const Case cases[] = {
        {"only the newest itself", MapPeriod::sinceLastScan, {latest}, std::nullopt},
        {"only the newest itself, a week", MapPeriod::thisWeek, {latest}, std::nullopt},
        {"the scan before the newest",
         MapPeriod::sinceLastScan,
         {snapshotAt(99, 2), latest, snapshotAt(98, 1)},
         2},
        {"the last at or before a week",
         MapPeriod::thisWeek,
         {snapshotAt(90, 1), snapshotAt(92, 2), snapshotAt(99, 3), latest},
         2},
        {"exactly a week counts", MapPeriod::thisWeek, {snapshotAt(93, 1), snapshotAt(99, 3)}, 1},
        {"none that old: the oldest",
         MapPeriod::thisWeek,
         {snapshotAt(99, 3), snapshotAt(97, 2)},
         2},
        {"same date as the newest is not earlier",
         MapPeriod::sinceLastScan,
         {snapshotAt(100, 5), snapshotAt(100, 6)},
         std::nullopt},
        {"equal dates keep their order",
         MapPeriod::sinceLastScan,
         {snapshotAt(99, 7), snapshotAt(99, 8)},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto base = baseSnapshot(c.period, latest, c.history);
        // Once this holds, a found base implies an expected id, so dereferencing expectedID below
        // is valid. A mismatch ends the whole test, leaving later rows unrun.
        ASSERT_EQ(base.has_value(), c.expectedID.has_value());
        if (base) {
            EXPECT_EQ(base->id, *c.expectedID);
        }
    }
}

} // namespace
} // namespace korvane::map_block_test
