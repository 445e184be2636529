#include "StoreTesting.h"
#include "store/LocalStore.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace korvane::snapshot_history_test {
namespace {

using namespace korvane::testing;

std::vector<std::int64_t> idsOf(const std::vector<StorageSnapshot>& snapshots)
{
    std::vector<std::int64_t> ids;
    for (const auto& snapshot : snapshots) {
        ids.push_back(snapshot.id);
    }
    return ids;
}

// A store over a file, with a second connection to tamper with its rows.
struct FileHistory {
    TempDir temp;
    std::string path = (temp / "history.sqlite").string();
    std::shared_ptr<LocalStore> store = must(LocalStore::onDisk(path));
    SQLiteDatabase raw = rawConnection(path);
};

TEST(SnapshotHistoryTest, savedSnapshotsReadBackCompleteOldestFirst)
{
    auto store = memoryStore();
    StorageSnapshot older = makeSnapshot(day(19'000), 3);
    older.system = SystemFacts{};
    older.system->spotlightBytes = 123;
    StorageSnapshot newer = makeSnapshot(day(19'001), 2);
    newer.folders = fullFolders();
    newer.system = older.system;

    // Saved newest first: reads still come oldest first, by date.
    newer = must(store->saveSnapshot(newer));
    older = must(store->saveSnapshot(older));
    EXPECT_GT(older.id, newer.id);

    EXPECT_EQ(must(store->snapshots(std::nullopt)).value, (std::vector{older, newer}));
    EXPECT_EQ(must(store->snapshots(day(19'000.5))).value, std::vector{newer});
    EXPECT_EQ(must(store->snapshots(day(19'001))).value, std::vector{newer}); // at the date counts
    EXPECT_TRUE(must(store->snapshots(day(19'002))).value.empty());

    EXPECT_EQ(must(store->latestSnapshot()).value, newer);
    EXPECT_EQ(must(memoryStore()->latestSnapshot()).value, std::nullopt);
}

// A history of the release before the volumes' reserved blocks were kept
// (layout 5, readings without the figure) opens as layout 6. Its rows stay as
// they were stored and read with the figure of the same file system's later
// rows, so used space does not drop where the figure begins; a reading of
// another size, or one with no later reading, keeps counting the reserve.
TEST(SnapshotHistoryTest, anOlderHistoryLoadsAndItsReadingsTakeTheLaterReservedFigure)
{
    FileHistory history;
    StorageSnapshot resized = makeSnapshot(day(18'990));
    resized.volume.totalBytes = 900'000'000;
    must(history.store->saveSnapshot(resized));
    const StorageSnapshot older = must(history.store->saveSnapshot(makeSnapshot(day(19'000))));
    ASSERT_TRUE(history.raw.execute("UPDATE meta SET value = '5' WHERE key = 'schema_version'"));
    history.store.reset();

    auto reopened = must(LocalStore::onDisk(history.path));
    EXPECT_EQ(must(reopened->schemaVersion()), 6);
    auto before = must(reopened->snapshots(std::nullopt)).value;
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[1].volume.reservedBytes, std::nullopt);
    EXPECT_EQ(before[1].usedBytes(), 600'000'000);

    StorageSnapshot newer = makeSnapshot(day(19'001));
    newer.volume.availableBytes = 390'000'000;
    newer.volume.reservedBytes = 50'000'000;
    must(reopened->saveSnapshot(newer));
    const auto read = must(reopened->snapshots(std::nullopt)).value;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].volume.reservedBytes, std::nullopt) << "another size";
    EXPECT_EQ(read[1].id, older.id);
    EXPECT_EQ(read[1].volume.reservedBytes, 50'000'000);
    EXPECT_EQ(read[1].usedBytes(), 550'000'000);
    EXPECT_EQ(read[2].usedBytes(), 560'000'000);
    EXPECT_EQ(read[2].volume.reservedBytes, 50'000'000);
    // Only the reading changed, never the stored row.
    EXPECT_EQ(queryText(history.raw, "SELECT json_extract(volume_json, '$.reservedBytes') FROM "
                                     "snapshots WHERE id = " + std::to_string(older.id)),
              "");
}

// Readings of a btrfs root stored by the releases that found a volume's
// mount by the device number of its path: on btrfs that number is the
// subvolume's, no mount has it, so they have neither a format nor a label.
// One from before the reserved blocks were kept, one from before whom they
// are kept for was: both read as the file system's own room, never as
// blocks kept for root, also beside a reading of the same disk that now has
// its label and format.
TEST(SnapshotHistoryTest, olderBtrfsReadingsWithoutAFormatKeepTheFileSystemsReserve)
{
    FileHistory history;
    const auto first = must(history.store->saveSnapshot(makeSnapshot(day(19'000)))).id;
    const auto second = must(history.store->saveSnapshot(makeSnapshot(day(19'001)))).id;
    const std::string totals = R"("totalBytes":511101108224,"availableBytes":342000000000,)"
                               R"("importantAvailableBytes":342000000000,)"
                               R"("opportunisticAvailableBytes":342000000000)";
    must(history.raw.run(
        "UPDATE snapshots SET volume_json = ? WHERE id = ?",
        {SQLValue::text(R"({"name":"Startup Disk",)" + totals + "}"), SQLValue::integer(first)}));
    must(history.raw.run(
        "UPDATE snapshots SET volume_json = ? WHERE id = ?",
        {SQLValue::text(R"({"name":"Startup Disk",)" + totals + R"(,"reservedBytes":536870912})"),
         SQLValue::integer(second)}));
    StorageSnapshot labelled = makeSnapshot(day(19'002));
    labelled.volume = VolumeStats{"Data",          511'101'108'224, 341'000'000'000,
                                  341'000'000'000, 341'000'000'000, "btrfs"};
    labelled.volume.reservedBytes = 536'870'912;
    labelled.volume.reservedForRoot = false;
    must(history.store->saveSnapshot(labelled));

    const auto read = must(history.store->snapshots(std::nullopt)).value;
    ASSERT_EQ(read.size(), 3u);
    for (const StorageSnapshot& snapshot : read) {
        SCOPED_TRACE(snapshot.volume.name);
        EXPECT_EQ(snapshot.volume.reservedBytes, 536'870'912);
        EXPECT_FALSE(snapshot.volume.reservedForRoot);
    }
    EXPECT_EQ(read[0].volume.formatDescription, std::nullopt);
    EXPECT_EQ(read[1].usedBytes(), 511'101'108'224 - 342'000'000'000 - 536'870'912);
    EXPECT_EQ(read[2].volume, labelled.volume);
}

TEST(SnapshotHistoryTest, savingFolderSizesReducesOnlyTheNearestEarlierOnes)
{
    auto store = memoryStore();
    auto saveWith = [&](double date, std::optional<FolderSizes> folders) {
        StorageSnapshot snapshot = makeSnapshot(day(date));
        snapshot.folders = std::move(folders);
        return must(store->saveSnapshot(snapshot)).id;
    };
    const auto foldersOf = [&] {
        std::vector<std::optional<FolderSizes>> folders;
        for (const auto& snapshot : must(store->snapshots(std::nullopt)).value) {
            folders.push_back(snapshot.folders);
        }
        return folders;
    };
    const FolderSizes full = fullFolders();
    const FolderSizes reduced = full.compacted();
    ASSERT_NE(full, reduced);

    const auto first = saveWith(1, std::nullopt);
    const auto second = saveWith(2, full);
    saveWith(3, std::nullopt); // has nothing to reduce, and reduces nothing
    EXPECT_EQ(foldersOf(),
              (std::vector<std::optional<FolderSizes>>{std::nullopt, full, std::nullopt}));

    // Folders measured later for the first snapshot: saved in full, and the
    // reduction looks below the first snapshot's id, where there is nothing.
    must(store->saveFolders(full, first));
    EXPECT_EQ(foldersOf(), (std::vector<std::optional<FolderSizes>>{full, full, std::nullopt}));

    // A new snapshot with folders reduces the second (the greatest earlier id
    // with folders, past one without), never the first further back.
    saveWith(4, fullFolders(2'000));
    EXPECT_EQ(foldersOf(), (std::vector<std::optional<FolderSizes>>{full, reduced, std::nullopt,
                                                                    fullFolders(2'000)}));

    // Replacing the newest snapshot's folders keeps it in full.
    must(store->saveFolders(fullFolders(3'000), second + 2));
    EXPECT_EQ(foldersOf().back(), fullFolders(3'000));
}

TEST(SnapshotHistoryTest, partsOfASnapshotThatDoesNotExistAreRefused)
{
    auto store = memoryStore();
    const auto saved = must(store->saveSnapshot(makeSnapshot(day(1))));
    for (auto result : {store->saveFolders(fullFolders(), saved.id + 1),
                        store->saveSystemFacts(SystemFacts{}, saved.id + 1)}) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, DatabaseError::Kind::step);
    }
    EXPECT_EQ(must(store->rowCount(HistoryTable::folderSizes)), 0);
    EXPECT_EQ(must(store->rowCount(HistoryTable::systemFacts)), 0);

    SystemFacts facts;
    facts.trashBytes = 99;
    must(store->saveSystemFacts(facts, saved.id));
    facts.trashBytes = 100;
    must(store->saveSystemFacts(facts, saved.id)); // replaces
    EXPECT_EQ(must(store->latestSnapshot()).value->system, facts);
}

TEST(SnapshotHistoryTest, thinningKeepsRecentDailyAndWeeklySurvivors)
{
    constexpr double hour = 3'600;
    // Day 19'999 is a Thursday, the first day of its seven-day period.
    const double thursday = 19'999 * 86'400.0;
    struct Case {
        const char* name;
        std::vector<double> dates; // seconds since 1970, ascending
        double now;
        std::vector<int> survivors; // indexes into dates
    };
    const Case cases[] = {
        {"younger than 30 days: all kept",
         {thursday, thursday + 1, thursday + 2},
         thursday + 29 * 86'400.0,
         {0, 1, 2}},
        {"one day 40 days ago: the 20:00 one stays",
         {thursday + 8 * hour, thursday + 20 * hour},
         thursday + 40 * 86'400.0,
         {1}},
        {"23:00 and 01:00 the next day are different days",
         {thursday + 23 * hour, thursday + 25 * hour},
         thursday + 40 * 86'400.0,
         {0, 1}},
        {"exactly 30 days old is thinned by day",
         {thursday + hour, thursday + 2 * hour},
         thursday + 2 * hour + 2'592'000,
         {1}},
        {"a second short of 30 days: kept, using no day key",
         {thursday + hour, thursday + 2 * hour},
         thursday + 2 * hour + 2'591'999,
         {0, 1}},
        {"exactly 365 days old is thinned by week",
         {thursday + hour, thursday + 2 * hour},
         thursday + 2 * hour + 31'536'000,
         {1}},
        {"Wednesday and the next Thursday are different weeks",
         {thursday - 86'400, thursday},
         thursday + 400 * 86'400.0,
         {0, 1}},
        {"Thursday and the next Wednesday share a week: Wednesday stays",
         {thursday + hour, thursday + 6 * 86'400.0},
         thursday + 400 * 86'400.0,
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = memoryStore();
        std::vector<std::int64_t> ids;
        for (double date : c.dates) {
            StorageSnapshot snapshot = makeSnapshot(Date::fromSecondsSince1970(date));
            snapshot.folders = fullFolders();
            snapshot.system = SystemFacts{};
            ids.push_back(must(store->saveSnapshot(snapshot)).id);
        }
        must(store->compact(Date::fromSecondsSince1970(c.now)));

        std::vector<std::int64_t> expected;
        for (int index : c.survivors) {
            expected.push_back(ids[index]);
        }
        EXPECT_EQ(idsOf(must(store->snapshots(std::nullopt)).value), expected);
        // The deleted snapshots' rows went with them.
        const auto survivors = static_cast<std::int64_t>(expected.size());
        EXPECT_EQ(must(store->rowCount(HistoryTable::measurements)), 2 * survivors);
        EXPECT_EQ(must(store->rowCount(HistoryTable::folderSizes)), survivors);
        EXPECT_EQ(must(store->rowCount(HistoryTable::systemFacts)), survivors);
    }
}

TEST(SnapshotHistoryTest, thinningThatRemovesNothingWritesNothing)
{
    using namespace std::chrono_literals;
    FileHistory history;
    must(history.store->saveSnapshot(makeSnapshot(day(19'000))));
    must(history.store->saveSnapshot(makeSnapshot(day(19'000.5))));
    must(history.store->saveDriveScan(makeDriveScan("D", day(19'000))));

    // Another process holds the write lock for longer than the busy time-out:
    // a run that began a transaction would fail.
    must(history.raw.execute("BEGIN IMMEDIATE TRANSACTION;"));
    EXPECT_TRUE(history.store->compact(day(19'010)).has_value());
    must(history.raw.execute("ROLLBACK;"));
}

// A system-facts row with one damaged field reads with that field absent and
// the field reported; the snapshot keeps every other fact.
TEST(SnapshotHistoryTest, aDamagedSystemFactReadsAsAbsentAndKeepsTheOthers)
{
    FileHistory history;
    auto& store = *history.store;
    StorageSnapshot snapshot = makeSnapshot(day(100));
    snapshot.system = SystemFacts{};
    snapshot.system->swapBytes = 2'000;
    snapshot.system->trashBytes = 4'096;
    snapshot.system->spotlightBytes = 123;
    snapshot = must(store.saveSnapshot(snapshot));
    const StorageSnapshot unrelated = must(store.saveSnapshot(makeSnapshot(day(101))));
    const auto key = std::to_string(snapshot.id);
    const auto setFacts = [&](const std::string& json) {
        must(history.raw.run("UPDATE system_facts SET json = ? WHERE snapshot_id = ?",
                             {SQLValue::text(json), SQLValue::integer(snapshot.id)}));
    };

    // A negative swap size and Trash figures of the wrong type.
    setFacts(R"({"swapBytes":-1,"trashBytes":4096,"trashIsPartial":"no","spotlightBytes":123})");
    auto read = must(store.snapshots(std::nullopt));
    StorageSnapshot expected = snapshot;
    expected.system->swapBytes.reset();
    EXPECT_EQ(read.value, (std::vector{expected, unrelated}));
    ASSERT_EQ(read.unreadable.size(), 2u);
    EXPECT_EQ(read.unreadable[0].table, HistoryTable::systemFacts);
    EXPECT_EQ(read.unreadable[0].key, key);
    EXPECT_EQ(read.unreadable[0].error.codingPath, "swapBytes");
    EXPECT_EQ(read.unreadable[1].error.codingPath, "trashIsPartial");

    // A row that is not an object at all is left out whole, and reported.
    setFacts("[]");
    read = must(store.snapshots(std::nullopt));
    expected.system.reset();
    EXPECT_EQ(read.value, (std::vector{expected, unrelated}));
    ASSERT_EQ(read.unreadable.size(), 1u);
    EXPECT_EQ(read.unreadable[0].table, HistoryTable::systemFacts);
    EXPECT_EQ(read.unreadable[0].error.kind, DecodingError::Kind::typeMismatch);
}

TEST(SnapshotHistoryTest, unreadableRowsAreLeftOutAndReportedWithoutHidingTheRest)
{
    FileHistory history;
    auto& store = *history.store;
    StorageSnapshot good = makeSnapshot(day(100));
    good.folders = fullFolders();
    const auto badVolume = must(store.saveSnapshot(makeSnapshot(day(101)))).id;
    const auto badMeasurement = must(store.saveSnapshot(makeSnapshot(day(102)))).id;
    good = must(store.saveSnapshot(good));
    StorageSnapshot badFolders = makeSnapshot(day(103));
    badFolders.folders = fullFolders();
    badFolders = must(store.saveSnapshot(badFolders));
    good.folders = good.folders->compacted();

    const auto key = [](std::int64_t id) { return std::to_string(id); };
    must(history.raw.run("UPDATE snapshots SET volume_json = '{}' WHERE id = ?",
                         {SQLValue::integer(badVolume)}));
    must(history.raw.run(
        "UPDATE measurements SET json = 'not json' WHERE snapshot_id = ? AND rule_id = 'rule.1'",
        {SQLValue::integer(badMeasurement)}));
    must(history.raw.run("UPDATE folder_sizes SET json = '{\"bytes\": 3}' WHERE snapshot_id = ?",
                         {SQLValue::integer(badFolders.id)}));
    // A kind this release does not know reads as quick.
    must(history.raw.run("UPDATE snapshots SET kind = 'hourly' WHERE id = ?",
                         {SQLValue::integer(good.id)}));
    good.kind = ScanKind::quick;

    const auto read = must(store.snapshots(std::nullopt));
    StorageSnapshot withoutFolders = badFolders;
    withoutFolders.folders.reset();
    EXPECT_EQ(read.value, (std::vector{good, withoutFolders}));
    ASSERT_EQ(read.unreadable.size(), 3u);
    EXPECT_EQ(read.unreadable[0].table, HistoryTable::snapshots);
    EXPECT_EQ(read.unreadable[0].key, key(badVolume));
    EXPECT_EQ(read.unreadable[0].error.kind, DecodingError::Kind::keyNotFound);
    EXPECT_EQ(read.unreadable[1].table, HistoryTable::measurements);
    EXPECT_EQ(read.unreadable[1].key, key(badMeasurement));
    EXPECT_EQ(read.unreadable[2].table, HistoryTable::folderSizes);
    EXPECT_TRUE(read.unreadable[2].description().starts_with("A saved record couldn't be read"));

    // Saving folders past an unreadable row leaves that row as it is.
    StorageSnapshot next = makeSnapshot(day(104));
    next.folders = fullFolders();
    next = must(store.saveSnapshot(next));
    EXPECT_EQ(queryText(history.raw,
                        "SELECT json FROM folder_sizes WHERE snapshot_id = " + key(badFolders.id)),
              "{\"bytes\": 3}");

    // The newest snapshot unreadable: the latest is the one before it.
    must(history.raw.run("UPDATE snapshots SET coverage_json = '[]' WHERE id = ?",
                         {SQLValue::integer(next.id)}));
    const auto latest = must(store.latestSnapshot());
    EXPECT_EQ(latest.value, withoutFolders);
    EXPECT_EQ(latest.unreadable.size(), 2u); // the newest, then the folders of the one returned

    // Unreadable rows never block thinning, and never outlive the readable
    // snapshot of their period: the week's survivor is the newest one that
    // reads (its folder sizes are optional detail), not the newest row.
    must(store.compact(day(104 + 40)));
    EXPECT_EQ(must(store.rowCount(HistoryTable::snapshots)), 5);
    must(store.compact(day(104 + 400)));
    EXPECT_EQ(idsOf(must(store.snapshots(std::nullopt)).value), std::vector{badFolders.id});
    EXPECT_EQ(must(store.rowCount(HistoryTable::snapshots)), 1);
}

TEST(SnapshotHistoryTest, thinningKeepsTheReadableSnapshotOfAPeriod)
{
    // Snapshots of one period (the day 40 days back, or a week 400 days back)
    // with some of them damaged: the newest readable one survives; a period
    // with none readable keeps its newest row.
    const std::string badMeasurement =
        "UPDATE measurements SET json = 'not json' WHERE snapshot_id = ? AND rule_id = 'rule.1'";
    const std::string badVolume = "UPDATE snapshots SET volume_json = '{}' WHERE id = ?";
    const std::string badFolders = "UPDATE folder_sizes SET json = '[]' WHERE snapshot_id = ?";
    struct Case {
        const char* name;
        std::vector<double> days;        // ascending
        std::vector<std::string> damage; // per snapshot; empty for none
        double now;
        std::vector<int> survivors; // indexes into days
    };
    const Case cases[] = {
        {"the later one of a day has a damaged measurement",
         {300.25, 300.75},
         {"", badMeasurement},
         340,
         {0}},
        {"the later one of a day has a damaged volume",
         {300.25, 300.75},
         {"", badVolume},
         340,
         {0}},
        {"damaged folder sizes still read: the later one stays",
         {300.25, 300.75},
         {"", badFolders},
         340,
         {1}},
        {"both damaged: the later row stays",
         {300.25, 300.75},
         {badVolume, badMeasurement},
         340,
         {1}},
        {"a week whose newest rows are damaged keeps its newest readable one",
         {301, 302, 303, 304},
         {"", "", badMeasurement, badVolume},
         700,
         {1}},
        {"a damaged row alone in its day stays", {300.5, 301.5}, {"", badMeasurement}, 340, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHistory history;
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            StorageSnapshot snapshot = makeSnapshot(day(c.days[i]), 2);
            snapshot.folders = fullFolders();
            ids.push_back(must(history.store->saveSnapshot(snapshot)).id);
            if (!c.damage[i].empty()) {
                must(history.raw.run(c.damage[i], {SQLValue::integer(ids.back())}));
            }
        }
        must(history.store->compact(day(c.now)));

        std::vector<std::int64_t> expected;
        for (int index : c.survivors) {
            expected.push_back(ids[index]);
        }
        std::vector<std::int64_t> kept;
        auto rows = must(history.raw.prepare("SELECT id FROM snapshots ORDER BY date"));
        must(rows.forEachRow([&](const SQLiteStatement& row) { kept.push_back(row.integer(0)); }));
        EXPECT_EQ(kept, expected);
    }
}

TEST(SnapshotHistoryTest, aLongHistoryReadsWholeAcrossDecodingBatches)
{
    // More measurement rows than one decoding batch holds, so that they are
    // decoded on several threads, with an unreadable row in a snapshot whose
    // rows straddle two batches.
    FileHistory history;
    std::vector<StorageSnapshot> saved;
    for (int i = 0; i < 30; ++i) {
        saved.push_back(must(history.store->saveSnapshot(makeSnapshot(day(200 + i), 150))));
    }
    // Rows 4,050 to 4,199 of 4,500; a batch ends at row 4,096.
    const std::int64_t straddling = saved[27].id;
    must(history.raw.run(
        "UPDATE measurements SET json = '[]' WHERE snapshot_id = ? AND rule_id = 'rule.99'",
        {SQLValue::integer(straddling)}));

    const auto read = must(history.store->snapshots(std::nullopt));
    std::vector<StorageSnapshot> expected = saved;
    expected.erase(expected.begin() + 27);
    EXPECT_EQ(read.value, expected);
    ASSERT_EQ(read.unreadable.size(), 1u);
    EXPECT_EQ(read.unreadable[0].table, HistoryTable::measurements);
    EXPECT_EQ(read.unreadable[0].key, std::to_string(straddling));
}

TEST(SnapshotHistoryTest, aLoadedHistoryHoldsEachRepeatedTextOnce)
{
    // Enough rows for several decoding batches on several threads; the
    // subjects of the even recipes are plain text (read by the fast reader),
    // those of the odd ones need the codec's escapes.
    auto store = memoryStore();
    for (int i = 0; i < 30; ++i) {
        StorageSnapshot snapshot = makeSnapshot(day(200 + i), 150);
        for (auto& [ruleID, measurement] : snapshot.measurements) {
            if (measurement.itemCount % 2 == 0) {
                measurement.subjects = {"/home/user/.cache/" + ruleID};
            }
        }
        must(store->saveSnapshot(snapshot));
    }
    const auto read = must(store->snapshots(std::nullopt)).value;
    ASSERT_EQ(read.size(), 30u);
    const StorageSnapshot& first = read.front();
    for (const StorageSnapshot& snapshot : {read[1], read.back()}) {
        for (const auto& [ruleID, measurement] : snapshot.measurements) {
            SCOPED_TRACE(ruleID.str());
            const RuleMeasurement& earlier = first.measurements.at(ruleID);
            EXPECT_TRUE(ruleID.sharesWith(measurement.ruleID)); // the key is no copy
            EXPECT_TRUE(measurement.ruleID.sharesWith(earlier.ruleID));
            EXPECT_TRUE(measurement.ownerID.sharesWith(earlier.ownerID));
            EXPECT_TRUE(measurement.ownerName.sharesWith(earlier.ownerName));
            ASSERT_EQ(measurement.subjects.size(), 1u);
            EXPECT_TRUE(measurement.subjects.sharesWith(earlier.subjects)); // the list too
            EXPECT_TRUE(measurement.subjects[0].sharesWith(earlier.subjects[0]));
        }
    }
}

} // namespace
} // namespace korvane::snapshot_history_test
