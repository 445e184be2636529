// The single-record tables of HistoryDatabase: receipts, operation records,
// storage alerts and their violations, regrowth watches and the recovery
// session. Each record is stored whole as JSON under its UUID; saving inserts
// or replaces by id, so one call creates and updates. Receipts and operation
// records also have an update that changes a stored row only: a later state
// of a record the user deleted meanwhile never brings the record back.

#include "store/internal/HistoryDatabase.h"

#include <algorithm>
#include <string>

namespace korvane::internal {

namespace {

// Oldest first by createdAt; equal dates keep the order of reading.
template <class T> void sortByCreation(std::vector<T>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const T& a, const T& b) { return a.createdAt < b.createdAt; });
}

} // namespace

std::expected<void, DatabaseError> HistoryDatabase::saveReceipt(const CleanupReceipt& receipt)
{
    return write("INSERT OR REPLACE INTO receipts (id, date, json) VALUES (?, ?, ?)",
                 {SQLValue::text(receipt.id.text()), SQLValue::real(receipt.date.secondsSince1970),
                  SQLValue::text(encodeJsonText(receipt))});
}

std::expected<bool, DatabaseError> HistoryDatabase::updateReceipt(const CleanupReceipt& receipt)
{
    return update("UPDATE receipts SET date = ?, json = ? WHERE id = ?",
                  {SQLValue::real(receipt.date.secondsSince1970),
                   SQLValue::text(encodeJsonText(receipt)), SQLValue::text(receipt.id.text())});
}

std::expected<StoreRead<std::vector<CleanupReceipt>>, DatabaseError> HistoryDatabase::receipts()
{
    return readRecords<CleanupReceipt>("SELECT id, json FROM receipts ORDER BY date DESC",
                                       HistoryTable::receipts);
}

std::expected<void, DatabaseError> HistoryDatabase::deleteReceipt(const Uuid& id)
{
    return write("DELETE FROM receipts WHERE id = ?", {SQLValue::text(id.text())});
}

std::expected<void, DatabaseError> HistoryDatabase::deleteAllReceipts()
{
    return write("DELETE FROM receipts", {});
}

std::expected<void, DatabaseError> HistoryDatabase::saveOperation(const OperationRecord& record)
{
    // Kind and status are copied into columns for queries by hand; the store
    // reads only the JSON.
    return write(
        "INSERT OR REPLACE INTO operations (id, kind, status, date, json) VALUES (?, ?, ?, ?, ?)",
        {SQLValue::text(record.id.text()), SQLValue::text(std::string(rawValue(record.kind))),
         SQLValue::text(std::string(rawValue(record.status))),
         SQLValue::real(record.requestedAt.secondsSince1970),
         SQLValue::text(encodeJsonText(record))});
}

std::expected<bool, DatabaseError> HistoryDatabase::updateOperation(const OperationRecord& record)
{
    return update("UPDATE operations SET kind = ?, status = ?, date = ?, json = ? WHERE id = ?",
                  {SQLValue::text(std::string(rawValue(record.kind))),
                   SQLValue::text(std::string(rawValue(record.status))),
                   SQLValue::real(record.requestedAt.secondsSince1970),
                   SQLValue::text(encodeJsonText(record)), SQLValue::text(record.id.text())});
}

std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> HistoryDatabase::operations()
{
    return readRecords<OperationRecord>("SELECT id, json FROM operations ORDER BY date DESC",
                                        HistoryTable::operations);
}

std::expected<void, DatabaseError> HistoryDatabase::deleteOperation(const Uuid& id)
{
    return write("DELETE FROM operations WHERE id = ?", {SQLValue::text(id.text())});
}

std::expected<StoreRead<std::vector<BudgetRule>>, DatabaseError> HistoryDatabase::budgets()
{
    auto read = readRecords<BudgetRule>("SELECT id, json FROM budgets", HistoryTable::budgets);
    if (read) {
        sortByCreation(read->value);
    }
    return read;
}

