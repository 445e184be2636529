#pragma once

// The tables of the history database. Statements that name a table taken as a
// value (row counts, erasing) take it from here, so no text from outside can
// ever become part of a statement.

#include <array>
#include <string_view>

namespace korvane {

enum class HistoryTable {
    meta,
    snapshots,
    measurements,
    receipts,
    budgets,
    violations,
    watches,
    recoverySessions,
    operations,
    folderSizes,
    systemFacts,
    drives,
    driveScans,
};

// The table's name in the database ("recovery_sessions" for recoverySessions).
std::string_view tableName(HistoryTable table);

// Every table, in the order the schema creates them.
inline constexpr std::array<HistoryTable, 13> allHistoryTables{
    HistoryTable::meta,        HistoryTable::snapshots,        HistoryTable::measurements,
    HistoryTable::receipts,    HistoryTable::budgets,          HistoryTable::violations,
    HistoryTable::watches,     HistoryTable::recoverySessions, HistoryTable::operations,
    HistoryTable::folderSizes, HistoryTable::systemFacts,      HistoryTable::drives,
    HistoryTable::driveScans,
};

} // namespace korvane
