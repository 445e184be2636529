#include "store/SQLiteDatabase.h"

#include "support/Overloaded.h"

#include <climits>
#include <sqlite3.h>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

namespace {

void bind(sqlite3_stmt* statement, int position, const SQLValue& value)
{
    // The bind results are not examined: a value past the last placeholder
    // simply has no effect.
    std::visit(Overloaded{
                   [&](std::int64_t number) { sqlite3_bind_int64(statement, position, number); },
                   [&](double number) { sqlite3_bind_double(statement, position, number); },
                   [&](const std::string& text) {
                       // The whole text, embedded NULs included; SQLite copies it.
                       sqlite3_bind_text64(statement, position, text.data(), text.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
                   },
                   [&](SQLValue::Null) { sqlite3_bind_null(statement, position); },
               },
               value.value);
}

} // namespace

SQLiteDatabase::SQLiteDatabase(sqlite3* handle)
    : m_handle(handle)
{
}

SQLiteDatabase::SQLiteDatabase(SQLiteDatabase&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{
}

SQLiteDatabase& SQLiteDatabase::operator=(SQLiteDatabase&& other) noexcept
{
    if (this != &other) {
        sqlite3_close_v2(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

SQLiteDatabase::~SQLiteDatabase()
{
    sqlite3_close_v2(m_handle); // a no-op for null
}

std::expected<SQLiteDatabase, DatabaseError>
SQLiteDatabase::open(const std::string& path, std::chrono::milliseconds busyTimeout, Access access)
{
    sqlite3* handle = nullptr;
    const int flags = (access == Access::readOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_FULLMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (result != SQLITE_OK) {
        std::string message = "unknown error";
        int code = result;
        if (handle != nullptr) {
            message = sqlite3_errmsg(handle);
            code = sqlite3_extended_errcode(handle);
        }
        sqlite3_close_v2(handle);
        return std::unexpected(DatabaseError::open(std::move(message), code));
    }

    // From here on the object owns the handle, so any failure below closes it.
    SQLiteDatabase database(handle);
    sqlite3_extended_result_codes(handle, 1);
    // Another process (a second copy of the program, a backup tool) may hold a
    // lock for a moment; waiting for it is always better than failing.
    const auto milliseconds = busyTimeout.count();
    sqlite3_busy_timeout(handle, milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds));

    if (access == Access::readOnly) {
        // Reads the header, so a file that is not a database fails here.
        if (auto readOnly = database.execute("PRAGMA query_only=ON; PRAGMA schema_version;");
            !readOnly) {
            return std::unexpected(readOnly.error());
        }
    } else if (path != inMemoryPath) {
        if (auto wal = database.execute("PRAGMA journal_mode=WAL;"); !wal) {
            return std::unexpected(wal.error());
        }
        if (auto synchronous = database.execute("PRAGMA synchronous=FULL;"); !synchronous) {
            return std::unexpected(synchronous.error());
        }
    }
    if (auto foreignKeys = database.execute("PRAGMA foreign_keys=ON;"); !foreignKeys) {
        return std::unexpected(foreignKeys.error());
    }
    return database;
}

std::expected<void, DatabaseError> SQLiteDatabase::execute(std::string_view script)
{
    const std::string text(script); // sqlite3_exec reads up to a NUL
    if (sqlite3_exec(m_handle, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::unexpected(lastError(DatabaseError::Kind::step));
    }
    return {};
}

std::expected<SQLiteStatement, DatabaseError>
SQLiteDatabase::prepare(std::string_view sql, std::span<const SQLValue> values)
{
    sqlite3_stmt* statement = nullptr;
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::unexpected(DatabaseError::prepare("statement too long", SQLITE_TOOBIG));
    }
    const int result =
        sqlite3_prepare_v2(m_handle, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::unexpected(lastError(DatabaseError::Kind::prepare));
    }
    if (statement == nullptr) {
        // Only white space or comments: nothing to run.
        return std::unexpected(DatabaseError::prepare("empty statement", SQLITE_MISUSE));
    }
    int position = 1;
    for (const SQLValue& value : values) {
        bind(statement, position++, value);
    }
    return SQLiteStatement(m_handle, statement);
}

std::expected<std::int64_t, DatabaseError> SQLiteDatabase::run(std::string_view sql,
                                                               std::span<const SQLValue> values)
{
    auto statement = prepare(sql, values);
    if (!statement) {
        return std::unexpected(statement.error());
    }
    if (auto stepped = statement->step(); !stepped) {
        return std::unexpected(stepped.error());
    }
    return sqlite3_last_insert_rowid(m_handle);
}

std::int64_t SQLiteDatabase::changes() const
{
    return m_handle == nullptr ? 0 : static_cast<std::int64_t>(sqlite3_changes64(m_handle));
}

DatabaseError SQLiteDatabase::lastError(DatabaseError::Kind kind) const
{
    if (m_handle == nullptr) {
        return DatabaseError{kind, "unknown error", SQLITE_ERROR};
    }
    return DatabaseError{kind, sqlite3_errmsg(m_handle), sqlite3_extended_errcode(m_handle)};
}

} // namespace korvane