std::expected<void, DatabaseError> HistoryDatabase::saveBudget(const BudgetRule& budget)
{
    return write("INSERT OR REPLACE INTO budgets (id, json) VALUES (?, ?)",
                 {SQLValue::text(budget.id.text()), SQLValue::text(encodeJsonText(budget))});
}

std::expected<void, DatabaseError> HistoryDatabase::deleteBudget(const Uuid& id)
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }
    // No foreign key ties violations to their alert: delete them here.
    return transaction([&]() -> std::expected<void, DatabaseError> {
        for (std::string_view sql :
             {"DELETE FROM budgets WHERE id = ?", "DELETE FROM violations WHERE budget_id = ?"}) {
            if (auto deleted = m_database.run(sql, {SQLValue::text(id.text())}); !deleted) {
                return std::unexpected(deleted.error());
            }
        }
        return {};
    });
}

std::expected<StoreRead<std::vector<BudgetViolation>>, DatabaseError> HistoryDatabase::violations()
{
    return readRecords<BudgetViolation>("SELECT id, json FROM violations ORDER BY date DESC",
                                        HistoryTable::violations);
}

std::expected<void, DatabaseError> HistoryDatabase::saveViolation(const BudgetViolation& violation)
{
    return write(
        "INSERT OR REPLACE INTO violations (id, budget_id, date, json) VALUES (?, ?, ?, ?)",
        {SQLValue::text(violation.id.text()), SQLValue::text(violation.budgetID.text()),
         SQLValue::real(violation.date.secondsSince1970),
         SQLValue::text(encodeJsonText(violation))});
}

std::expected<StoreRead<std::vector<RegrowthWatch>>, DatabaseError> HistoryDatabase::watches()
{
    auto read = readRecords<RegrowthWatch>("SELECT id, json FROM watches", HistoryTable::watches);
    if (read) {
        sortByCreation(read->value);
    }
    return read;
}

std::expected<void, DatabaseError> HistoryDatabase::saveWatch(const RegrowthWatch& watch)
{
    return write("INSERT OR REPLACE INTO watches (id, json) VALUES (?, ?)",
                 {SQLValue::text(watch.id.text()), SQLValue::text(encodeJsonText(watch))});
}

std::expected<void, DatabaseError> HistoryDatabase::deleteWatch(const Uuid& id)
{
    return write("DELETE FROM watches WHERE id = ?", {SQLValue::text(id.text())});
}

std::expected<StoreRead<std::optional<RecoverySession>>, DatabaseError>
HistoryDatabase::pendingRecoverySession()
{
    auto read = readRecords<RecoverySession>("SELECT id, json FROM recovery_sessions LIMIT 1",
                                             HistoryTable::recoverySessions);
    if (!read) {
        return std::unexpected(read.error());
    }
    StoreRead<std::optional<RecoverySession>> session;
    if (!read->value.empty()) {
        session.value = std::move(read->value.front());
    }
    session.unreadable = std::move(read->unreadable);
    return session;
}

std::expected<void, DatabaseError>
HistoryDatabase::saveRecoverySession(const RecoverySession& session)
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }
    const std::string json = encodeJsonText(session);
    return transaction([&]() -> std::expected<void, DatabaseError> {
        if (auto cleared = m_database.run("DELETE FROM recovery_sessions"); !cleared) {
            return std::unexpected(cleared.error());
        }
        if (auto inserted =
                m_database.run("INSERT INTO recovery_sessions (id, json) VALUES (?, ?)",
                               {SQLValue::text(session.id.text()), SQLValue::text(json)});
            !inserted) {
            return std::unexpected(inserted.error());
        }
        return {};
    });
}

std::expected<void, DatabaseError> HistoryDatabase::clearRecoverySession()
{
    return write("DELETE FROM recovery_sessions", {});
}

} // namespace korvane::internal
