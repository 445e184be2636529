/*
 * Exercises the SQLite connection wrapper and its scoped transaction against a real SQLite
 * library, from opening a database to two connections contending for one file. Tests that need
 * only SQL semantics open an in-memory database, while those about paths, foreign files or locks
 * work in a temporary folder. Failures come back as values carrying a kind, a result code and a
 * description, so the tests check where an error was raised as well as that it occurred. Each test
 * opens its own connections, so no rows carry over between them.
 */
#include "store/SQLiteDatabase.h"

#include "store/SQLiteTransaction.h"
#include "testing/TempDir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace korvane::sq_lite_database_test {
namespace {

using namespace std::chrono_literals;
using korvane::testing::TempDir;

// Hands back a bare connection, so there is nothing to return when opening fails: the failure is
// recorded with its description, then the whole test process aborts.
SQLiteDatabase
openOrFail(const std::string& path,
           std::chrono::milliseconds busyTimeout = SQLiteDatabase::defaultBusyTimeout)
{
    auto database = SQLiteDatabase::open(path, busyTimeout);
    if (!database) {
        ADD_FAILURE() << database.error().description();
        std::abort();
    }
    return std::move(*database);
}

std::string firstText(SQLiteDatabase& database, std::string_view sql)
{
    auto statement = database.prepare(sql);
    EXPECT_TRUE(statement.has_value());
    if (!statement) {
        return "<prepare failed>";
    }
    auto row = statement->step();
    EXPECT_TRUE(row.has_value() && *row);
    return row && *row ? statement->text(0) : "<no row>";
}

TEST(SQLiteDatabaseTest, onlyTheExactInMemoryPathSkipsTheFilePragmas)
{
    TempDir temp;
    // Relative paths land in the working folder, so work inside the temporary one.
    const auto previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back at the end of the test,
    // before the temporary folder object goes out of scope.
    std::filesystem::current_path(temp.path());

    struct Case {
        std::string path;
        std::string journalMode;
        std::string synchronous; // 2 is FULL; an in-memory database keeps SQLite's default
    };
    // Only the first path is in memory. The upper-case one is an ordinary relative file name, and
    // the third merely ends in the special text, so both must get write-ahead logging like any
    // other file.
    const Case cases[] = {
        {":memory:", "memory", "2"},
        {":MEMORY:", "wal", "2"},
        {(temp.path() / "x:memory:").string(), "wal", "2"},
        {(temp.path() / "history.sqlite").string(), "wal", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SQLiteDatabase database = openOrFail(c.path);
        EXPECT_EQ(firstText(database, "PRAGMA journal_mode"), c.journalMode);
        EXPECT_EQ(firstText(database, "PRAGMA foreign_keys"), "1");
        // The synchronous level is compared for the file cases only, so the value in the in-memory
        // row is never checked.
        if (c.journalMode == "wal") {
            EXPECT_EQ(firstText(database, "PRAGMA synchronous"), c.synchronous);
        }
    }
    EXPECT_TRUE(std::filesystem::exists(temp.path() / ":MEMORY:"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / ":memory:"));
    std::filesystem::current_path(previous);
}

TEST(SQLiteDatabaseTest, openingFailuresSayWhatFailedAndOnlyAForeignFileIsDamaged)
{
    TempDir temp;
    // SQLite can create a missing file but not a missing parent folder, so the open call itself
    // fails here.
    auto missingFolder = SQLiteDatabase::open((temp.path() / "absent" / "history.sqlite").string());
    ASSERT_FALSE(missingFolder.has_value());
    EXPECT_EQ(missingFolder.error().kind, DatabaseError::Kind::open);
    EXPECT_TRUE(missingFolder.error().description().starts_with(
        "Couldn't open the local history database: "));
    EXPECT_FALSE(missingFolder.error().isDamaged());

    // The open call accepts any file; the first pragma is what reads it.
    const auto foreign = temp.writeFile("notes.sqlite", std::string(8192, 'x'));
    auto notADatabase = SQLiteDatabase::open(foreign.string());
    ASSERT_FALSE(notADatabase.has_value());
    EXPECT_EQ(notADatabase.error().kind, DatabaseError::Kind::step);
    EXPECT_TRUE(notADatabase.error().description().starts_with("Database write failed: "));
    EXPECT_TRUE(notADatabase.error().isDamaged());
}

TEST(SQLiteDatabaseTest, statementErrorsAreTypedByWhereTheyHappen)
{
    SQLiteDatabase database = openOrFail(":memory:");
    ASSERT_TRUE(database.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                                 "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id));"));

    auto prepared = database.prepare("SELEC 1");
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error().kind, DatabaseError::Kind::prepare);
    EXPECT_TRUE(prepared.error().description().starts_with("Database statement failed: "));

