/*
 * Checks how explainStep puts the change between two snapshots into events a reader can
 * understand. Recipe changes and system facts are gathered into groups or parts of groups, a group
 * that changed enough becomes one event, and its largest member, the recipe's own cause and a
 * recent system update shape the wording. Games and grown folders get their own lines, a remainder
 * can follow, and events about coverage close the list. The helpers supply recipes with known
 * titles and causes, so whole sentences and ids can be compared.
 */
#include "timeline/StepExplanation.h"

#include "testing/HistoryBuilders.h"
#include "timeline/TimelineEngine.h"

#include <gtest/gtest.h>

namespace korvane::step_explanation_test {
namespace {

using namespace korvane::testing;
using Kind = StorageEvent::Kind;
using Sizes = std::map<std::string, std::int64_t>;

// Adds to the plain rule what an event shows: a title for the text and an owner for its owner ids.
ClassificationRule recipe(std::string id, StorageCategory category, std::string title,
                          std::vector<std::string> paths = {})
{
    ClassificationRule value = rule(std::move(id), category, std::move(paths));
    value.title = std::move(title);
    value.owner.kind = StorageOwner::Kind::system;
    // By now id has been moved into the rule, so the owner's id has to be built from value.id.
    value.owner.id = "owner." + value.id;
    return value;
}

// The cause is a sentence without its full stop, which the event adds after any update it
// mentions. It may hold {subject}, which is replaced by the new subjects or removed.
ClassificationRule withCause(ClassificationRule value, std::string cause, Confidence confidence,
                             AttributionKind attribution = AttributionKind::identified)
{
    value.growthCause = std::move(cause);
    value.confidence = confidence;
    value.attribution = attribution;
    return value;
}

// Recipes with and without a cause stand side by side. One without falls back on its title, as in
// "Build products grew." The categories decide the grouping: derived and spm both count as
// developer data, caches and logs as one part of system data. The path of apps.data is needed for
// the games further down.
const TimelineEngine engine(std::vector<ClassificationRule>{
    withCause(recipe("runtimes", StorageCategory::developer, "Simulator runtimes"),
              "Xcode downloaded simulator runtimes{subject}", Confidence::high),
    withCause(recipe("plain", StorageCategory::developer, "Plain"), "Something grew",
              Confidence::low, AttributionKind::inferred),
    recipe("derived", StorageCategory::developer, "Build products"),
    recipe("spm", StorageCategory::packageCaches, "Package caches"),
    recipe("caches", StorageCategory::applicationCaches, "App caches"),
    recipe("logs", StorageCategory::logs, "Logs"),
    recipe("system.swap", StorageCategory::systemManaged, "Swap"),
    recipe("docs", StorageCategory::userFiles, "Documents"),
    recipe("ai", StorageCategory::appleIntelligence, "Models"),
    recipe("apps.data", StorageCategory::applicationData, "App data",
           {"~/Library/Application Support/*"}),
});

StorageSnapshot scan(double seconds, std::int64_t used,
                     std::initializer_list<RuleMeasurement> sizes)
{
    return snapshot(seconds, used, sizes);
}

RuleMeasurement sized(std::string id, std::int64_t bytes, std::vector<std::string> subjects = {})
{
    StorageCategory category = StorageCategory::developer;
    // The category comes from the engine's own rule, so a measurement cannot disagree with its
    // recipe. The lookup has to come before id is moved into the measurement; an unknown id counts
    // as developer data.
    if (const auto rule = engine.rules.find(id); rule != engine.rules.end()) {
        category = rule->second.category;
    }
    RuleMeasurement value = measurement(std::move(id), category, bytes);
    value.subjects.assign(subjects.begin(), subjects.end());
    return value;
}

std::vector<StorageEvent> step(const StorageSnapshot& older, const StorageSnapshot& newer,
                               std::span<const CleanupReceipt> receipts = {},
                               std::span<const OSUpdateRecord> updates = {})
{
    // The two empty maps are the sizes no longer checked and those checked again. Most tests leave
    // coverage out, so their events stem from changes alone.
    return explainStep(engine, older, newer, receipts, updates, {}, {});
}

std::vector<std::string> idsOf(const std::vector<StorageEvent>& events)
{
    std::vector<std::string> ids;
    for (const StorageEvent& event : events) {
        ids.push_back(event.id);
    }
    return ids;
}

TEST(StepExplanationTest, aGroupFromTheThresholdOn)
{
    for (const std::int64_t change : {GB, GB - 1}) {
        SCOPED_TRACE(change);
        // Used space moves by the same bytes as the recipe, so nothing is left over that could
        // become a second event. The bound of 1 GB is inclusive, and one byte less gives no event.
        const auto events =
            step(scan(start, 100 * GB, {sized("derived", 10 * GB)}),
                 scan(start + day, 100 * GB + change, {sized("derived", 10 * GB + change)}));
        const bool reported = change >= GB;
        ASSERT_EQ(events.size(), reported ? 1u : 0u);
        if (reported) {
            const StorageEvent& event = events[0];
            // The number in the id is the newer snapshot's date in seconds: 1700000000 + 86400.
            EXPECT_EQ(event.id, "developerData-1700086400");
            EXPECT_EQ(event.kind, Kind::growth);
            EXPECT_EQ(event.title, "Developer data increased by 1 GB");
            EXPECT_EQ(event.deltaBytes, GB);
            EXPECT_EQ(event.ruleIDs, std::vector<std::string>{"derived"});
            EXPECT_EQ(event.ownerIDs, std::vector<std::string>{"owner.derived"});
            EXPECT_TRUE(event.isMeasured);
        }
    }
}

TEST(StepExplanationTest, theDominantMemberFromSixtyPercent)
{
    struct Case {
        const char* name;
        std::int64_t top;
        std::int64_t other;
        bool inferred;
    };
    // Both rows add up to 5 GB, so the group's size is the same and only the share moves. 3 of 5
    // GB is exactly 60 % and names a cause; one byte moved to the other recipe is enough to list
    // the contributors instead.
    const Case cases[] = {
        {"exactly 60 %", 3 * GB, 2 * GB, true},
        {"just below", 3 * GB - 1, 2 * GB + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = step(scan(start, 100 * GB, {sized("derived", GB), sized("spm", GB)}),
                                 scan(start + day, 105 * GB,
                                      {sized("derived", GB + c.top), sized("spm", GB + c.other)}));
        ASSERT_EQ(events.size(), 1u);
        if (c.inferred) {
            EXPECT_EQ(events[0].causeLabel, "Cause");
            EXPECT_EQ(events[0].cause, "Build products grew.");
            EXPECT_FALSE(events[0].detail);
        } else {
            // The two amounts are rounded for display, so the text reads 3 GB and 2 GB although
            // each is one byte off.
            EXPECT_FALSE(events[0].cause);
            EXPECT_EQ(events[0].detail,
                      "Largest contributors: Build products +3 GB, Package caches +2 GB.");
        }
        // The contributors are kept in both cases; a dominant member changes the wording, not the
        // list.
        EXPECT_EQ(events[0].contributors.size(), 2u);
    }
}

TEST(StepExplanationTest, causesWithSubjectsAndUpdates)
{
    // This update lies exactly at the start of the window, which still counts. The other dates are
    // set against it: tooEarly misses the window by one second, and later comes one second after
    // the newer snapshot.
    const OSUpdateRecord sequoia{at(start + day - engine.correlationWindow), "15.1", "macOS 15.1"};
    // Has the same date as the update before it, so a choice between the two can only rest on
    // their order in the list.
    const OSUpdateRecord sameDate{sequoia.date, "15.1", "macOS 15.1 (second)"};
    const OSUpdateRecord later{at(start + day + 1), "15.2", "macOS 15.2"};
    const OSUpdateRecord tooEarly{at(start + day - engine.correlationWindow - 1), "15.0",
                                  "macOS 15.0"};
    struct Case {
        const char* name;
        std::string rule;
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::vector<OSUpdateRecord> updates;
        const char* label;
        const char* cause;
        Confidence confidence;
        AttributionKind attribution;
    };
    // An update in the window turns the cause into a likely one: identified becomes inferred, and
    // high confidence drops to medium. Low confidence is not raised by it. New subjects are those
    // missing from the older snapshot, and the text sorts them, so iOS 18.1 comes before iOS 18.2
    // though it was given last.
    const Case cases[] = {
        {"new subjects, no update",
         "runtimes",
         {"iOS 17.5"},
         {"iOS 17.5", "iOS 18.2", "iOS 18.1"},
         {},
         "Cause",
         "Xcode downloaded simulator runtimes (iOS 18.1, iOS 18.2).",
         Confidence::high,
         AttributionKind::identified},
        {"no new subject: the placeholder goes",
         "runtimes",
         {"iOS 18.2"},
         {"iOS 18.2"},
         {},
         "Cause",
         "Xcode downloaded simulator runtimes.",
         Confidence::high,
         AttributionKind::identified},
        {"an update at the window's far end; the first of equal dates",
         "runtimes",
         {},
         {},
         {later, sequoia, sameDate, tooEarly},
         "Likely cause",
         "Xcode downloaded simulator runtimes after the macOS 15.1 update.",
         Confidence::medium,
         AttributionKind::inferred},
        {"a low-confidence recipe stays low",
         "plain",
         {},
         {},
         {sequoia},
         "Likely cause",
         "Something grew after the macOS 15.1 update.",
         Confidence::low,
         AttributionKind::inferred},
        {"its own attribution without an update",
         "plain",
         {},
         {},
         {later, tooEarly},
         "Likely cause",
         "Something grew.",
         Confidence::low,
         AttributionKind::inferred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recipe is the group's only member and holds all of its 3 GB, so it dominates in each
        // case and its cause is used.
        const auto events =
            step(scan(start, 100 * GB, {sized(c.rule, GB, c.before)}),
                 scan(start + day, 103 * GB, {sized(c.rule, 4 * GB, c.after)}), {}, c.updates);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].causeLabel, c.label);
        EXPECT_EQ(events[0].cause, c.cause);
        EXPECT_EQ(events[0].confidence, c.confidence);
        EXPECT_EQ(events[0].attribution, c.attribution);
        EXPECT_EQ(events[0].kind, Kind::growth);
    }
}

TEST(StepExplanationTest, aRecipeThatAppeared)
{
    // The used space has to rise along with the recipe. Without that the engine would drop a jump
    // from 0 as unproven, and there would be no event to look at.
    const auto events = step(scan(start, 100 * GB, {sized("derived", 0)}),
                             scan(start + day, 105 * GB, {sized("derived", 5 * GB)}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::appeared);
}

// A project of 200 MB added to Documents in a step in which 23.2 GB more
// came into use, 6 GB of it build products: the stored folder sizes (as a
// scan records them, the project among Documents' folders) give the project
// its own line; what no measured place holds is the rest, and its line says
// what it counts beside the step's whole change.
TEST(StepExplanationTest, aFolderThatGrewFromSixMegabytesToTwoHundredHasItsLine)
{
    // Documents and its Notes folder start at the same size, so at first the whole folder is
    // explained by what lies in it.
    StorageSnapshot older = scan(start, 100 * GB, {sized("derived", 10 * GB)});
    older.folders = folders({{"Documents", 6'400'000}, {"Documents/Notes", 6'400'000}});
    StorageSnapshot newer = scan(start + day, 100 * GB + 23'200 * MB, {sized("derived", 16 * GB)});
    // The project is new in this list, and Documents has grown by exactly its 200 MB. A second
    // line for Documents would count the same bytes twice.
    newer.folders = folders({{"Documents", 206'400'000},
                             {"Documents/Notes", 6'400'000},
                             {"Documents/new-project", 200'000'000}});
    const auto events = step(older, newer);
    std::vector<std::string> titles;
    for (const StorageEvent& event : events) {
        titles.push_back(event.title);
    }
    // The count is checked first because the lines below read events by index; on failure the
    // titles show which line is missing or extra.
    ASSERT_EQ(titles.size(), 3u) << ::testing::PrintToString(titles);
    EXPECT_EQ(titles[1], "new-project (in Documents) grew 200 MB");
    EXPECT_EQ(events[1].deltaBytes, 200'000'000);
    EXPECT_EQ(events[2].kind, Kind::unattributed);
    // 23'200 - 6'000 - 200 = 17'000 MB. Each byte is counted once, in the group, in the project's
    // line or in this remainder.
    EXPECT_EQ(events[2].deltaBytes, 23'200 * MB - 6 * GB - 200'000'000);
    ASSERT_TRUE(events[2].detail);
    EXPECT_TRUE(events[2].detail->starts_with(
        "Used storage changed by +23.2 GB since the scan before; this is the part of it that no "
        "place Korvane measures holds."))
        << *events[2].detail;
}

TEST(StepExplanationTest, detailsWithoutADominantMember)
{
    // Shrinking, spread thin, and growth only the system reports.
    auto events = step(scan(start, 100 * GB, {sized("derived", 5 * GB)}),
                       scan(start + day, 98 * GB, {sized("derived", 3 * GB)}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::decrease);
    EXPECT_EQ(events[0].title, "Developer data decreased by 2 GB");
    EXPECT_EQ(
        events[0].detail,
        "Korvane didn't make this change. Apps or the system may have cleaned up after "
        "themselves.");
    // The size is measured, hence the high confidence, but who removed the files is a guess, hence
    // inferred.
    EXPECT_EQ(events[0].attribution, AttributionKind::inferred);
    EXPECT_EQ(events[0].confidence, Confidence::high);

    StorageSnapshot older = scan(start, 100 * GB, {});
    StorageSnapshot newer = scan(start + day, 101'100 * MB, {});
    // Each of these grows by 50 MB, together 100 MB, which is too little for an event. With the
    // index's 1 GB they make up the whole 1'100 MB of used space.
    for (const char* id : {"caches", "logs"}) {
        older.measurements[id] = sized(id, GB);
        newer.measurements[id] = sized(id, GB + 50 * MB);
    }
    older.system = SystemFacts{};
    newer.system = SystemFacts{};
    older.system->spotlightBytes = GB;
    newer.system->spotlightBytes = 2 * GB;
    // Recipes and the search index are both system data but fall into different parts, so the
    // small recipe changes are not added to the index's line.
    events = step(older, newer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, "systemData-spotlight-1700086400");
    EXPECT_EQ(events[0].title, "Search index increased by 1 GB");
    EXPECT_EQ(events[0].detail, "The system reported this growth. Korvane can't see which files "
                                "it is.");
    EXPECT_EQ(events[0].confidence, Confidence::low);
    EXPECT_EQ(events[0].attribution, AttributionKind::inferred);

    // Two recipes of one part, neither dominant.
    newer.system->spotlightBytes = GB;
    // The snapshots from above are used again, with the index set back to its old size so that it
    // no longer counts. 550 + 450 MB just reach 1 GB, and the larger share of 55 % stays below the
    // 60 % a cause needs.
    newer.measurements["caches"] = sized("caches", GB + 550 * MB);
    newer.measurements["logs"] = sized("logs", GB + 450 * MB);
    events = step(older, newer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].cause);
    EXPECT_EQ(events[0].detail, "Largest contributors: App caches +550 MB, Logs +450 MB.");
    EXPECT_EQ(events[0].confidence, Confidence::high);

    // Swap files the system reports, and a recipe of the same part too small to name.
    older = scan(start, 100 * GB, {sized("system.swap", GB)});
    // 60 MB from the recipe and 940 MB from the system's own figure make exactly 1 GB, so the
    // event depends on both.
    newer = scan(start + day, 101 * GB, {sized("system.swap", GB + 60 * MB)});
    older.system = SystemFacts{};
    newer.system = SystemFacts{};
    older.system->swapBytes = GB;
    newer.system->swapBytes = GB + 940 * MB;
    events = step(older, newer);
    ASSERT_EQ(events.size(), 1u);
    // The recipe is too small to be listed as a contributor, yet its id stays on the event, so the
    // event can still be traced back to it. Most of the growth is only reported by the system, and
    // the confidence is low.
    EXPECT_TRUE(events[0].contributors.empty());
    EXPECT_EQ(events[0].ruleIDs, std::vector<std::string>{"system.swap"});
    EXPECT_EQ(events[0].detail, "Spread across many small changes. No single location stands out.");
    EXPECT_EQ(events[0].confidence, Confidence::low);
}

TEST(StepExplanationTest, swapRecipeAndSwapFactsShareAKey)
{
    // The recipe adds 600 MB and the system's figure 400 MB. Neither reaches the bound of 1 GB
    // alone, so an event appears only because both are added under one key.
    StorageSnapshot older = scan(start, 100 * GB, {sized("system.swap", 2 * GB)});
    StorageSnapshot newer = scan(start + day, 102 * GB, {sized("system.swap", 2'600 * MB)});
    older.system = SystemFacts{};
    newer.system = SystemFacts{};
    older.system->swapBytes = GB;
    newer.system->swapBytes = 1'400 * MB;
    const auto events = step(older, newer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, "systemData-swapAndSleep-1700086400");
    EXPECT_EQ(events[0].deltaBytes, GB);
    EXPECT_EQ(events[0].title, "Swap files increased by 1 GB");
}

TEST(StepExplanationTest, korvanesOwnCleanupIsNoShrinking)
{
    // The receipt lies an hour after the older snapshot, inside the step, and names the recipe
    // that shrinks.
    CleanupReceipt receipt;
    receipt.date = at(start + 3600);
    receipt.ruleID = "derived";
    const std::vector<CleanupReceipt> receipts{receipt};
    // The 3 GB that went are explained by the receipt, and no event may suggest that something
    // else removed them.
    EXPECT_TRUE(step(scan(start, 100 * GB, {sized("derived", 5 * GB)}),
                     scan(start + day, 97 * GB, {sized("derived", 2 * GB)}), receipts)
                    .empty());
    // The receipt silences shrinking only. A recipe that grew by 3 GB in spite of a cleanup is
    // still reported.
    EXPECT_EQ(step(scan(start, 100 * GB, {sized("derived", 5 * GB)}),
                   scan(start + day, 103 * GB, {sized("derived", 8 * GB)}), receipts)
                  .size(),
              1u);
}

TEST(StepExplanationTest, groupsInGroupOrderWithIdsPerKeyAndStep)
{
    // The recipes are listed in another order than the events are expected in, so the result
    // cannot simply follow the input.
    StorageSnapshot older = scan(start, 100 * GB,
                                 {sized("docs", GB), sized("derived", GB), sized("logs", GB),
                                  sized("ai", GB), sized("caches", GB)});
    // Four recipes and the search index grow by 2 GB each, which uses up the 10 GB of used space.
    // The caches do not change and add nothing to the part they share with the logs.
    StorageSnapshot newer = scan(start + day, 110 * GB,
                                 {sized("docs", 3 * GB), sized("derived", 3 * GB),
                                  sized("logs", 3 * GB), sized("ai", 3 * GB), sized("caches", GB)});
    older.system = SystemFacts{};
    newer.system = SystemFacts{};
    older.system->spotlightBytes = GB;
    newer.system->spotlightBytes = 3 * GB;
    EXPECT_EQ(
        idsOf(step(older, newer)),
        (std::vector<std::string>{"appleIntelligence-1700086400", "systemData-spotlight-1700086400",
                                  "systemData-logsCachesAndTemporary-1700086400",
                                  "developerData-1700086400", "personalFiles-1700086400"}));
    EXPECT_TRUE(precedesInGroupOrder(EventBucket::make(EventGroup::systemData, std::nullopt),
                                     EventBucket::make(EventGroup::developerData, std::nullopt)));
    // A key that belongs to no known group still needs a fixed place, or the order would not be
    // well defined. It does not come before system data, but it does come before developer data.
    EXPECT_FALSE(precedesInGroupOrder({"strange", "Strange"},
                                      EventBucket::make(EventGroup::systemData, std::nullopt)));
    EXPECT_TRUE(precedesInGroupOrder({"strange", "Strange"},
                                     EventBucket::make(EventGroup::developerData, std::nullopt)));
}

// The group a group event stands for is read back from the id the step gave
// it, with and without the saved snapshot's row number, before and after 1970.
TEST(StepExplanationTest, theGroupOfAGroupEventIsReadFromItsID)
{
    // The second date puts the newer snapshot two days before 1970, so its ids end in -172800 and
    // hold two dashes in a row. Reading the group has to take the second one as a sign.
    for (const double olderDate : {start, -3.0 * day}) {
        StorageSnapshot older = scan(olderDate, 100 * GB,
                                     {sized("docs", GB), sized("derived", GB), sized("ai", GB),
                                      sized("logs", GB)});
        StorageSnapshot newer =
            scan(olderDate + day, 108 * GB,
                 {sized("docs", 3 * GB), sized("derived", 3 * GB), sized("ai", 3 * GB),
                  sized("logs", 3 * GB)});
        // Row 0 is that of a snapshot not saved yet, and 42 stands for a saved one. Both forms of
        // the id have to lead to the same group.
        for (const std::int64_t rowID : {std::int64_t{0}, std::int64_t{42}}) {
            newer.id = rowID;
            std::vector<std::pair<std::string, std::optional<EventGroup>>> found;
            // The text before the first dash names the group, whatever the sign of the date. For a
            // part of system data this cuts off the part's name, while the full id still goes to
            // groupOfEventID, which has to notice it.
            for (const StorageEvent& event : step(older, newer))
                found.emplace_back(event.id.substr(0, event.id.find('-', 1)),
                                   groupOfEventID(event.id));
            const std::vector<std::pair<std::string, std::optional<EventGroup>>> expected{
                {"appleIntelligence", EventGroup::appleIntelligence},
                {"systemData", std::nullopt}, // a part of System Data, not the group
                {"developerData", EventGroup::developerData},
                {"personalFiles", EventGroup::personalFiles},
            };
            EXPECT_EQ(found, expected) << "row " << rowID << " at " << olderDate;
        }
    }
    // Near misses, each with one thing wrong: no date, a date or row that is empty or no number, a
    // second row, an unknown name, or an event that is not a group's. None may be taken for the
    // group it resembles.
    for (const char* id : {"developerData", "developerData-", "developerData-x", "developerData-3@",
                           "developerData-3@x", "developerData--", "personal-3", "unattributed-1@2@3",
                           "operation-1"})
        EXPECT_EQ(groupOfEventID(id), std::nullopt) << id;
    EXPECT_EQ(groupOfEventID("unattributed-1700000000@7"), EventGroup::unattributed);
}

TEST(StepExplanationTest, coverageEventsComeLast)
{
    // docs is missing from the newer snapshot and spm from the older one, so neither can be
    // compared. Only derived has a size on both sides and makes a group event.
    StorageSnapshot older = scan(start, 100 * GB, {sized("derived", GB), sized("docs", 4 * GB)});
    StorageSnapshot newer =
        scan(start + day, 102 * GB, {sized("derived", 3 * GB), sized("spm", 2 * GB)});
    // The caller passes in what was not checked this time and what was checked again. These two
    // events come after the group, and the newly measured 2 GB of spm close the list.
    const auto events =
        explainStep(engine, older, newer, {}, {}, Sizes{{"docs", 4 * GB}}, Sizes{{"logs", GB}});
    EXPECT_EQ(idsOf(events),
              (std::vector<std::string>{"developerData-1700086400", "not-checked-1700086400",
                                        "checked-again-1700086400", "coverage-1700086400"}));
}

// Steam keeps a game in "Library/Application Support/Steam"; the application
// data recipe measures that folder too.
StorageSnapshot withGames(StorageSnapshot value, std::vector<GameFacts::Entry> entries)
{
    // Starts from fresh system facts, so figures set earlier, such as swap or Trash, would be
    // lost.
    value.system = SystemFacts{};
    GameFacts facts;
    facts.launchers = {GameLauncher::steam};
    facts.entries = std::move(entries);
    value.system->games = std::move(facts);
    return value;
}

GameFacts::Entry game(std::string id, std::string name, std::int64_t bytes,
                      GameCatalog::Item::Kind kind = GameCatalog::Item::Kind::game,
                      double updated = start)
{
    GameFacts::Entry entry;
    entry.item.id = std::move(id);
    entry.item.name = std::move(name);
    entry.item.kind = kind;
    // The name has already been moved into the item, so the path reads it from there. The path
    // lies below the place of apps.data; this is what lets a game's change be taken out of that
    // recipe.
    entry.item.places = {GameCatalog::Item::Place::home(
        "Library/Application Support/Steam/common/" + entry.item.name)};
    entry.item.lastUpdated = at(updated);
    entry.bytes = bytes;
    return entry;
}

TEST(StepExplanationTest, gamesTakeTheirShareOutOfTheRecipes)
{
    // The shader cache is listed among the games' entries but is of another kind. It grows by 2 GB
    // in this step without getting a line.
    const StorageSnapshot older =
        withGames(scan(start, 100 * GB, {sized("apps.data", 20 * GB)}),
                  {game("steam:1", "Portal", 10 * GB), game("steam:2", "Gone", 60 * MB),
                   game("steam:3", "Cache", GB, GameCatalog::Item::Kind::shaderCache)});
    // Portal's update is an hour into the step, while the others keep the default date. Small is
    // one byte under 50 MB and Tiny exactly at it, so only Tiny counts as installed.
    const StorageSnapshot newer =
        withGames(scan(start + day, 103'500 * MB, {sized("apps.data", 23'440 * MB)}),
                  {game("steam:1", "Portal", 13 * GB, GameCatalog::Item::Kind::game, start + 3600),
                   game("steam:4", "Small", 49'999'999), game("steam:5", "Tiny", 50 * MB),
                   game("steam:3", "Cache", 3 * GB, GameCatalog::Item::Kind::shaderCache)});
    // The recipe grew by 3'440 MB. Without the games that is 3'440 - 3'000 - 50 + 60 = 450 MB,
    // below the 1 GB a group needs. If they were not taken out, the same growth would show up
    // twice.
    const auto events = step(older, newer);
    // Portal's 3 GB, Tiny's 50 MB and Gone's -60 MB are the recipe's; the
    // cache's change is no game's. What is left (0.45 GB) makes no group.
    EXPECT_EQ(idsOf(events), (std::vector<std::string>{"game-1700086400-steam:1",
                                                       "game-installed-1700086400-steam:5",
                                                       "game-removed-1700086400-steam:2"}));
    EXPECT_EQ(events[0].title, "Portal grew 3 GB");
    // The update date fits the step but does not prove that the update caused the growth, so the
    // cause is given as likely and inferred.
    EXPECT_EQ(events[0].causeLabel, "Likely cause");
    EXPECT_EQ(events[0].cause, "Steam updated it.");
    EXPECT_EQ(events[0].attribution, AttributionKind::inferred);
    EXPECT_EQ(events[0].detail, "Steam");
    EXPECT_EQ(events[1].title, "Tiny was installed (50 MB)");
    EXPECT_EQ(events[2].title, "Gone was removed (60 MB)");
    // The title gives the size without a sign, while the change is stored as negative, so sums
    // over events stay correct.
    EXPECT_EQ(events[2].deltaBytes, -60 * MB);
    EXPECT_EQ(events[2].kind, Kind::folderChange);
}

} // namespace
} // namespace korvane::step_explanation_test
