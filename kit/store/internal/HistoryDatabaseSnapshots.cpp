// The snapshot operations of HistoryDatabase: a snapshot spread over the
// snapshots, measurements, folder_sizes and system_facts tables.

#include "store/internal/HistoryDatabase.h"
#include "store/internal/MeasurementDecoder.h"
#include "store/internal/Thinning.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane::internal {

std::expected<StorageSnapshot, DatabaseError>
HistoryDatabase::saveSnapshot(const StorageSnapshot& snapshot)
{
    if (auto writable = checkWritable(); !writable) {
        return std::unexpected(writable.error());
    }
    return transaction([&]() -> std::expected<StorageSnapshot, DatabaseError> {
        StorageSnapshot saved = snapshot;
        auto id = m_database.run(
            "INSERT INTO snapshots (date, kind, volume_json, os_version, os_build, "
            "coverage_json) VALUES (?, ?, ?, ?, ?, ?)",
            {SQLValue::real(snapshot.date.secondsSince1970),
             SQLValue::text(std::string(rawValue(snapshot.kind))),
             SQLValue::text(encodeJsonText(snapshot.volume)), SQLValue::text(snapshot.osVersion),
             SQLValue::text(snapshot.osBuild), SQLValue::text(encodeJsonText(snapshot.coverage))});
        if (!id) {
            return std::unexpected(id.error());
        }
        saved.id = *id;

        for (const auto& [key, measurement] : snapshot.measurements) {
            // The row is keyed by the measurement's own recipe id; two entries
            // naming the same recipe fail the save as a whole.
            auto inserted = m_database.run(
                "INSERT INTO measurements (snapshot_id, rule_id, json) VALUES (?, ?, ?)",
                {SQLValue::integer(saved.id), SQLValue::text(measurement.ruleID),
                 SQLValue::text(encodeJsonText(measurement))});
            if (!inserted) {
                return std::unexpected(inserted.error());
            }
        }
        if (snapshot.folders) {
            auto inserted = m_database.run(
                "INSERT INTO folder_sizes (snapshot_id, json) VALUES (?, ?)",
                {SQLValue::integer(saved.id), SQLValue::text(encodeJsonText(*snapshot.folders))});
            if (!inserted) {
                return std::unexpected(inserted.error());
            }
            if (auto reduced = reduceFolderSizes(saved.id); !reduced) {
                return std::unexpected(reduced.error());
            }
        }
        if (snapshot.system) {
            auto inserted = m_database.run(
                "INSERT INTO system_facts (snapshot_id, json) VALUES (?, ?)",
                {SQLValue::integer(saved.id), SQLValue::text(encodeJsonText(*snapshot.system))});
            if (!inserted) {
                return std::unexpected(inserted.error());
            }
        }
        return saved;
    });
}

std::expected<void, DatabaseError> HistoryDatabase::saveFolders(const FolderSizes& folders,
                                                                std::int64_t snapshotID)
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }
    return transaction([&]() -> std::expected<void, DatabaseError> {
        auto replaced = m_database.run(
            "INSERT OR REPLACE INTO folder_sizes (snapshot_id, json) VALUES (?, ?)",
            {SQLValue::integer(snapshotID), SQLValue::text(encodeJsonText(folders))});
        if (!replaced) {
            return std::unexpected(replaced.error());
        }
        return reduceFolderSizes(snapshotID);
    });
}

std::optional<SystemFacts>
HistoryDatabase::decodeSystemFactsRecord(std::string_view json, const std::string& key,
                                         std::vector<UnreadableRecord>& unreadable)
{
    const auto document = parseJsonText(json);
    if (!document) {
        unreadable.push_back(UnreadableRecord{HistoryTable::systemFacts, key, document.error()});
        return std::nullopt;
    }
    std::vector<DecodingError> fieldErrors;
    try {
        SystemFacts facts = decodeSystemFacts(JsonDecoder(*document), fieldErrors);
        for (DecodingError& error : fieldErrors) {
            unreadable.push_back(
                UnreadableRecord{HistoryTable::systemFacts, key, std::move(error)});
        }
        return facts;
    } catch (const JsonDecodingException& failure) {
        unreadable.push_back(UnreadableRecord{HistoryTable::systemFacts, key, failure.error()});
        return std::nullopt;
    }
}

