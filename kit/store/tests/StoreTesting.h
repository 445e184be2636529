#pragma once

// Builders of stored records and stores for the history store's tests.

#include "records/BudgetRule.h"
#include "records/BudgetViolation.h"
#include "records/CleanupReceipt.h"
#include "records/DriveScan.h"
#include "records/KnownDrive.h"
#include "records/OperationRecord.h"
#include "records/RecoverySession.h"
#include "records/RegrowthWatch.h"
#include "records/StorageSnapshot.h"
#include "store/LocalStore.h"
#include "store/SQLiteDatabase.h"

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace korvane::testing {

// The value of a call that must succeed; a failure stops the test process
// with the error's text (a test cannot go on without the value).
template <class T> T must(std::expected<T, DatabaseError> result)
{
    if (!result) {
        ADD_FAILURE() << result.error().description();
        std::abort();
    }
    return std::move(*result);
}

inline void must(std::expected<void, DatabaseError> result)
{
    if (!result) {
        ADD_FAILURE() << result.error().description();
        std::abort();
    }
}

inline std::shared_ptr<LocalStore> memoryStore()
{
    return must(LocalStore::inMemory());
}

// A second connection to a store's file, for looking at or tampering with
// the rows behind the store's back.
inline SQLiteDatabase rawConnection(const std::string& path)
{
    return must(SQLiteDatabase::open(path));
}

// The first column of the first row of `sql`, as text.
inline std::string queryText(SQLiteDatabase& database, std::string_view sql)
{
    auto statement = must(database.prepare(sql));
    return must(statement.step()) ? statement.text(0) : std::string("<no row>");
}

inline Uuid uuidNumber(std::uint8_t last)
{
    Uuid uuid;
    uuid.bytes[0] = 0x5A;
    uuid.bytes[15] = last;
    return uuid;
}

inline Date day(double days)
{
    return Date::fromSecondsSince1970(days * 86'400);
}

// Folder sizes of which compaction keeps only "Documents".
inline FolderSizes fullFolders(std::int64_t documents = 1'000)
{
    FolderSizes folders;
    folders.bytes = {{"Documents", documents}, {"Library/Caches", 500}};
    folders.eventID = 77;
    return folders;
}

// A snapshot with `measurements` recipe measurements "rule.0", "rule.1", ...
inline StorageSnapshot makeSnapshot(Date date, int measurements = 2)
{
    StorageSnapshot snapshot;
    snapshot.date = date;
    snapshot.kind = ScanKind::full;
    snapshot.volume =
        VolumeStats{"Macintosh HD", 1'000'000'000, 400'000'000, 450'000'000, 420'000'000, "APFS"};
    snapshot.osVersion = "14.5";
    snapshot.osBuild = "23F79";
    snapshot.coverage.measuredRuleCount = measurements;
    snapshot.coverage.usedBytes = 600'000'000;
    for (int i = 0; i < measurements; ++i) {
        RuleMeasurement measurement;
        measurement.ruleID = "rule." + std::to_string(i);
        measurement.category = StorageCategory::applicationCaches;
        measurement.ownerID = "owner";
        measurement.ownerName = "Owner";
        measurement.logicalBytes = 1'000 * (i + 1);
        measurement.allocatedBytes = 1'024 * (i + 1);
        measurement.itemCount = i;
        measurement.subjects = {"/home/user/Caf\xE9/" + std::to_string(i)};
        snapshot.measurements.emplace(measurement.ruleID, measurement);
    }
    return snapshot;
}

inline CleanupReceipt makeReceipt(std::uint8_t number, Date date)
{
    CleanupReceipt receipt;
    receipt.id = uuidNumber(number);
    receipt.actionTitle = "Move Caches to Trash";
    receipt.date = date;
    receipt.ruleID = "library.caches";
    receipt.ruleVersion = 1;
    receipt.rulesetVersion = "1";
    receipt.status = CleanupReceipt::Status::awaitingTrashEmpty;
    return receipt;
}

inline OperationRecord
makeOperation(std::uint8_t number, Date requestedAt,
              OperationRecord::Status status = OperationRecord::Status::succeeded)
{
    OperationRecord record;
    record.id = uuidNumber(number);
    record.kind = OperationRecord::Kind::fileRemoval;
    record.subjectName = "Files";
    record.requestedAt = requestedAt;
    record.updatedAt = requestedAt;
    record.status = status;
    return record;
}

inline BudgetRule makeBudget(std::uint8_t number, Date createdAt)
{
    BudgetRule budget;
    budget.id = uuidNumber(number);
    budget.name = "Alert " + std::to_string(number);
    budget.target = BudgetRule::Target::rule("library.caches");
    budget.kind = BudgetRule::Kind::sizeAbove(5'000'000'000);
    budget.notify = true;
    budget.isEnabled = true;
    budget.createdAt = createdAt;
    return budget;
}

inline BudgetViolation makeViolation(std::uint8_t number, std::uint8_t budget, Date date)
{
    BudgetViolation violation;
    violation.id = uuidNumber(number);
    violation.budgetID = uuidNumber(budget);
    violation.budgetName = "Alert";
    violation.date = date;
    violation.measuredBytes = 6'000'000'000;
    violation.message = "Over the limit";
    return violation;
}

inline RegrowthWatch makeWatch(std::uint8_t number, Date createdAt)
{
    RegrowthWatch watch;
    watch.id = uuidNumber(number);
    watch.ruleID = "library.caches";
    watch.title = "Caches";
    watch.removedBytes = 1'000;
    watch.cleanupDate = createdAt;
    watch.createdAt = createdAt;
    return watch;
}

inline RecoverySession makeSession(std::uint8_t number)
{
    RecoverySession session;
    session.id = uuidNumber(number);
    session.createdAt = day(19'000);
    session.guideTitle = "Guide";
    session.ruleID = "system.data";
    session.availableBytesBefore = 1'000;
    session.osBuild = "23F79";
    return session;
}

inline KnownDrive makeDrive(std::string id, std::string name)
{
    KnownDrive known;
    known.drive.id = std::move(id);
    known.drive.name = std::move(name);
    known.drive.mountPath = "/media/user/" + known.drive.name;
    known.drive.totalBytes = 2'000'000'000'000;
    known.drive.availableBytes = 1'000'000'000'000;
    known.lastSeen = day(19'000);
    return known;
}

inline DriveScan makeDriveScan(std::string driveID, Date date, bool withFolders = true)
{
    DriveScan scan;
    scan.driveID = std::move(driveID);
    scan.date = date;
    scan.totalBytes = 2'000'000'000'000;
    scan.availableBytes = 1'000'000'000'000;
    if (withFolders) {
        scan.folders = fullFolders();
    }
    return scan;
}

} // namespace korvane::testing
