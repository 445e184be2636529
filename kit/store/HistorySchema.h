#pragma once

// The layout of the history database: six scripts run in order on every open.
// Each statement is idempotent (CREATE ... IF NOT EXISTS, a version raised only
// where it is lower), so a new, an older and an up-to-date database all end
// with the same tables. Columns are never added to, changed in or dropped from
// an existing table; a later layout only adds tables. These texts are the
// on-disk format: never edit them, add a script instead.

#include "store/DatabaseError.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

namespace korvane {

class SQLiteDatabase;

namespace HistorySchema {

// The version the last script writes, and the newest layout this program can
// write to.
inline constexpr std::int64_t currentVersion = 6;

// Script N brings the layout to version N.
extern const std::array<std::string_view, 6> scripts;

// Runs the six scripts in order, outside any transaction. On a failure the
// rest do not run and the error (`step`) is returned; what ran stays applied,
// which is safe because every statement can run again.
std::expected<void, DatabaseError> migrate(SQLiteDatabase& database);

// The stored schema version: the "schema_version" value of `meta` read as a
// decimal integer with an optional sign. 0 when there is no such row, when
// `meta` does not exist yet, or when the text is not a number that fits.
std::expected<std::int64_t, DatabaseError> storedVersion(SQLiteDatabase& database);

// The decimal reading of a stored version text: optional "+" or "-", then
// digits and nothing else; 0 for anything else or a number out of range.
std::int64_t parseVersion(std::string_view text);

} // namespace HistorySchema
} // namespace korvane