std::expected<void, DatabaseError> HistoryDatabase::saveSystemFacts(const SystemFacts& facts,
                                                                    std::int64_t snapshotID)
{
    return write("INSERT OR REPLACE INTO system_facts (snapshot_id, json) VALUES (?, ?)",
                 {SQLValue::integer(snapshotID), SQLValue::text(encodeJsonText(facts))});
}

std::expected<void, DatabaseError> HistoryDatabase::reduceFolderSizes(std::int64_t beforeSnapshotID)
{
    // Ids only grow, so the greatest smaller id is the snapshot saved last
    // before this one that has folder sizes.
    std::optional<std::pair<std::int64_t, std::string>> previous;
    auto found = forEachRow("SELECT snapshot_id, json FROM folder_sizes WHERE snapshot_id < ? "
                            "ORDER BY snapshot_id DESC LIMIT 1",
                            {SQLValue::integer(beforeSnapshotID)}, [&](const SQLiteStatement& row) {
                                previous.emplace(row.integer(0), row.text(1));
                            });
    if (!found) {
        return found;
    }
    if (!previous) {
        return {};
    }
    auto folders = decodeJsonText<FolderSizes>(previous->second);
    if (!folders) {
        // An unreadable row is left exactly as it is (reads report it); it
        // must not stop the new folder sizes from being saved.
        return {};
    }
    auto updated = m_database.run(
        "UPDATE folder_sizes SET json = ? WHERE snapshot_id = ?",
        {SQLValue::text(encodeJsonText(folders->compacted())), SQLValue::integer(previous->first)});
    if (!updated) {
        return std::unexpected(updated.error());
    }
    return {};
}

std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
HistoryDatabase::snapshots(std::optional<Date> since)
{
    return snapshotsFrom(since ? since->secondsSince1970 : 0.0);
}

