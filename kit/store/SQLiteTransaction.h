#pragma once

// One immediate transaction on an SQLiteDatabase, rolled back unless committed.
//
//   auto transaction = SQLiteTransaction::begin(db);
//   if (!transaction) return std::unexpected(transaction.error());
//   ... statements; an early return rolls them all back ...
//   return transaction->commit();
//
// "BEGIN IMMEDIATE TRANSACTION;" takes the write lock at once, so two writers
// never deadlock half-way through; a commit that fails is rolled back too.

#include "store/DatabaseError.h"

#include <expected>

namespace korvane {

class SQLiteDatabase;

class SQLiteTransaction {
public:
    // Fails with `step` (nothing to roll back then).
    static std::expected<SQLiteTransaction, DatabaseError> begin(SQLiteDatabase& database);

    SQLiteTransaction(SQLiteTransaction&& other) noexcept;
    SQLiteTransaction& operator=(SQLiteTransaction&&) = delete;
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;
    // "ROLLBACK;" unless commit() succeeded; a failing roll-back is ignored, as
    // the error that led here is the one to report.
    ~SQLiteTransaction();

    // "COMMIT;". Fails with `step`; the transaction is then rolled back when
    // this object goes. A second call fails: nothing is open any more.
    std::expected<void, DatabaseError> commit();

private:
    explicit SQLiteTransaction(SQLiteDatabase& database);

    SQLiteDatabase* m_database; // null once committed or moved from
};

} // namespace korvane
