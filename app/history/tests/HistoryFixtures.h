/*
 * These builders turn a few arguments into complete receipts, operation records, items and events,
 * which a test then changes field by field. Ids come from small numbers by way of uuidNumber, so a
 * test can link two objects by using the same number twice. In the widget tests, settle lets
 * pending work run before find looks up a widget by its object name.
 */
#pragma once

// Small builders of receipts, operation records and events for the area's
// tests: every field a test does not name has a plain default.

#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "records/StorageEvent.h"

#include <QWidget>
#include <string>

namespace korvane::app::historytest {

inline Uuid uuidNumber(int n)
{
    Uuid id;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    // The number fills the last two bytes, high byte first: 300 gives 1 and 44. Numbers that
    // differ by a multiple of 65,536 would give the same id.
    id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    return id;
}

inline ReceiptPath receiptPath(std::string path, ReceiptPath::Outcome outcome,
                               std::optional<std::string> trashPath = std::nullopt,
                               std::int64_t bytes = 1'000)
{
    return ReceiptPath{std::move(path), std::move(trashPath), bytes, outcome};
}

// A Trash receipt awaiting the emptying of the Trash, with one item in it.
inline CleanupReceipt trashReceipt(int n, double date = 1'700'000'000)
{
    CleanupReceipt receipt;
    receipt.id = uuidNumber(n);
    receipt.actionTitle = "Clear Caches " + std::to_string(n);
    receipt.date = Date{date};
    receipt.ruleID = "app.caches";
    receipt.ruleVersion = 2;
    receipt.rulesetVersion = "2026.1";
    receipt.mechanism = CleanupMechanism::trash;
    // The size of this one item equals expectedRecoveryBytes below. A test that adds a path has to
    // raise that sum itself.
    receipt.paths = {receiptPath("~/Library/Caches/App", ReceiptPath::Outcome::movedToTrash,
                                 "~/.local/share/Trash/files/App", 5'000'000)};
    receipt.expectedRecoveryBytes = 5'000'000;
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    receipt.movedToTrash = true;
    receipt.reversible = true;
    return receipt;
}

inline OperationItem operationItem(int n, OperationItem::State state, std::string path,
                                   std::int64_t bytes = 2'000)
{
    OperationItem item;
    // The offset keeps item ids apart from receipts and operations built from small numbers: item
    // 1 gets number 1001.
    item.id = uuidNumber(1000 + n);
    item.originalPath = std::move(path);
    item.state = state;
    item.allocatedBytes = bytes;
    return item;
}

inline OperationRecord operationRecord(int n, OperationRecord::Status status,
                                       double date = 1'700'000'000)
{
    OperationRecord record;
    record.id = uuidNumber(n);
    record.kind = OperationRecord::Kind::fileRemoval;
    record.removalMethod = RemovalMethod::trash;
    record.subjectName = "report.pdf";
    record.requestedAt = Date{date};
    record.updatedAt = Date{date};
    // Set for any status, failed and cancelled included. Items are left to the test, and cleanup
    // counting depends on them.
    record.completedAt = Date{date};
    record.status = status;
    return record;
}

inline StorageEvent storageEvent(std::string id, StorageEvent::Kind kind, double date,
                                 std::optional<std::int64_t> delta = std::nullopt)
{
    StorageEvent event;
    event.id = std::move(id);
    event.kind = kind;
    event.date = Date{date};
    // Reads event.id because the parameter has already been moved from.
    event.title = "Event " + event.id;
    event.deltaBytes = delta;
    event.isMeasured = true;
    return event;
}

// The descendant of `root` with the object name `identifier`, or null.
template <typename T = QWidget> T* find(QWidget* root, const std::string& identifier)
{
    // Searches the whole subtree, not just direct children. The root itself must not be null.
    return root->findChild<T*>(QString::fromStdString(identifier));
}

// Lets queued events and layouts run.
void settle();

} // namespace korvane::app::historytest