std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
HistoryDatabase::snapshotsFrom(double lowerBound)
{
    StoreRead<std::vector<StorageSnapshot>> read;
    // The snapshots in ascending date, built in place: the read hands this
    // very vector back, without a second copy of any snapshot.
    std::vector<StorageSnapshot>& snapshots = read.value;
    std::unordered_map<std::int64_t, std::size_t> indexOf; // by id
    std::set<std::int64_t> leftOut; // snapshots with a measurement that does not decode
    // The snapshot of an id this read keeps, or none.
    const auto snapshotOf = [&](std::int64_t id) -> StorageSnapshot* {
        const auto found = indexOf.find(id);
        return found == indexOf.end() || leftOut.contains(id) ? nullptr
                                                              : &snapshots[found->second];
    };

    if (auto counted = forEachRow("SELECT COUNT(*) FROM snapshots WHERE date >= ?",
                                  {SQLValue::real(lowerBound)},
                                  [&](const SQLiteStatement& row) {
                                      snapshots.reserve(static_cast<std::size_t>(row.integer(0)));
                                  });
        !counted) {
        return std::unexpected(counted.error());
    }
    auto rows = forEachRow(
        "SELECT id, date, kind, volume_json, os_version, os_build, coverage_json FROM snapshots "
        "WHERE date >= ? ORDER BY date ASC",
        {SQLValue::real(lowerBound)}, [&](const SQLiteStatement& row) {
            StorageSnapshot snapshot;
            snapshot.id = row.integer(0);
            const std::string key = std::to_string(snapshot.id);
            auto volume = decodeRecord<VolumeStats>(row.textView(3), HistoryTable::snapshots, key,
                                                    read.unreadable);
            if (!volume) {
                return;
            }
            auto coverage = decodeRecord<ScanCoverage>(row.textView(6), HistoryTable::snapshots, key,
                                                       read.unreadable);
            if (!coverage) {
                return;
            }
            snapshot.date = Date::fromSecondsSince1970(row.real(1));
            // A kind this release does not know reads as a quick scan.
            snapshot.kind = enumFromRawValue<ScanKind>(row.textView(2)).value_or(ScanKind::quick);
            snapshot.volume = std::move(*volume);
            snapshot.osVersion = row.text(4);
            snapshot.osBuild = row.text(5);
            snapshot.coverage = std::move(*coverage);
            indexOf.emplace(snapshot.id, snapshots.size());
            snapshots.push_back(std::move(snapshot));
        });
    if (!rows) {
        return std::unexpected(rows.error());
    }
    if (snapshots.empty()) {
        return read;
    }

    // The bulk of every history, decoded on a few threads (the rows are
    // stepped here). Without one of its measurements a snapshot's totals would
    // be wrong and read as a drop, so the whole snapshot is left out.
    MeasurementDecoder decoder([&](DecodedMeasurements&& batch) {
        for (auto& failure : batch.failures) {
            if (indexOf.contains(failure.snapshotID) &&
                leftOut.insert(failure.snapshotID).second) {
                read.unreadable.push_back(UnreadableRecord{HistoryTable::measurements,
                                                           std::to_string(failure.snapshotID),
                                                           std::move(failure.error)});
            }
        }
        for (auto& run : batch.runs) {
            StorageSnapshot* snapshot = snapshotOf(run.snapshotID);
            if (snapshot == nullptr) {
                continue;
            }
            // The rows come in order, so on a repeated recipe id the later one wins.
            auto& target = snapshot->measurements;
            run.measurements.merge(target);
            target = std::move(run.measurements);
        }
    });
    auto measurements = forEachRow(
        "SELECT m.snapshot_id, m.json FROM measurements m JOIN snapshots s ON s.id = m.snapshot_id "
        "WHERE s.date >= ?",
        {SQLValue::real(lowerBound)},
        [&](const SQLiteStatement& row) { decoder.add(row.integer(0), row.textView(1)); });
    if (!measurements) {
        return std::unexpected(measurements.error());
    }
    decoder.finish();

    // Folder sizes and system facts are optional detail: a snapshot reads
    // without them.
    auto readDetail = [&]<class Record>(std::string_view sql, HistoryTable table,
                                        std::optional<Record> StorageSnapshot::*detail) {
        return forEachRow(sql, {SQLValue::real(lowerBound)}, [&](const SQLiteStatement& row) {
            const std::int64_t id = row.integer(0);
            StorageSnapshot* snapshot = snapshotOf(id);
            if (snapshot == nullptr) {
                return;
            }
            snapshot->*detail =
                decodeRecord<Record>(row.textView(1), table, std::to_string(id), read.unreadable);
        });
    };
    if (auto folders =
            readDetail("SELECT f.snapshot_id, f.json FROM folder_sizes f JOIN snapshots s "
                       "ON s.id = f.snapshot_id WHERE s.date >= ?",
                       HistoryTable::folderSizes, &StorageSnapshot::folders);
        !folders) {
        return std::unexpected(folders.error());
    }
    // System facts read field by field: a damaged field is handed back as
    // unreadable and the snapshot keeps the other facts.
    if (auto facts = forEachRow("SELECT f.snapshot_id, f.json FROM system_facts f JOIN snapshots s "
                                "ON s.id = f.snapshot_id WHERE s.date >= ?",
                                {SQLValue::real(lowerBound)},
                                [&](const SQLiteStatement& row) {
                                    const std::int64_t id = row.integer(0);
                                    StorageSnapshot* snapshot = snapshotOf(id);
                                    if (snapshot == nullptr) {
                                        return;
                                    }
                                    snapshot->system = decodeSystemFactsRecord(
                                        row.textView(1), std::to_string(id), read.unreadable);
                                });
        !facts) {
        return std::unexpected(facts.error());
    }

    std::erase_if(snapshots, [&](const StorageSnapshot& snapshot) {
        return leftOut.contains(snapshot.id);
    });
    // Rows saved before the volume's reserved blocks were kept read with the
    // figure of their file system's later rows.
    carryReservedFiguresBack(snapshots);
    return read;
}

