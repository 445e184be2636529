/*
 * Checks what Korvane can say about items it moved to the Trash earlier. TrashRun::group joins
 * records that lie close in time, and TrashOutcomeCheck::refresh compares the runs with what is
 * found at their paths, giving a line to show and an updated memory. That memory holds which
 * records were seen in the Trash and which results are settled, so the memory from one refresh has
 * to be passed to the next. Further tests fix the wording of the lines and how the memory is
 * stored in the preferences.
 */
#include "model/TrashOutcomeCheck.h"

#include "testing/EnglishTexts.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::app::trash_outcome_check_test {
namespace {

// The sentences below are compared in English, so the texts have to be loaded before any test
// runs. GoogleTest owns the environment once it is added.
[[maybe_unused]] const auto* const englishTexts =
    ::testing::AddGlobalTestEnvironment(new korvane::testing::EnglishTexts);

// A fixed moment that is passed to refresh, so ages and limits don't depend on the clock.
const Date now = Date::fromSecondsSince1970(1'800'000'000);
// A decimal gigabyte: 3 * gb reads as "3 GB" in the sentences.
constexpr std::int64_t gb = 1'000'000'000;

// With both flags false, the item itself says nothing about having left, and its fate is decided
// by the presence map.
TrashRun::Item inTrash(std::string path, std::int64_t bytes)
{
    return {std::move(path), bytes, false, false};
}

// The age counts back from now, so a larger number means an older record.
TrashRun::Record record(std::string id, double ageSeconds, std::vector<TrashRun::Item> items,
                        bool checkedByScan = false)
{
    return {std::move(id), now.addingSeconds(-ageSeconds), std::move(items), checkedByScan};
}

// Already seeded, so refresh doesn't settle old results silently as it does the first time.
TrashOutcomeMemory seeded()
{
    return {{}, {}, true, std::nullopt};
}

using Presence = std::map<std::string, TrashItemPresence>;

TEST(TrashRunTest, recordsJoinARunUpToTheGap)
{
    struct Case {
        const char* name;
        double secondsApart;
        std::size_t runs;
    };
    // B is the later record by the given seconds. A gap of exactly 120 still joins the two, and
    // 121 splits them.
    for (const auto& c : {Case{"equal to the gap", 120, 1}, Case{"one second more", 121, 2},
                          Case{"same moment", 0, 1}}) {
        // Given newest first; the runs come oldest first.
        auto runs = TrashRun::group(
            {record("receipt-B", 1000 - c.secondsApart, {}), record("receipt-A", 1000, {})}, 120);
        // With equal dates the input order decides, so B comes first and gives the run its id. The
        // checks below expect A and don't apply.
        if (c.secondsApart == 0) {
            EXPECT_EQ(runs.front().id(), "receipt-B") << "a stable sort keeps equal dates in order";
            continue;
        }
        ASSERT_EQ(runs.size(), c.runs) << c.name;
        // Holds for one run as well as two: a joined run takes the id of its oldest record.
        EXPECT_EQ(runs.front().id(), "receipt-A") << c.name; // oldest first
    }
    EXPECT_TRUE(TrashRun::group({}, 120).empty());
    EXPECT_EQ(TrashRun{}.id(), "");
}

TEST(TrashOutcomeCheckTest, recordWindowIsThirtyDaysAndMemoryWindowThirtyOne)
{
    // Builds a new run for each age, with the item still present, so that only the age can remove
    // it.
    auto run = [](double age) {
        return std::vector<TrashRun>{{{record("receipt-A", age, {inTrash("/t/a", gb)})}}};
    };
    Presence presence{{"/t/a", TrashItemPresence::present}};
    // 30 * 86,400 = 2,592,000 seconds. A record of exactly that age is kept, and one second more
    // drops it.
    EXPECT_EQ(
        TrashOutcomeCheck::refresh(run(2'592'000), presence, {}, seeded(), false, now).runs.size(),
        1u);
    EXPECT_TRUE(TrashOutcomeCheck::refresh(run(2'592'001), presence, {}, seeded(), false, now)
                    .runs.empty());

    TrashOutcomeMemory memory = seeded();
    // 31 * 86,400 = 2,678,400 seconds, again with the limit itself included. With the extra day, a
    // note dated like its record lasts until the record is no longer listed.
    memory.acknowledged = {{"exactly", now.addingSeconds(-2'678'400)},
                           {"older", now.addingSeconds(-2'678'401)}};
    memory.watched = {{"older", now.addingSeconds(-2'678'401)}};
    auto check = TrashOutcomeCheck::refresh({}, {}, {}, memory, false, now);
    EXPECT_EQ(check.memory.acknowledged.size(), 1u);
    EXPECT_TRUE(check.memory.acknowledged.contains("exactly"));
    EXPECT_TRUE(check.memory.watched.empty());
    EXPECT_FALSE(check.line);
}

TEST(TrashOutcomeCheckTest, linesFollowWhatIsStillThere)
{
    struct Case {
        const char* name;
        Presence presence;
        TrashLine::Kind kind;
        // In every row these three add up to the 3 GB that were moved.
        std::int64_t still, gone, unchecked;
    };
    // Two items of one record: /t/a (1 GB) and /t/b (2 GB).
    const std::vector<Case> cases{
        {"all present",
         {{"/t/a", TrashItemPresence::present}, {"/t/b", TrashItemPresence::present}},
         TrashLine::Kind::waiting,
         3 * gb,
         0,
         0},
        {"one gone",
         {{"/t/a", TrashItemPresence::gone}, {"/t/b", TrashItemPresence::present}},
         TrashLine::Kind::partlyEmptied,
         2 * gb,
         gb,
         0},
        {"empty presence map", {}, TrashLine::Kind::unchecked, 0, 0, 3 * gb},
        {"one unknown, one present",
         {{"/t/a", TrashItemPresence::unknown}, {"/t/b", TrashItemPresence::present}},
         TrashLine::Kind::waiting,
         2 * gb,
         0,
         gb},
    };
    for (const auto& c : cases) {
        std::vector<TrashRun> runs{
            {{record("receipt-A", 60, {inTrash("/t/a", gb), inTrash("/t/b", 2 * gb)})}}};
        // The true is the need for full disk access, which has to reach the line whatever its
        // kind.
        auto check = TrashOutcomeCheck::refresh(runs, c.presence, {}, seeded(), true, now);
        ASSERT_TRUE(check.line) << c.name;
        EXPECT_EQ(check.line->kind, c.kind) << c.name;
        EXPECT_EQ(check.line->movedBytes, 3 * gb) << c.name;
        EXPECT_EQ(check.line->stillThereBytes, c.still) << c.name;
        EXPECT_EQ(check.line->goneBytes, c.gone) << c.name;
        EXPECT_EQ(check.line->uncheckedBytes, c.unchecked) << c.name;
        EXPECT_TRUE(check.line->needsFullDiskAccess) << c.name;
        // Only a run that has left completely gives a result to acknowledge, and in no row has
        // everything gone.
        EXPECT_TRUE(check.resultRecords.empty()) << c.name;
    }
}

TEST(TrashOutcomeCheckTest, checkedByScanCountsOnlyWhatIsFoundGone)
{
    // The last argument marks the record as checked by a scan. Its items then matter only if they
    // are found gone.
    std::vector<TrashRun> runs{
        {{record("receipt-A", 60, {inTrash("/t/a", gb), inTrash("/t/b", gb)}, true)}}};
    // One unknown and one present: neither is gone, so the whole run disappears and there is no
    // line.
    auto nothing = TrashOutcomeCheck::refresh(
        runs, {{"/t/a", TrashItemPresence::unknown}, {"/t/b", TrashItemPresence::present}}, {},
        seeded(), false, now);
    EXPECT_TRUE(nothing.runs.empty());
    EXPECT_FALSE(nothing.line);

    // /t/b is missing from the map, so only /t/a is counted. The moved size is therefore 1 GB and
    // not the record's 2 GB.
    auto some = TrashOutcomeCheck::refresh(runs, {{"/t/a", TrashItemPresence::gone}}, {}, seeded(),
                                           false, now);
    ASSERT_EQ(some.runs.size(), 1u);
    EXPECT_EQ(some.runs[0].goneBytes, gb);
    EXPECT_EQ(some.runs[0].movedBytes, gb);
}

TEST(TrashOutcomeCheckTest, firstRefreshSettlesOldResultsSilently)
{
    std::vector<TrashRun> runs{{{record("receipt-Gone", 600, {inTrash("/t/a", gb)})}},
                               {{record("receipt-Here", 60, {inTrash("/t/b", gb)})}}};
    Presence presence{{"/t/a", TrashItemPresence::gone}, {"/t/b", TrashItemPresence::present}};
    // The empty memory has not been seeded. What is already gone is acknowledged without a word,
    // so old clean-ups aren't announced as news, and what is still present becomes watched.
    auto check = TrashOutcomeCheck::refresh(runs, presence, {}, {}, false, now);
    EXPECT_TRUE(check.memory.hasSeeded);
    EXPECT_TRUE(check.memory.acknowledged.contains("receipt-Gone"));
    EXPECT_TRUE(check.memory.watched.contains("receipt-Here"));
    ASSERT_TRUE(check.line);
    EXPECT_EQ(check.line->kind, TrashLine::Kind::waiting);
    // Only the run still in the Trash counts towards the line.
    EXPECT_EQ(check.line->movedBytes, gb);
    ASSERT_EQ(check.runs.size(), 2u);
    // The settled run stays in the list and is merely marked.
    EXPECT_TRUE(check.runs[0].isAcknowledged);
    EXPECT_FALSE(check.runs[1].isAcknowledged);
}

TEST(TrashOutcomeCheckTest, watchedRecordThatLeftIsAnnouncedUntilAcknowledged)
{
    std::vector<TrashRun> runs{{{record("receipt-A", 60, {inTrash("/t/a", gb)})}}};
    // Seeing the item present puts the record among the watched. The next refresh gets this
    // memory, and so can tell that the item left in the meantime.
    auto first = TrashOutcomeCheck::refresh(runs, {{"/t/a", TrashItemPresence::present}}, {},
                                            seeded(), false, now);
    // No date beside the size means that the free space was read just now.
    FreeSpaceReading free{40 * gb, std::nullopt};
    auto left = TrashOutcomeCheck::refresh(runs, {{"/t/a", TrashItemPresence::gone}}, free,
                                           first.memory, false, now);
    ASSERT_TRUE(left.line);
    EXPECT_EQ(left.line->kind, TrashLine::Kind::leftTheTrash);
    EXPECT_EQ(left.line->freeSpace, free);
    EXPECT_EQ(left.resultRecords.size(), 1u);
    // The record is handed back for the caller to acknowledge; until that happens the result is
    // still to be announced.
    EXPECT_TRUE(left.resultRecords.contains("receipt-A"));

    // The model's acknowledgement: the records merge in, the size is kept.
    auto memory = left.memory;
    for (const auto& [id, date] : left.resultRecords)
        memory.acknowledged.emplace(id, date);
    // The record is now acknowledged and would no longer give a line. This size keeps the result
    // on show, still at 1 GB, in later refreshes.
    memory.shownResultBytes = left.line->movedBytes;
    auto stays = TrashOutcomeCheck::refresh(runs, {{"/t/a", TrashItemPresence::gone}}, free, memory,
                                            false, now);
    ASSERT_TRUE(stays.line);
    EXPECT_EQ(stays.line->kind, TrashLine::Kind::leftTheTrash);
    EXPECT_EQ(stays.line->movedBytes, gb);
    // Nothing is left to acknowledge, although the line is still shown.
    EXPECT_TRUE(stays.resultRecords.empty());
    EXPECT_EQ(stays.memory.shownResultBytes, gb);

    // A later clean-up ends the shown result.
    runs.push_back({{record("receipt-B", 10, {inTrash("/t/b", 2 * gb)})}});
    auto later = TrashOutcomeCheck::refresh(
        runs, {{"/t/a", TrashItemPresence::gone}, {"/t/b", TrashItemPresence::present}}, free,
        stays.memory, false, now);
    ASSERT_TRUE(later.line);
    EXPECT_EQ(later.line->kind, TrashLine::Kind::waiting);
    // Only B's 2 GB; A's finished result no longer counts, and its remembered size is cleared.
    EXPECT_EQ(later.line->movedBytes, 2 * gb);
    EXPECT_FALSE(later.memory.shownResultBytes);
}

TEST(TrashOutcomeCheckTest, unwatchedGoneRecordIsAnnouncedOnlyWhenKorvaneDeletedIt)
{
    // The presence map is empty, so the item's own flags decide. The last one tells an item found
    // to be gone from one that Korvane deleted itself.
    auto check = [](bool foundGone) {
        std::vector<TrashRun> runs{
            {{record("operation-A", 60, {TrashRun::Item{"/t/a", gb, true, foundGone}})}}};
        return TrashOutcomeCheck::refresh(runs, {}, {}, seeded(), false, now);
    };
    auto leftByOtherMeans = check(true);
    // It left by other means and was never watched, so it is settled at once and not shown.
    EXPECT_TRUE(leftByOtherMeans.memory.acknowledged.contains("operation-A"));
    EXPECT_FALSE(leftByOtherMeans.line);

    auto deletedByKorvane = check(false);
    // Not acknowledged yet, because the result first has to be shown.
    EXPECT_FALSE(deletedByKorvane.memory.acknowledged.contains("operation-A"));
    ASSERT_TRUE(deletedByKorvane.line);
    EXPECT_EQ(deletedByKorvane.line->kind, TrashLine::Kind::leftTheTrash);
}

TEST(TrashLineTest, sentences)
{
    struct Case {
        const char* name;
        TrashLine line;
        std::string summary;
        std::optional<std::string> detail;
    };
    using K = TrashLine::Kind;
    // A reading without a date gives "is now", and one with a date gives "was ... at the last
    // check". The final flag changes the reason for unchecked items: true blames the file
    // permissions, false only says that Korvane can't check. A waiting line names what is still
    // there, 2 GB of the 3 GB moved in the second row.
    const std::vector<Case> cases{
        {"waiting",
         {K::waiting, 3 * gb, 3 * gb, 0, 0, {}, false},
         "3 GB is waiting in the Trash.",
         "Space comes back when you empty the Trash."},
        {"waiting with unchecked",
         {K::waiting, 3 * gb, 2 * gb, 0, gb, {}, true},
         "2 GB is waiting in the Trash.",
         "Space comes back when you empty the Trash. Your file permissions don't let Korvane "
         "check the other 1 GB."},
        {"unchecked",
         {K::unchecked, 3 * gb, 0, 0, 3 * gb, {}, false},
         "Korvane moved 3 GB to the Trash.",
         "Korvane can't check whether it's still there."},
        {"left, read now",
         {K::leftTheTrash, 3 * gb, 0, 3 * gb, 0, FreeSpaceReading{40 * gb, {}}, false},
         "The 3 GB Korvane moved has left the Trash. Free space is now 40 GB.",
         std::nullopt},
        {"left, last check",
         {K::leftTheTrash, 3 * gb, 0, 3 * gb, 0, FreeSpaceReading{40 * gb, now}, false},
         "The 3 GB Korvane moved has left the Trash. Free space was 40 GB at the last check.",
         std::nullopt},
        {"left, no reading",
         {K::leftTheTrash, 3 * gb, 0, 3 * gb, 0, {}, false},
         "The 3 GB Korvane moved has left the Trash.",
         std::nullopt},
        {"partly, nothing still there",
         {K::partlyEmptied, 3 * gb, 0, 2 * gb, gb, {}, false},
         "2 GB of the 3 GB Korvane moved has left the Trash.",
         "Korvane can't check the other 1 GB."},
        {"partly",
         {K::partlyEmptied, 3 * gb, gb, 2 * gb, 0, {}, false},
         "2 GB of the 3 GB Korvane moved has left the Trash; 1 GB is still there.",
         "Space comes back when you empty the Trash."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line.summaryText(), c.summary) << c.name;
        EXPECT_EQ(c.line.detailText(), c.detail) << c.name;
    }
}

TEST(TrashOutcomeMemoryTest, roundTripsThroughThePreferences)
{
    korvane::testing::TempDir folder;
    // The preferences live in a temporary folder, so the test neither reads nor changes the user's
    // own.
    UserDefaults defaults(folder.path().string(), "test");
    // With nothing stored, loading gives the default memory, which is not an error.
    EXPECT_EQ(TrashOutcomeMemory::load(defaults), TrashOutcomeMemory{});

    // The half second in the first date shows that fractions survive being stored.
    TrashOutcomeMemory memory{{{"receipt-A", Date::fromSecondsSince1970(1'700'000'000.5)}},
                              {{"operation-B", Date::fromSecondsSince1970(1'700'000'100)}},
                              true,
                              gb};
    ASSERT_TRUE(memory.save(defaults));
    auto stored = defaults.value("KorvaneTrashOutcome");
    ASSERT_TRUE(stored);
    // Seconds since 2001.
    EXPECT_DOUBLE_EQ((*stored)["acknowledged"]["receipt-A"].get<double>(), 721'692'800.5);

    // A second object over the same folder and name has to find what the first one saved.
    UserDefaults reread(folder.path().string(), "test");
    auto loaded = TrashOutcomeMemory::load(reread);
    EXPECT_EQ(loaded.acknowledged, memory.acknowledged);
    EXPECT_EQ(loaded.watched, memory.watched);
    EXPECT_TRUE(loaded.hasSeeded);
    EXPECT_FALSE(loaded.shownResultBytes); // never stored

    // One value has the wrong type altogether and the other is a map whose entry isn't a number.
    // Both are dropped without failing the load.
    ASSERT_TRUE(defaults.set("KorvaneTrashOutcome",
                             {{"acknowledged", "not a map"}, {"watched", {{"x", "text"}}}}));
    auto malformed = TrashOutcomeMemory::load(defaults);
    EXPECT_TRUE(malformed.acknowledged.empty());
    EXPECT_TRUE(malformed.watched.empty());
    // The stored value has no entry for seeding, so its mere presence counts as seeded. Damaged
    // contents therefore don't lead to another silent first refresh.
    EXPECT_TRUE(malformed.hasSeeded);
}

} // namespace
} // namespace korvane::app::trash_outcome_check_test
