#include "store/SQLiteStatement.h"

#include <sqlite3.h>
#include <utility>

namespace korvane {

SQLiteStatement::SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement)
    : m_connection(connection)
    , m_statement(statement)
{
}

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : m_connection(other.m_connection)
    , m_statement(std::exchange(other.m_statement, nullptr))
{
}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_connection = other.m_connection;
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize(m_statement); // a no-op for null
}

std::expected<bool, DatabaseError> SQLiteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    return std::unexpected(
        DatabaseError::step(sqlite3_errmsg(m_connection), sqlite3_extended_errcode(m_connection)));
}

std::string SQLiteStatement::text(int column) const
{
    return std::string(textView(column));
}

std::string_view SQLiteStatement::textView(int column) const
{
    // The text call before the length call, as SQLite asks: the text call may
    // convert the value and change its length.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (bytes == nullptr) {
        return {};
    }
    return std::string_view(bytes,
                            static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

std::int64_t SQLiteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SQLiteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

bool SQLiteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

} // namespace korvane
