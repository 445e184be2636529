#include "store/LocalStore.h"

#include "StoreTesting.h"
#include "store/HistorySchema.h"
#include "testing/TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::local_store_test {
namespace {

using namespace std::chrono_literals;
using namespace korvane::testing;

unsigned modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(LocalStoreTest, onDiskCreatesPrivateFoldersAndFiles)
{
    TempDir temp;
    const auto folder = temp / "data" / "Korvane";
    const auto path = folder / "history.sqlite";
    auto store = must(LocalStore::onDisk(path.string()));
    must(store->saveReceipt(makeReceipt(1, day(19'000))));

    EXPECT_EQ(store->fileURL(), path.string());
    EXPECT_EQ(modeOf(temp / "data"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    // The write-ahead-log and shared-memory files take the main file's mode.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(modeOf(path.string() + suffix), 0600u);
    }
    EXPECT_EQ(store->schemaVersion(), HistorySchema::currentVersion);
}

TEST(LocalStoreTest, onDiskTightensAnExistingLooseHistoryButNeverThroughALink)
{
    TempDir temp;
    const auto folder = temp.makeFolder("Korvane");
    const std::string path = (folder / "history.sqlite").string();
    must(LocalStore::onDisk(path));
    // Another connection keeps the write-ahead log and shared memory there.
    SQLiteDatabase other = rawConnection(path);
    must(other.execute("CREATE TABLE IF NOT EXISTS t (x); INSERT INTO t VALUES (1);"));
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ASSERT_EQ(::chmod((path + suffix).c_str(), 0664), 0) << suffix;
    }
    // A file beside it that is not the history's keeps its mode.
    const auto neighbour = temp.writeFile("Korvane/notes.txt", "x");
    ASSERT_EQ(::chmod(neighbour.c_str(), 0644), 0);

    must(LocalStore::onDisk(path));
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(modeOf(path + suffix), 0600u);
    }
    EXPECT_EQ(modeOf(neighbour), 0644u);

    // A history file that is a link, and a history folder that is a link:
    // what they lead to is not touched.
    const auto target = temp.writeFile("elsewhere/target.sqlite");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(target.parent_path().c_str(), 0755), 0);
    const auto linkedFile = temp.makeFolder("linked-file") / "history.sqlite";
    std::filesystem::create_symlink(target, linkedFile);
    must(LocalStore::onDisk(linkedFile.string()));
    EXPECT_EQ(modeOf(target), 0644u);
    const auto linkedFolder = temp / "linked-folder";
    std::filesystem::create_directory_symlink(target.parent_path(), linkedFolder);
    must(LocalStore::onDisk((linkedFolder / "other.sqlite").string()));
    EXPECT_EQ(modeOf(target.parent_path()), 0755u);

    // Another user's history is left as it is (only root can set one up).
    if (::geteuid() == 0) {
        const auto foreign = temp.makeFolder("foreign");
        const std::string foreignPath = (foreign / "history.sqlite").string();
        must(LocalStore::onDisk(foreignPath));
        ASSERT_EQ(::chmod(foreignPath.c_str(), 0644), 0);
        ASSERT_EQ(::chown(foreignPath.c_str(), 65534, 65534), 0);
        must(LocalStore::onDisk(foreignPath));
        EXPECT_EQ(modeOf(foreignPath), 0644u);
    }
}

TEST(LocalStoreTest, onDiskFailsCleanlyWhenItsFolderCannotBeMade)
{
    TempDir temp;
    const auto blocker = temp.writeFile("data", "a file where a folder should be");
    auto store = LocalStore::onDisk((blocker / "Korvane" / "history.sqlite").string());
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind, DatabaseError::Kind::open);
    EXPECT_FALSE(store.error().isDamaged());
    EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
}

TEST(LocalStoreTest, reopeningKeepsEverythingAndTheLayout)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    std::int64_t savedID = 0;
    {
        auto store = must(LocalStore::onDisk(path));
        savedID = must(store->saveSnapshot(makeSnapshot(day(19'000)))).id;
    }
    auto store = must(LocalStore::onDisk(path));
    const auto snapshots = must(store->snapshots(std::nullopt));
    ASSERT_EQ(snapshots.value.size(), 1u);
    EXPECT_EQ(snapshots.value[0].id, savedID);
    EXPECT_EQ(store->schemaVersion(), HistorySchema::currentVersion);
}

TEST(LocalStoreTest, inMemoryStoreStartsEmptyWithoutAFile)
{
    auto store = memoryStore();
    EXPECT_FALSE(store->fileURL().has_value());
    EXPECT_FALSE(store->isReadOnly());
    EXPECT_EQ(store->schemaVersion(), HistorySchema::currentVersion);
    EXPECT_TRUE(must(store->snapshots(std::nullopt)).value.empty());
    // Each in-memory store is its own empty history.
    must(store->saveReceipt(makeReceipt(1, day(19'000))));
    EXPECT_TRUE(must(memoryStore()->receipts()).value.empty());
}

TEST(LocalStoreTest, firstReleaseHistoryMigratesKeepingItsRows)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    const CleanupReceipt receipt = makeReceipt(1, day(19'000));
    StorageSnapshot snapshot = makeSnapshot(day(19'001), 3);
    {
        // The history as the first release left it: script 1 and its rows.
        SQLiteDatabase first = rawConnection(path);
        must(first.execute(HistorySchema::scripts[0]));
        snapshot.id = must(first.run(
            "INSERT INTO snapshots (date, kind, volume_json, os_version, os_build, "
            "coverage_json) VALUES (?, 'full', ?, ?, ?, ?)",
            {SQLValue::real(snapshot.date.secondsSince1970),
             SQLValue::text(encodeJsonText(snapshot.volume)), SQLValue::text("14.5"),
             SQLValue::text("23F79"), SQLValue::text(encodeJsonText(snapshot.coverage))}));
        for (const auto& [ruleID, measurement] : snapshot.measurements) {
            must(first.run("INSERT INTO measurements VALUES (?, ?, ?)",
                           {SQLValue::integer(snapshot.id), SQLValue::text(ruleID),
                            SQLValue::text(encodeJsonText(measurement))}));
        }
        must(first.run("INSERT INTO receipts VALUES (?, ?, ?)",
                       {SQLValue::text(receipt.id.text()),
                        SQLValue::real(receipt.date.secondsSince1970),
                        SQLValue::text(encodeJsonText(receipt))}));
        EXPECT_EQ(HistorySchema::storedVersion(first), 1);
    }

    auto store = must(LocalStore::onDisk(path));
    EXPECT_EQ(store->schemaVersion(), HistorySchema::currentVersion);
    EXPECT_EQ(must(store->snapshots(std::nullopt)).value, std::vector{snapshot});
    EXPECT_EQ(must(store->receipts()).value, std::vector{receipt});
    // The tables added since are there and usable.
    must(store->saveOperation(makeOperation(2, day(19'002))));
    must(store->saveKnownDrive(makeDrive("D", "Backup")));
    EXPECT_EQ(must(store->rowCount(HistoryTable::operations)), 1);
}

TEST(LocalStoreTest, historyOfANewerReleaseIsReadButNeverWritten)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    const CleanupReceipt receipt = makeReceipt(1, day(19'000));
    {
        auto store = must(LocalStore::onDisk(path));
        must(store->saveReceipt(receipt));
    }
    {
        // A later release raised the version and dropped a table of ours.
        SQLiteDatabase later = rawConnection(path);
        must(later.execute("UPDATE meta SET value = '7'; DROP TABLE drives;"));
    }

    auto store = must(LocalStore::onDisk(path));
    EXPECT_TRUE(store->isReadOnly());
    EXPECT_EQ(store->schemaVersion(), 7);
    EXPECT_EQ(must(store->receipts()).value, std::vector{receipt});

    const std::vector<std::pair<const char*, std::expected<void, DatabaseError>>> writes = [&] {
        std::vector<std::pair<const char*, std::expected<void, DatabaseError>>> results;
        results.emplace_back("saveReceipt", store->saveReceipt(makeReceipt(2, day(19'001))));
        results.emplace_back("deleteReceipt", store->deleteReceipt(receipt.id));
        auto updated = store->updateReceipt(receipt);
        results.emplace_back("updateReceipt", updated ? std::expected<void, DatabaseError>()
                                                      : std::unexpected(updated.error()));
        results.emplace_back("deleteBudget", store->deleteBudget(uuidNumber(3)));
        results.emplace_back("saveRecoverySession", store->saveRecoverySession(makeSession(4)));
        results.emplace_back("compact", store->compact(day(30'000)));
        results.emplace_back("eraseAll", store->eraseAll());
        results.emplace_back("forgetDrive", store->forgetDrive("D"));
        auto snapshot = store->saveSnapshot(makeSnapshot(day(19'002)));
        results.emplace_back("saveSnapshot", snapshot ? std::expected<void, DatabaseError>()
                                                      : std::unexpected(snapshot.error()));
        return results;
    }();
    for (const auto& [name, result] : writes) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, DatabaseError::Kind::newerSchema);
        EXPECT_FALSE(result.error().isDamaged());
        EXPECT_NE(result.error().description().find("newer version"), std::string::npos);
    }

    // Nothing was changed or added, not even the tables this release would add.
    SQLiteDatabase check = rawConnection(path);
    EXPECT_EQ(queryText(check, "SELECT COUNT(*) FROM receipts"), "1");
    EXPECT_EQ(queryText(check, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'drives'"), "0");
    EXPECT_EQ(queryText(check, "SELECT value FROM meta"), "7");
}

TEST(LocalStoreTest, aNewerHistoryWithARollbackJournalIsNeverWrittenNotEvenItsHeader)
{
    TempDir temp;
    const auto path = temp / "history.sqlite";
    {
        // A later release's history, kept with a rollback journal.
        SQLiteDatabase later = rawConnection(path.string());
        must(later.execute("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                           "INSERT INTO meta VALUES ('schema_version', '9');"
                           "CREATE TABLE receipts (id TEXT PRIMARY KEY, date REAL, json TEXT);"
                           "PRAGMA journal_mode=DELETE;"));
    }
    const auto contents = [&] {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string before = contents();
    ASSERT_EQ(before.substr(18, 2), std::string("\x01\x01")); // rollback journal
    const std::size_t checksum = std::hash<std::string>{}(before);

    {
        auto store = must(LocalStore::onDisk(path.string()));
        EXPECT_TRUE(store->isReadOnly());
        EXPECT_EQ(store->schemaVersion(), 9);
        EXPECT_TRUE(must(store->receipts()).value.empty());
        EXPECT_FALSE(store->saveReceipt(makeReceipt(1, day(19'000))).has_value());
        EXPECT_FALSE(store->compact(day(30'000)).has_value());
    }
    EXPECT_EQ(std::hash<std::string>{}(contents()), checksum);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(std::filesystem::exists(path.string() + suffix)) << suffix;
    }
}

TEST(LocalStoreTest, aForeignFileIsReportedAsDamaged)
{
    TempDir temp;
    const auto path = temp.writeFile("history.sqlite", std::string(4096, '\x7f'));
    auto store = LocalStore::onDisk(path.string());
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind, DatabaseError::Kind::step);
    EXPECT_TRUE(store.error().isDamaged());
}

TEST(LocalStoreTest, openingWaitsForAnotherProcesssWriteLockInsteadOfCallingItDamaged)
{
    TempDir temp;
    const std::string path = (temp / "history.sqlite").string();
    must(LocalStore::onDisk(path)); // an existing, up-to-date history

    SQLiteDatabase other = rawConnection(path);
    must(other.execute("BEGIN IMMEDIATE TRANSACTION;"));
    std::jthread release([&] {
        std::this_thread::sleep_for(300ms);
        must(other.execute("COMMIT;"));
    });
    // The schema scripts need the write lock: opening waits for it.
    auto store = LocalStore::onDisk(path);
    ASSERT_TRUE(store.has_value()) << store.error().description();
    EXPECT_EQ((*store)->schemaVersion(), HistorySchema::currentVersion);
    must((*store)->saveReceipt(makeReceipt(1, day(19'000))));
}

TEST(LocalStoreTest, savesFromManyThreadsRunOneAtATime)
{
    TempDir temp;
    auto store = must(LocalStore::onDisk((temp / "history.sqlite").string()));

    // Every save reduces the folder sizes of the snapshot before it inside its
    // own transaction; interleaved on the one connection they would fail to
    // begin ("cannot start a transaction within a transaction").
    constexpr int threads = 8;
    constexpr int savesPerThread = 10;
    std::atomic<int> failures = 0;
    std::vector<std::int64_t> ids[threads];
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < savesPerThread; ++i) {
                    StorageSnapshot snapshot = makeSnapshot(day(19'000 + t * 0.01 + i * 0.1), 3);
                    snapshot.folders = fullFolders();
                    auto saved = store->saveSnapshot(snapshot);
                    if (!saved) {
                        ++failures;
                        continue;
                    }
                    ids[t].push_back(saved->id);
                }
            });
        }
    }
    EXPECT_EQ(failures, 0);
    std::set<std::int64_t> distinct;
    for (const auto& perThread : ids) {
        distinct.insert(perThread.begin(), perThread.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * savesPerThread));

    // Exactly one snapshot, the last saved, still has its folder sizes in full.
    const auto snapshots = must(store->snapshots(std::nullopt)).value;
    ASSERT_EQ(snapshots.size(), distinct.size());
    int full = 0;
    for (const auto& snapshot : snapshots) {
        ASSERT_TRUE(snapshot.folders.has_value());
        if (snapshot.folders == fullFolders()) {
            ++full;
            EXPECT_EQ(snapshot.id, *distinct.rbegin());
        } else {
            EXPECT_EQ(*snapshot.folders, fullFolders().compacted());
        }
    }
    EXPECT_EQ(full, 1);
}

TEST(LocalStoreTest, aSaveThatFailsHalfWayLeavesNothingBehind)
{
    auto store = memoryStore();
    const StorageSnapshot kept = must(store->saveSnapshot(makeSnapshot(day(19'000))));

    // Two entries naming the same recipe: the second measurement row breaks
    // the key after the snapshot row and the first measurement went in.
    StorageSnapshot broken = makeSnapshot(day(19'001), 2);
    const RuleMeasurement copied = broken.measurements.at("rule.0");
    broken.measurements["other key"] = copied;
    broken.folders = fullFolders(5);
    broken.system = SystemFacts{};
    auto saved = store->saveSnapshot(broken);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, DatabaseError::Kind::step);

    EXPECT_EQ(must(store->snapshots(std::nullopt)).value, std::vector{kept});
    for (HistoryTable table :
         {HistoryTable::measurements, HistoryTable::folderSizes, HistoryTable::systemFacts}) {
        SCOPED_TRACE(tableName(table));
        EXPECT_EQ(must(store->rowCount(table)), table == HistoryTable::measurements ? 2 : 0);
    }
    // The store goes on working; the id of the failed save is never seen.
    EXPECT_GT(must(store->saveSnapshot(makeSnapshot(day(19'002)))).id, kept.id);
}

TEST(LocalStoreTest, operationsOfSeveralStatementsAreAllOrNothing)
{
    // Each case makes the last statement of one operation fail (a trigger
    // another connection adds) and checks that its earlier statements were
    // rolled back.
    struct Case {
        const char* name;
        std::function<void(LocalStore&)> setUp;
        const char* failing; // the trigger's timing and table
        std::function<std::expected<void, DatabaseError>(LocalStore&)> operation;
        std::function<void(LocalStore&)> check;
    };
    const auto asVoid = [](auto result) -> std::expected<void, DatabaseError> {
        if (!result) {
            return std::unexpected(result.error());
        }
        return {};
    };
    const Case cases[] = {
        {"deleting an alert keeps it with its violations",
         [](LocalStore& store) {
             must(store.saveBudget(makeBudget(1, day(1))));
             must(store.saveViolation(makeViolation(2, 1, day(2))));
         },
         "BEFORE DELETE ON violations",
         [](LocalStore& store) { return store.deleteBudget(uuidNumber(1)); },
         [](LocalStore& store) {
             EXPECT_EQ(must(store.budgets()).value.size(), 1u);
             EXPECT_EQ(must(store.violations()).value.size(), 1u);
         }},
        {"a new recovery session keeps the previous one",
         [](LocalStore& store) { must(store.saveRecoverySession(makeSession(1))); },
         "BEFORE INSERT ON recovery_sessions",
         [](LocalStore& store) { return store.saveRecoverySession(makeSession(2)); },
         [](LocalStore& store) {
             EXPECT_EQ(must(store.pendingRecoverySession()).value, makeSession(1));
         }},
        {"forgetting a drive keeps its scans",
         [](LocalStore& store) {
             must(store.saveKnownDrive(makeDrive("D", "Backup")));
             must(store.saveDriveScan(makeDriveScan("D", day(1))));
         },
         "BEFORE DELETE ON drives", [](LocalStore& store) { return store.forgetDrive("D"); },
         [](LocalStore& store) {
             EXPECT_EQ(must(store.driveScans("D", std::nullopt)).value.size(), 1u);
         }},
        {"a failed drive scan leaves the previous one unreduced",
         [](LocalStore& store) { must(store.saveDriveScan(makeDriveScan("D", day(1)))); },
         "BEFORE INSERT ON drive_scans",
         [&](LocalStore& store) { return asVoid(store.saveDriveScan(makeDriveScan("D", day(2)))); },
         [](LocalStore& store) {
             const auto scans = must(store.driveScans("D", std::nullopt)).value;
             ASSERT_EQ(scans.size(), 1u);
             EXPECT_EQ(scans[0].folders, fullFolders());
         }},
        {"folder sizes whose reduction fails are not saved",
         [](LocalStore& store) {
             StorageSnapshot first = makeSnapshot(day(1));
             first.folders = fullFolders();
             must(store.saveSnapshot(first));
             must(store.saveSnapshot(makeSnapshot(day(2))));
         },
         "BEFORE UPDATE ON folder_sizes",
         [](LocalStore& store) {
             return store.saveFolders(fullFolders(9), must(store.latestSnapshot()).value->id);
         },
         [](LocalStore& store) {
             const auto snapshots = must(store.snapshots(std::nullopt)).value;
             ASSERT_EQ(snapshots.size(), 2u);
             EXPECT_EQ(snapshots[0].folders, fullFolders());
             EXPECT_EQ(snapshots[1].folders, std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::string path = (temp / "history.sqlite").string();
        auto store = must(LocalStore::onDisk(path));
        c.setUp(*store);
        SQLiteDatabase raw = rawConnection(path);
        must(raw.execute(std::string("CREATE TRIGGER refuse ") + c.failing +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        auto result = c.operation(*store);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, DatabaseError::Kind::step);
        c.check(*store);
    }
}

} // namespace
} // namespace korvane::local_store_test