    auto ran = database.run("SELEC 1");
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().kind, DatabaseError::Kind::prepare);

    // The same syntax error is typed differently here: prepare and run report it as a prepare
    // error, while execute reports it as a step error.
    auto executed = database.execute("SELEC 1;");
    ASSERT_FALSE(executed.has_value());
    EXPECT_EQ(executed.error().kind, DatabaseError::Kind::step);

    // Foreign keys are enforced: a child naming a missing parent fails to step.
    auto orphan = database.run("INSERT INTO child (parent_id) VALUES (?)", {SQLValue::integer(42)});
    ASSERT_FALSE(orphan.has_value());
    EXPECT_EQ(orphan.error().kind, DatabaseError::Kind::step);
    // This is an extended result code, more specific than the plain SQLITE_CONSTRAINT, so the
    // error has to carry the extended value for the comparison to hold.
    EXPECT_EQ(orphan.error().resultCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_FALSE(orphan.error().isDamaged());
}

TEST(SQLiteDatabaseTest, runReturnsTheLastInsertedRowIdOfTheConnection)
{
    SQLiteDatabase database = openOrFail(":memory:");
    ASSERT_TRUE(database.execute(
        "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, size REAL);"));

    EXPECT_EQ(database.run("UPDATE t SET name = 'x'"), 0); // nothing inserted yet
    EXPECT_EQ(database.run("INSERT INTO t (name) VALUES (?)", {SQLValue::text("a")}), 1);
    EXPECT_EQ(database.run("INSERT INTO t (name) VALUES (?)", {SQLValue::text("b")}), 2);
    // The 2 is still the id of the last insert, not a count of deleted rows, which would be 1.
    // SQLite leaves that id alone on UPDATE and DELETE.
    EXPECT_EQ(database.run("DELETE FROM t WHERE id = ?", {SQLValue::integer(2)}), 2);
    // Auto-increment ids are never reused.
    EXPECT_EQ(database.run("INSERT INTO t (name) VALUES (?)", {SQLValue::text("c")}), 3);
    // A statement that yields rows succeeds after its first one.
    EXPECT_TRUE(database.run("SELECT id FROM t").has_value());
}

