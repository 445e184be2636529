#pragma once

// One measurement of one drive, kept in the history. Identified in lists by
// `id`, the row number the history gave it (0 until stored).

#include "records/FolderSizes.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct DriveScan {
    std::int64_t id = 0;
    std::string driveID;
    Date date;
    std::int64_t totalBytes = 0;
    std::int64_t availableBytes = 0;
    // The drive's top-level folders by name (unreadable and partly measured
    // names in `unreadable` and `partial`); none when no folders were measured.
    std::optional<FolderSizes> folders;

    // Total minus available, never below zero.
    std::int64_t usedBytes() const;

    // The scan as a snapshot, so that the storage map can show a drive like
    // the startup disk: a quick snapshot with the scan's id, date, capacities
    // (every available figure the scan's available bytes) and folders, the
    // volume named `volumeName`, no recipe measurements, no system version or
    // facts, and a coverage of nothing but the used bytes.
    StorageSnapshot snapshot(std::string_view volumeName) const;

    bool operator==(const DriveScan&) const = default;
};

// Every field under its own name; "folders" omitted when absent and may be
// missing. Sizes must not be negative.
template <> struct JsonCodec<DriveScan> {
    static Json encode(const DriveScan& value);
    static DriveScan decode(const JsonDecoder& decoder);
};

} // namespace korvane
