// The drive operations of HistoryDatabase: known drives, their scans, and the
// thinning of scans per drive.

#include "store/internal/HistoryDatabase.h"
#include "store/internal/Thinning.h"
#include "support/NaturalOrder.h"
#include "support/TextLocale.h"

#include <algorithm>
#include <string>

namespace korvane::internal {

std::expected<StoreRead<std::vector<KnownDrive>>, DatabaseError> HistoryDatabase::knownDrives()
{
    auto read = readRecords<KnownDrive>("SELECT id, json FROM drives", HistoryTable::drives);
    if (read) {
        const NaturalOrder order(TextLocale::current());
        std::stable_sort(read->value.begin(), read->value.end(),
                         [&](const KnownDrive& a, const KnownDrive& b) {
                             return order.compare(a.drive.name, b.drive.name) < 0;
                         });
    }
    return read;
}

std::expected<void, DatabaseError> HistoryDatabase::saveKnownDrive(const KnownDrive& drive)
{
    return write("INSERT OR REPLACE INTO drives (id, json) VALUES (?, ?)",
                 {SQLValue::text(drive.drive.id), SQLValue::text(encodeJsonText(drive))});
}

std::expected<DriveScan, DatabaseError> HistoryDatabase::saveDriveScan(const DriveScan& scan)
{
    if (auto writable = checkWritable(); !writable) {
        return std::unexpected(writable.error());
    }
    return transaction([&]() -> std::expected<DriveScan, DatabaseError> {
        // Only the newest scan of a drive keeps its folder sizes in full.
        std::optional<std::pair<std::int64_t, std::string>> previous;
        auto found = forEachRow(
            "SELECT id, json FROM drive_scans WHERE drive_id = ? ORDER BY date DESC LIMIT 1",
            {SQLValue::text(scan.driveID)},
            [&](const SQLiteStatement& row) { previous.emplace(row.integer(0), row.text(1)); });
        if (!found) {
            return std::unexpected(found.error());
        }
        if (previous) {
            // A previous scan that no longer decodes stays as it is (reads
            // report it) and does not keep the new scan out.
            if (auto earlier = decodeJsonText<DriveScan>(previous->second)) {
                if (earlier->folders) {
                    earlier->folders = earlier->folders->compacted();
                }
                auto updated = m_database.run(
                    "UPDATE drive_scans SET json = ? WHERE id = ?",
                    {SQLValue::text(encodeJsonText(*earlier)), SQLValue::integer(previous->first)});
                if (!updated) {
                    return std::unexpected(updated.error());
                }
            }
        }

        // The stored record carries its row id, known only once the row is
        // in: the record is written by the update below, in this transaction,
        // so it is encoded once.
        DriveScan saved = scan;
        auto id = m_database.run(
            "INSERT INTO drive_scans (drive_id, date, json) VALUES (?, ?, '')",
            {SQLValue::text(scan.driveID), SQLValue::real(scan.date.secondsSince1970)});
        if (!id) {
            return std::unexpected(id.error());
        }
        saved.id = *id;
        auto updated =
            m_database.run("UPDATE drive_scans SET json = ? WHERE id = ?",
                           {SQLValue::text(encodeJsonText(saved)), SQLValue::integer(saved.id)});
        if (!updated) {
            return std::unexpected(updated.error());
        }
        return saved;
    });
}

std::expected<StoreRead<std::vector<DriveScan>>, DatabaseError>
HistoryDatabase::driveScans(const std::string& driveID, std::optional<Date> since)
{
    return readRecords<DriveScan>(
        "SELECT id, json FROM drive_scans WHERE drive_id = ? AND date >= ? ORDER BY date ASC",
        HistoryTable::driveScans,
        {SQLValue::text(driveID), SQLValue::real(since ? since->secondsSince1970 : 0.0)});
}

std::expected<void, DatabaseError> HistoryDatabase::thinDriveScans(Date now)
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }
    // A scan that no longer decodes never stops thinning, but is kept only
    // where no readable scan of its period is.
    std::vector<DatedRow> rows;
    auto read =
        forEachRow("SELECT id, drive_id, date, json FROM drive_scans ORDER BY date ASC", {},
                   [&](const SQLiteStatement& row) {
                       const bool readable = decodeJsonText<DriveScan>(row.textView(3)).has_value();
                       rows.push_back(DatedRow{row.integer(0), row.text(1), row.real(2), readable});
                   });
    if (!read) {
        return read;
    }
    const std::vector<std::int64_t> doomed = rowsToThin(rows, now);
    if (doomed.empty()) {
        return {};
    }
    return transaction([&]() -> std::expected<void, DatabaseError> {
        for (std::int64_t id : doomed) {
            if (auto deleted =
                    m_database.run("DELETE FROM drive_scans WHERE id = ?", {SQLValue::integer(id)});
                !deleted) {
                return std::unexpected(deleted.error());
            }
        }
        return {};
    });
}

std::expected<void, DatabaseError> HistoryDatabase::forgetDrive(const std::string& driveID)
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }
    return transaction([&]() -> std::expected<void, DatabaseError> {
        for (std::string_view sql :
             {"DELETE FROM drive_scans WHERE drive_id = ?", "DELETE FROM drives WHERE id = ?"}) {
            if (auto deleted = m_database.run(sql, {SQLValue::text(driveID)}); !deleted) {
                return std::unexpected(deleted.error());
            }
        }
        return {};
    });
}

} // namespace korvane::internal