std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError>
HistoryDatabase::latestSnapshot()
{
    StoreRead<std::optional<StorageSnapshot>> latest;
    // Newest date first; when every snapshot of that date is unreadable, the
    // next older date is tried, so one bad row never hides the history.
    std::optional<double> below;
    for (;;) {
        std::optional<double> newest;
        auto found =
            below
                ? forEachRow("SELECT date FROM snapshots WHERE date < ? ORDER BY date DESC LIMIT 1",
                             {SQLValue::real(*below)},
                             [&](const SQLiteStatement& row) { newest = row.real(0); })
                : forEachRow("SELECT date FROM snapshots ORDER BY date DESC LIMIT 1", {},
                             [&](const SQLiteStatement& row) { newest = row.real(0); });
        if (!found) {
            return std::unexpected(found.error());
        }
        if (!newest) {
            return latest;
        }
        auto read = snapshotsFrom(*newest);
        if (!read) {
            return std::unexpected(read.error());
        }
        // Each round reads from its date up, so rows of newer dates come again.
        for (auto& record : read->unreadable) {
            if (std::find(latest.unreadable.begin(), latest.unreadable.end(), record) ==
                latest.unreadable.end()) {
                latest.unreadable.push_back(std::move(record));
            }
        }
        if (!read->value.empty()) {
            latest.value = std::move(read->value.back());
            return latest;
        }
        below = newest;
    }
}

std::expected<void, DatabaseError> HistoryDatabase::compact(Date now)
{
    if (auto writable = checkWritable(); !writable) {
        return writable;
    }
    if (auto drives = thinDriveScans(now); !drives) {
        return drives;
    }

    // Which rows can be read decides which one of a period survives; rows
    // that no longer decode never block thinning.
    auto unreadable = unreadableSnapshotIDs();
    if (!unreadable) {
        return std::unexpected(unreadable.error());
    }
    std::vector<DatedRow> rows;
    auto read = forEachRow(
        "SELECT id, date FROM snapshots ORDER BY date ASC", {}, [&](const SQLiteStatement& row) {
            const std::int64_t id = row.integer(0);
            rows.push_back(DatedRow{id, std::string(), row.real(1), !unreadable->contains(id)});
        });
    if (!read) {
        return read;
    }
    const std::vector<std::int64_t> doomed = rowsToThin(rows, now);
    if (doomed.empty()) {
        return {};
    }
    return transaction([&] { return deleteSnapshots(doomed); });
}

std::expected<std::set<std::int64_t>, DatabaseError> HistoryDatabase::unreadableSnapshotIDs()
{
    // The same test a read applies, without keeping what decodes.
    std::set<std::int64_t> unreadable;
    auto rows = forEachRow("SELECT id, volume_json, coverage_json FROM snapshots", {},
                           [&](const SQLiteStatement& row) {
                               if (!decodeJsonText<VolumeStats>(row.textView(1)) ||
                                   !decodeJsonText<ScanCoverage>(row.textView(2))) {
                                   unreadable.insert(row.integer(0));
                               }
                           });
    if (!rows) {
        return std::unexpected(rows.error());
    }
    MeasurementDecoder decoder([&](DecodedMeasurements&& batch) {
        for (const auto& failure : batch.failures) {
            unreadable.insert(failure.snapshotID);
        }
    });
    auto measurements = forEachRow(
        "SELECT snapshot_id, json FROM measurements", {},
        [&](const SQLiteStatement& row) { decoder.add(row.integer(0), row.textView(1)); });
    if (!measurements) {
        return std::unexpected(measurements.error());
    }
    decoder.finish();
    return unreadable;
}

std::expected<void, DatabaseError>
HistoryDatabase::deleteSnapshots(const std::vector<std::int64_t>& ids)
{
    for (std::int64_t id : ids) {
        for (std::string_view sql : {"DELETE FROM measurements WHERE snapshot_id = ?",
                                     "DELETE FROM folder_sizes WHERE snapshot_id = ?",
                                     "DELETE FROM system_facts WHERE snapshot_id = ?",
                                     "DELETE FROM snapshots WHERE id = ?"}) {
            if (auto deleted = m_database.run(sql, {SQLValue::integer(id)}); !deleted) {
                return std::unexpected(deleted.error());
            }
        }
    }
    return {};
}

} // namespace korvane::internal
