#pragma once

// The history's one SQLite connection: a thin owner of the C handle that opens
// the database with fixed flags and pragmas, runs scripts, runs one-shot writes
// and prepares statements, with every value bound as a parameter. It keeps no
// statement cache and no transaction state (see SQLiteTransaction).
//
// Thread safety: the connection is opened in SQLite's serialized mode, but the
// object has no lock of its own; its owner (the history store) uses it from one
// operation at a time.

#include "store/DatabaseError.h"
#include "store/SQLValue.h"
#include "store/SQLiteStatement.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;

namespace korvane {

class SQLiteDatabase {
public:
    // How long a statement waits for a lock another connection holds before it
    // fails as busy.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    // The path that opens a private database in memory instead of a file. Only
    // this exact text does: ":MEMORY:" or "/x/:memory:" are file paths.
    static constexpr std::string_view inMemoryPath = ":memory:";

    enum class Access {
        readWrite,
        // Opened read-only and with "PRAGMA query_only=ON;": the connection
        // never changes the file, not even its header or journal mode. A
        // missing file is not created.
        readOnly,
    };

    // Opens (creating when missing) the database at `path`; the folder must
    // exist. Sets the busy time-out, then for a file opened readWrite "PRAGMA
    // journal_mode=WAL;" and "PRAGMA synchronous=FULL;", and for every
    // database "PRAGMA foreign_keys=ON;". Fails with `open` when the
    // connection cannot be made and with `step` when a pragma fails (a file
    // that is not a database fails here, with SQLITE_NOTADB); no connection
    // stays open after a failure.
    static std::expected<SQLiteDatabase, DatabaseError>
    open(const std::string& path, std::chrono::milliseconds busyTimeout = defaultBusyTimeout,
         Access access = Access::readWrite);

    SQLiteDatabase(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase& operator=(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
    // Closes the connection. Every statement must have been released first.
    ~SQLiteDatabase();

    // Runs a script of one or more statements without parameters. Statements
    // before a failing one stay applied unless the caller's transaction is
    // rolled back. Fails with `step`.
    std::expected<void, DatabaseError> execute(std::string_view script);

    // Compiles the first statement of `sql` and binds `values` to the
    // placeholders 1, 2, 3, ... in order. Extra values are ignored and missing
    // ones leave their placeholders NULL. Fails with `prepare`.
    std::expected<SQLiteStatement, DatabaseError> prepare(std::string_view sql,
                                                          std::span<const SQLValue> values);
    std::expected<SQLiteStatement, DatabaseError>
    prepare(std::string_view sql, std::initializer_list<SQLValue> values = {})
    {
        return prepare(sql, std::span<const SQLValue>(values.begin(), values.size()));
    }

    // Prepares and binds as prepare() does, steps once (a row counts as
    // success) and returns the connection's last inserted row id: the new row's
    // for an INSERT into a table with a row id, otherwise that of the latest
    // earlier insert on this connection, or 0. Fails with `prepare` or `step`.
    std::expected<std::int64_t, DatabaseError> run(std::string_view sql,
                                                   std::span<const SQLValue> values);
    std::expected<std::int64_t, DatabaseError> run(std::string_view sql,
                                                   std::initializer_list<SQLValue> values = {})
    {
        return run(sql, std::span<const SQLValue>(values.begin(), values.size()));
    }

    // The rows the latest INSERT, UPDATE or DELETE on this connection
    // changed (not counting what triggers and foreign keys changed).
    std::int64_t changes() const;

    // The error of the given kind with the connection's current message and
    // extended result code.
    DatabaseError lastError(DatabaseError::Kind kind) const;

private:
    explicit SQLiteDatabase(sqlite3* handle);

    sqlite3* m_handle = nullptr; // owned; null only after a move
};

} // namespace korvane
