// The change sentences of the System Data pages, on a fixed clock, locale and
// time zone.

#include "model/SystemDataWording.h"

#include <gtest/gtest.h>

namespace korvane::app::system_data_wording_test {
namespace {

using namespace SystemDataPresentation;
using PartID = SystemDataBreakdown::PartID;

constexpr std::int64_t GB = 1'000'000'000;
const TextLocale london{"en_GB", "Europe/London"};
// Thursday 17 December 2026, 12:00 in London.
const Date now = Date::fromSecondsSince1970(1'797'508'800);

Date hoursAgo(double hours)
{
    return now.addingSeconds(-hours * 3600);
}

SystemDataChanges::PartChange change(std::int64_t net, std::optional<std::int64_t> step,
                                     Date stepDate, bool isLikely = false)
{
    SystemDataChanges::PartChange out;
    out.netBytes = net;
    if (step)
        out.biggestStep = SystemDataChanges::Step{*step, stepDate};
    out.isLikely = isLikely;
    return out;
}

TEST(SystemDataWordingTest, theDayOfAChange)
{
    struct Case {
        const char* name;
        Date date;
        ChangeDay expected;
    };
    const Case cases[] = {
        {"this morning", hoursAgo(11), {ChangeDay::Kind::today, {}}},
        {"late last night, under a day ago", hoursAgo(13), {ChangeDay::Kind::yesterday, {}}},
        {"three days ago", hoursAgo(72), {ChangeDay::Kind::weekday, "Monday"}},
        {"just under six and a half days", now.addingSeconds(-561'599),
         {ChangeDay::Kind::weekday, "Friday"}},
        {"exactly six and a half days", now.addingSeconds(-561'600),
         {ChangeDay::Kind::date, "11 December"}},
        {"a week ago", hoursAgo(24 * 7), {ChangeDay::Kind::date, "10 December"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeDay(c.date, now, london), c.expected);
    }
}

TEST(SystemDataWordingTest, aPartsChangeSentence)
{
    const Date threeDaysAgo = hoursAgo(72);
    struct Case {
        const char* name;
        SystemDataChanges::PartChange change;
        bool likelyUpdate;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"just below the threshold", change(99'999'999, 99'999'999, threeDaysAgo), false,
         std::nullopt},
        {"at the threshold", change(100'000'000, 100'000'000, threeDaysAgo), false,
         "Grew 100 MB on Monday"},
        {"all but a little on one day", change(5 * GB, 4'950'000'000, threeDaysAgo), false,
         "Grew 5 GB on Monday"},
        {"most on one day", change(5 * GB, 3 * GB, threeDaysAgo), false,
         "Grew 5 GB this week, most of it on Monday"},
        {"spread out", change(5 * GB, 2 * GB, threeDaysAgo), false, "Grew 5 GB this week"},
        {"a step against the net change", change(5 * GB, -6 * GB, threeDaysAgo), false,
         "Grew 5 GB this week"},
        {"no step", change(-2 * GB, std::nullopt, threeDaysAgo), false, "Shrank 2 GB this week"},
        {"today", change(2 * GB, 2 * GB, hoursAgo(1)), false, "Grew 2 GB today"},
        {"mostly yesterday", change(-3 * GB, -2 * GB, hoursAgo(20)), false,
         "Shrank 3 GB this week, most of it yesterday"},
        {"likely", change(2 * GB, 2 * GB, threeDaysAgo, true), false,
         "Likely grew 2 GB on Monday"},
        {"an update that grew", change(2 * GB, 2 * GB, threeDaysAgo), true,
         "Grew 2 GB on Monday, likely an update"},
        {"an update over the period", change(5 * GB, 2 * GB, threeDaysAgo), true,
         "Grew 5 GB this week, likely an update"},
        {"a shrink is never an update", change(-2 * GB, -2 * GB, threeDaysAgo), true,
         "Shrank 2 GB on Monday"},
        {"a date", change(2 * GB, 2 * GB, hoursAgo(24 * 9)), false, "Grew 2 GB on 8 December"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeSentence(&c.change, "this week", now, c.likelyUpdate, london), c.expected);
    }
    EXPECT_EQ(changeSentence(nullptr, "this week", now, false, london), std::nullopt);
    EXPECT_EQ(changeRowText(ChangeKind::likelyShrank, "1 GB"), "Likely shrank 1 GB");
}

TEST(SystemDataWordingTest, thePagesChangeLine)
{
    SystemDataChanges changes;
    EXPECT_EQ(totalChangeText(changes, now, std::nullopt, london), std::nullopt);
    changes.since = hoursAgo(72);
    EXPECT_EQ(totalChangeText(changes, now, std::nullopt, london), std::nullopt);

    changes.namedBytes = -50'000'000;
    EXPECT_EQ(totalChangeText(changes, now, std::nullopt, london),
              "What Korvane can see: about the same since Monday");
    changes.namedBytes = 4 * GB;
    EXPECT_EQ(totalChangeText(changes, now, std::nullopt, london),
              "What Korvane can see: up 4 GB since Monday");

    changes.totalBytes = -3 * GB;
    EXPECT_EQ(totalChangeText(changes, now, std::nullopt, london), "Down 3 GB since Monday");
    // The home page's headline gives the size, without its sign and unchanged.
    changes.totalBytes = 3 * GB;
    EXPECT_EQ(totalChangeText(changes, now, "+3.2 GB", london), "Up 3.2 GB since Monday");
    changes.totalBytes = -3 * GB;
    EXPECT_EQ(totalChangeText(changes, now, "\u22123.2 GB", london), "Down 3.2 GB since Monday");
    changes.totalBytes = 99'999'999;
    EXPECT_EQ(totalChangeText(changes, now, std::nullopt, london), "About the same since Monday");
    // Where the system's places were measured, System Data is its named
    // parts: the line gives their change, as the map and What Changed do,
    // not the total's, which holds what no place holds yet.
    changes.totalBytes = 8 * GB;
    changes.shownBytes = 1 * GB;
    EXPECT_EQ(totalChangeText(changes, now, std::nullopt, london), "Up 1 GB since Monday");
}

TEST(SystemDataWordingTest, snapshotCountsAndThinningOutcomes)
{
    SystemDataBreakdown::Part part;
    part.id = PartID::timeMachineSnapshots;
    EXPECT_EQ(snapshotCountText(part, now, london), std::nullopt);
    part.snapshotCount = 1;
    EXPECT_EQ(snapshotCountText(part, std::nullopt, london), "1 snapshot");
    part.latestSnapshot = hoursAgo(20);
    EXPECT_EQ(snapshotCountText(part, now, london), "1 snapshot, from yesterday");
    part.snapshotCount = 3;
    EXPECT_EQ(snapshotCountText(part, std::nullopt, london), "3 snapshots");
    part.latestSnapshot = hoursAgo(72);
    EXPECT_EQ(snapshotCountText(part, now, london), "3 snapshots, the newest from Monday");

    using Outcome = TimeMachineThinning::Outcome;
    EXPECT_TRUE(thinningOutcomeText(Outcome::thinned(5, 2))
                    .starts_with("The snapshot tool removed 3 of 5 snapshots."));
    EXPECT_TRUE(thinningOutcomeText(Outcome::keptAll(1))
                    .starts_with("The snapshot tool kept its snapshot."));
    EXPECT_TRUE(thinningOutcomeText(Outcome::keptAll(4))
                    .starts_with("The snapshot tool kept all 4 snapshots."));
    // In the Linux wording the tests install.
    EXPECT_EQ(thinningOutcomeText(Outcome::nothingToThin()),
              "This computer keeps no local backup snapshots, so there is nothing to thin.");
}


GameFacts::Entry gameEntry(std::string name, GameCatalog::Item::Kind kind,
                           std::optional<std::int64_t> bytes)
{
    GameFacts::Entry entry;
    entry.item.id = "steam:" + name;
    entry.item.name = std::move(name);
    entry.item.kind = kind;
    entry.bytes = bytes;
    return entry;
}

// The App data line's games link names the games themselves, the largest
// first, never the launchers' total in their place.
TEST(SystemDataWordingTest, theGamesLinkNamesTheGames)
{
    using Kind = GameCatalog::Item::Kind;
    struct Case {
        const char* name;
        std::vector<GameFacts::Entry> entries;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"no entries", {}, std::nullopt},
        {"saved worlds and caches are no games",
         {gameEntry("World", Kind::savedWorlds, 3 * GB),
          gameEntry("Shader cache", Kind::shaderCache, GB)},
         std::nullopt},
        {"one game", {gameEntry("Hades", Kind::game, 10 * GB)}, "Hades"},
        {"largest first, unmeasured last in catalogue order",
         {gameEntry("Celeste", Kind::game, std::nullopt),
          gameEntry("Hades", Kind::game, 10 * GB),
          gameEntry("Dota 2", Kind::game, 40 * GB),
          gameEntry("Shader cache", Kind::shaderCache, 90 * GB)},
         "Dota 2, Hades and Celeste"},
        {"a bottle is named like a game",
         {gameEntry("Steam bottle", Kind::bottle, 5 * GB), gameEntry("Hades", Kind::game, GB)},
         "Steam bottle and Hades"},
        {"past three names the rest is counted",
         {gameEntry("A", Kind::game, 5 * GB), gameEntry("B", Kind::game, 4 * GB),
          gameEntry("C", Kind::game, 3 * GB), gameEntry("D", Kind::game, 2 * GB),
          gameEntry("E", Kind::game, GB)},
         "A, B, C and 2 more"},
    };
    EXPECT_EQ(gamesLinkText(std::nullopt, london), std::nullopt);
    for (const Case& c : cases) {
        GameFacts games;
        games.entries = c.entries;
        EXPECT_EQ(gamesLinkText(games, london), c.expected) << c.name;
    }
}

// A clean-up whose space stays with backup snapshots says so; one that freed
// what it removed, or a computer without such snapshots, does not.
TEST(SystemDataWordingTest, snapshotsHoldingRemovedFilesAreNamed)
{
    const Date cleanup = hoursAgo(1);
    LocalSnapshotInfo timeshift;
    timeshift.tools = {"timeshift"};
    timeshift.timeMachineSnapshotDates = {hoursAgo(30)};
    LocalSnapshotInfo newer = timeshift;
    newer.timeMachineSnapshotDates = {hoursAgo(0.5)};
    LocalSnapshotInfo snapperPairs;
    snapperPairs.tools = {"snapper"};
    snapperPairs.systemUpdateSnapshotCount = 2;
    LocalSnapshotInfo otherSystem; // listed by the other platform's tool: no Linux tool
    otherSystem.timeMachineSnapshotDates = {hoursAgo(30)};
    struct Case {
        const char* name;
        std::int64_t removed;
        std::optional<std::int64_t> freed;
        std::optional<LocalSnapshotInfo> snapshots;
        bool says;
    };
    const Case cases[] = {
        {"nothing freed under an older snapshot", 3 * GB, 0, timeshift, true},
        {"a little freed", 3 * GB, GB, timeshift, true},
        {"most of it freed", 3 * GB, 2 * GB, timeshift, false},
        {"freed unknown", 3 * GB, std::nullopt, timeshift, false},
        {"too little removed to tell", 99'999'999, 0, timeshift, false},
        {"only a snapshot made after the clean-up", 3 * GB, 0, newer, false},
        {"snapper's update pairs", 3 * GB, 0, snapperPairs, true},
        {"no Linux backup tool", 3 * GB, 0, otherSystem, false},
        {"no snapshots at all", 3 * GB, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snapshotsHoldRemovedText(c.removed, c.freed, c.snapshots, cleanup, london)
                      .has_value(),
                  c.says)
            << c.name;
    }
    EXPECT_EQ(snapshotsHoldRemovedText(3 * GB, GB, timeshift, cleanup, london),
              "Backup snapshots still hold 2 GB of what was removed. The space comes back once "
              "the snapshots made before the clean-up are removed, in Timeshift or with snapper.");
}

} // namespace
} // namespace korvane::app::system_data_wording_test