TEST(SQLiteDatabaseTest, boundValuesRoundTripAndUnboundPlaceholdersAreNull)
{
    SQLiteDatabase database = openOrFail(":memory:");
    ASSERT_TRUE(database.execute("CREATE TABLE t (i INTEGER, r REAL, s TEXT, n TEXT);"));
    // The explicit length 14 covers the first literal, then come a zero byte and four letters: 19
    // bytes in all. The lone 0xE9 is not valid UTF-8, so text must travel by length and
    // unconverted, or the comparison below fails.
    const std::string bytes =
        std::string("caf\xE9 \"quoted\" ", 14) + std::string(1, '\0') + "tail";
    // Five values meet four placeholders; the surplus one is ignored and the insert still
    // succeeds.
    ASSERT_TRUE(database.run("INSERT INTO t VALUES (?, ?, ?, ?)",
                             {SQLValue::integer(INT64_MIN), SQLValue::real(1'700'000'000.125),
                              SQLValue::text(bytes), SQLValue::null(),
                              SQLValue::text("more values than placeholders")}));
    // Fewer values than placeholders: the rest stay NULL.
    ASSERT_TRUE(database.run("INSERT INTO t VALUES (?, ?, ?, ?)", {SQLValue::integer(7)}));

    auto rows = database.prepare("SELECT i, r, s, n FROM t ORDER BY rowid");
    ASSERT_TRUE(rows.has_value());
    // Comparing with true checks two things at once: the step did not fail, and it produced a row.
    // False, as at the end of this test, means the rows ran out.
    ASSERT_EQ(rows->step(), true);
    EXPECT_EQ(rows->integer(0), INT64_MIN);
    // The fraction .125 is a power of two, so the number is exact in a double and plain equality
    // is sound.
    EXPECT_EQ(rows->real(1), 1'700'000'000.125);
    EXPECT_EQ(rows->text(2), bytes);
    EXPECT_TRUE(rows->isNull(3));
    EXPECT_EQ(rows->text(3), ""); // NULL reads as the empty text
    ASSERT_EQ(rows->step(), true);
    EXPECT_EQ(rows->integer(0), 7);
    EXPECT_TRUE(rows->isNull(1));
    EXPECT_TRUE(rows->isNull(2));
    EXPECT_EQ(rows->step(), false);
}

TEST(SQLiteDatabaseTest, transactionRollsBackUnlessCommitted)
{
    SQLiteDatabase database = openOrFail(":memory:");
    ASSERT_TRUE(database.execute("CREATE TABLE t (v INTEGER);"));
    {
        auto transaction = SQLiteTransaction::begin(database);
        ASSERT_TRUE(transaction.has_value());
        ASSERT_TRUE(database.run("INSERT INTO t VALUES (1)"));
        // Leaving without commit: everything of the body goes.
    }
    EXPECT_EQ(firstText(database, "SELECT COUNT(*) FROM t"), "0");
    {
        auto transaction = SQLiteTransaction::begin(database);
        ASSERT_TRUE(transaction.has_value());
        ASSERT_TRUE(database.run("INSERT INTO t VALUES (2)"));
        // After this commit the transaction object still goes out of scope, and its destruction
        // must not undo the insert.
        ASSERT_TRUE(transaction->commit());
    }
    EXPECT_EQ(firstText(database, "SELECT COUNT(*) FROM t"), "1");
    // No transaction is left open: a new one can begin.
    EXPECT_TRUE(SQLiteTransaction::begin(database).has_value());
}

TEST(SQLiteDatabaseTest, aWriteLockHeldElsewhereMakesWritersWaitAndIsNeverDamage)
{
    TempDir temp;
    // Both connections need a real file, since each plain in-memory connection would get a
    // database of its own and never contend.
    const std::string path = (temp.path() / "history.sqlite").string();
    SQLiteDatabase holder = openOrFail(path);
    ASSERT_TRUE(holder.execute("CREATE TABLE t (v INTEGER);"));
    // IMMEDIATE takes the write lock at once, without waiting for a first write, and holds it
    // until the COMMIT on the thread below.
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE TRANSACTION;"));

    // A short time-out runs out while the lock is held: busy, not damaged.
    {
        SQLiteDatabase impatient = openOrFail(path, 50ms);
        auto begun = SQLiteTransaction::begin(impatient);
        // Failing already at begin shows that the transaction asks for the write lock up front,
        // not at its first insert.
        ASSERT_FALSE(begun.has_value());
        EXPECT_EQ(begun.error().kind, DatabaseError::Kind::step);
        EXPECT_TRUE(begun.error().isBusy());
        EXPECT_FALSE(begun.error().isDamaged());
    }

    // With the default time-out the writer waits until the lock goes.
    SQLiteDatabase waiting = openOrFail(path);
    // Declared after the holder, the thread is joined before that connection is destroyed. The
    // default time-out must exceed the 200 ms sleep for the waiting writer to succeed.
    std::jthread release([&] {
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(holder.execute("COMMIT;"));
    });
    auto begun = SQLiteTransaction::begin(waiting);
    ASSERT_TRUE(begun.has_value()) << begun.error().description();
    ASSERT_TRUE(waiting.run("INSERT INTO t VALUES (1)"));
    EXPECT_TRUE(begun->commit());
}

} // namespace
} // namespace korvane::sq_lite_database_test
