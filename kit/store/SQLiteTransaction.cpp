#include "store/SQLiteTransaction.h"

#include "store/SQLiteDatabase.h"

#include <sqlite3.h>
#include <utility>

namespace korvane {

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase& database)
    : m_database(&database)
{
}

SQLiteTransaction::SQLiteTransaction(SQLiteTransaction&& other) noexcept
    : m_database(std::exchange(other.m_database, nullptr))
{
}

SQLiteTransaction::~SQLiteTransaction()
{
    if (m_database != nullptr) {
        (void)m_database->execute("ROLLBACK;");
    }
}

std::expected<SQLiteTransaction, DatabaseError> SQLiteTransaction::begin(SQLiteDatabase& database)
{
    if (auto begun = database.execute("BEGIN IMMEDIATE TRANSACTION;"); !begun) {
        return std::unexpected(begun.error());
    }
    return SQLiteTransaction(database);
}

std::expected<void, DatabaseError> SQLiteTransaction::commit()
{
    if (m_database == nullptr) {
        return std::unexpected(DatabaseError::step("no transaction is open", SQLITE_MISUSE));
    }
    auto committed = m_database->execute("COMMIT;");
    if (committed) {
        m_database = nullptr;
    }
    return committed;
}

} // namespace korvane
