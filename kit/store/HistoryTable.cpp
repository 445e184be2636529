#include "store/HistoryTable.h"

namespace korvane {

std::string_view tableName(HistoryTable table)
{
    switch (table) {
    case HistoryTable::meta:
        return "meta";
    case HistoryTable::snapshots:
        return "snapshots";
    case HistoryTable::measurements:
        return "measurements";
    case HistoryTable::receipts:
        return "receipts";
    case HistoryTable::budgets:
        return "budgets";
    case HistoryTable::violations:
        return "violations";
    case HistoryTable::watches:
        return "watches";
    case HistoryTable::recoverySessions:
        return "recovery_sessions";
    case HistoryTable::operations:
        return "operations";
    case HistoryTable::folderSizes:
        return "folder_sizes";
    case HistoryTable::systemFacts:
        return "system_facts";
    case HistoryTable::drives:
        return "drives";
    case HistoryTable::driveScans:
        return "drive_scans";
    }
    return "meta";
}

} // namespace korvane
