// The Linux System Data figures stored with a snapshot: their JSON, an older
// history without them, and the sums of place groups.

#include "records/SystemFacts.h"

#include <gtest/gtest.h>

namespace korvane::system_place_figure_test {
namespace {

using Group = SystemPlaces::Group;

TEST(SystemPlaceFigureTest, linuxFactsRoundTripAndAnOlderHistoryStillReads)
{
    SystemFacts facts;
    facts.macOSBytes = 17;
    facts.places = std::map<std::string, SystemPlaceFigure>{
        {"logs.journal", {std::nullopt, false, SystemPlaceProblem::needsHelper}},
        {"downloads.apt", {1'900'000'000, true, SystemPlaceProblem::unreadable}},
        {"swap.files", {0, false, std::nullopt}},
    };
    LocalSnapshotInfo snapshots;
    snapshots.timeMachineSnapshotDates = {Date::fromSecondsSince1970(1'705'314'600)};
    snapshots.tools = {"timeshift"};
    snapshots.backupSnapshotBytes = 21'000'000;
    snapshots.sizeProblem = SystemPlaceProblem::quotasOff;
    facts.localSnapshots = snapshots;
    EXPECT_EQ(decodeJsonText<SystemFacts>(encodeJsonText(facts)), facts);

    // Written before these figures existed: every Linux field reads as none.
    const auto older = decodeJsonText<SystemFacts>(
        R"({"localSnapshots":{"timeMachineSnapshotDates":[],"systemUpdateSnapshotCount":0,)"
        R"("readSucceeded":true,"isPreparingUpdate":false},"macOSBytes":5,"trashBytes":1})");
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->places);
    EXPECT_TRUE(older->localSnapshots->tools.empty());
    EXPECT_FALSE(older->localSnapshots->backupSnapshotBytes);
    EXPECT_EQ(older->macOSBytes, 5);

    // A damaged figure loses only the places, never the snapshot's other facts.
    std::vector<DecodingError> errors;
    const auto damaged = parseJsonText(R"({"macOSBytes":5,"places":{"x":{"bytes":-1}}})");
    ASSERT_TRUE(damaged);
    const SystemFacts kept = decodeSystemFacts(JsonDecoder(*damaged), errors);
    EXPECT_EQ(kept.macOSBytes, 5);
    EXPECT_FALSE(kept.places);
    EXPECT_EQ(errors.size(), 1u);
}

// Snapshots of at least a size, and a list that could not be read at all:
// the scan's reason is kept in place of the list (whether there are any is
// unknown), and both round trip.
TEST(SystemPlaceFigureTest, snapshotsOfUnknownCountOrLowerBoundSizeKeepTheirReason)
{
    ScanResult unlisted;
    LocalSnapshotInfo unread;
    unread.readSucceeded = false;
    unread.sizeProblem = SystemPlaceProblem::needsHelper;
    unlisted.localSnapshots = unread;
    const SystemFacts facts = SystemFacts::fromScan(unlisted, std::nullopt);
    EXPECT_FALSE(facts.localSnapshots) << "no list to compare dates with";
    EXPECT_EQ(facts.unlistedSnapshots, SystemPlaceProblem::needsHelper);
    EXPECT_EQ(decodeJsonText<SystemFacts>(encodeJsonText(facts)), facts);

    LocalSnapshotInfo atLeast;
    atLeast.timeMachineSnapshotDates = {Date::fromSecondsSince1970(1'705'314'600)};
    atLeast.tools = {"timeshift"};
    atLeast.backupSnapshotBytes = 65'536;
    atLeast.backupSnapshotBytesArePartial = true;
    atLeast.sizeProblem = SystemPlaceProblem::sharedBetweenSnapshots;
    EXPECT_EQ(decodeJsonText<LocalSnapshotInfo>(encodeJsonText(atLeast)), atLeast);
    EXPECT_EQ(atLeast.exactBackupSnapshotBytes(), std::nullopt);
    EXPECT_EQ(atLeast.backupSnapshotBytes, 65'536);
}

// Each tool's snapshots apart, one exact and one at least with its reason,
// round trip; a reading from before they were kept reads with neither; a
// negative size is refused.
TEST(SystemPlaceFigureTest, eachToolsSnapshotsRoundTripWithTheirOwnReason)
{
    LocalSnapshotInfo byTool;
    byTool.timeMachineSnapshotDates = {Date::fromSecondsSince1970(1'705'314'600)};
    byTool.systemUpdateSnapshotCount = 2;
    byTool.tools = {"snapper", "timeshift"};
    byTool.timeshift = LocalSnapshotInfo::ToolSnapshots{
        .count = 1,
        .newest = Date::fromSecondsSince1970(1'705'314'600),
        .bytes = 65'536,
        .bytesArePartial = true,
        .sizeProblem = SystemPlaceProblem::sharedBetweenSnapshots};
    byTool.snapper = LocalSnapshotInfo::ToolSnapshots{
        .count = 2, .updateCount = 2, .newest = Date::fromSecondsSince1970(1'705'568'460),
        .bytes = 4'500'000'000};
    EXPECT_EQ(decodeJsonText<LocalSnapshotInfo>(encodeJsonText(byTool)), byTool);
    EXPECT_EQ(byTool.timeshift->exactBytes(), std::nullopt);
    EXPECT_EQ(byTool.snapper->exactBytes(), 4'500'000'000);

    const auto older = decodeJsonText<LocalSnapshotInfo>(
        R"({"timeMachineSnapshotDates":[],"systemUpdateSnapshotCount":0,"backupSnapshotBytes":5})");
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->timeshift);
    EXPECT_FALSE(older->snapper);
    EXPECT_FALSE(decodeJsonText<LocalSnapshotInfo>(R"({"snapper":{"count":2,"bytes":-1}})"));
}

TEST(SystemPlaceFigureTest, aGroupSumsItsPlacesAndSaysWhatItMisses)
{
    using Places = std::map<std::string, SystemPlaceFigure>;
    struct Case {
        const char* name;
        Places places;
        std::optional<SystemPlaceFigure> expected;
    };
    const Case cases[] = {
        {"no member measured", {{"downloads.apt", {5, false, {}}}}, std::nullopt},
        {"whole members add up",
         {{"logs.journal", {5, false, {}}}, {"logs.crash", {7, false, {}}}},
         SystemPlaceFigure{12, false, {}}},
        {"an unknown member beside a known one makes it partial",
         {{"logs.journal", {std::nullopt, false, SystemPlaceProblem::needsHelper}},
          {"logs.crash", {7, false, {}}}},
         SystemPlaceFigure{7, true, SystemPlaceProblem::needsHelper}},
        {"nothing known is unknown, not 0",
         {{"logs.journal", {std::nullopt, false, SystemPlaceProblem::needsHelper}}},
         SystemPlaceFigure{std::nullopt, false, SystemPlaceProblem::needsHelper}},
        {"sums saturate",
         {{"logs.journal", {INT64_MAX, false, {}}}, {"logs.crash", {7, false, {}}}},
         SystemPlaceFigure{INT64_MAX, false, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(figureOfGroup(c.places, Group::logsAndTemporary), c.expected) << c.name;
    }
}

} // namespace
} // namespace korvane::system_place_figure_test
