#pragma once

#include "records/DeviceBackupInfo.h"
#include "records/MeasurementStatus.h"
#include "support/Date.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// One measured item of a recipe: a file, folder or tool-managed object that a
// clean-up may target.
struct FindingItem {
    std::string url;   // the item's absolute path (bytes)
    std::string label; // the name shown for the item
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0;
    std::optional<Date> modified; // content modification date
    std::optional<Date> lastUsed;
    // The identifier under which a command-line tool acts on the item
    // (simulator runtimes and devices); absent for plain files and folders.
    std::optional<std::string> toolIdentifier;
    MeasurementStatus status = MeasurementStatus::measured;
    bool isEligible = false; // may be offered for clean-up
    std::optional<DeviceBackupInfo> deviceBackup;

    // An item whose label, when none is given, is the last component of `url`.
    static FindingItem make(std::string url, std::optional<std::string> label,
                            std::int64_t logicalBytes, std::int64_t allocatedBytes,
                            std::optional<Date> modified, std::optional<Date> lastUsed,
                            std::optional<std::string> toolIdentifier, MeasurementStatus status,
                            bool isEligible, std::optional<DeviceBackupInfo> deviceBackup);

    // The item's identity: the path, followed by "#" and the tool identifier
    // when there is one (/a/b#X). Items at one path with different tool
    // identifiers are different items.
    std::string id() const;

    // lastUsed when present, else modified; absent when both are.
    std::optional<Date> lastActivity() const;

    // Whole days from lastActivity to `now`, cut toward zero; 0 when below 1
    // (a date in the future, or less than a day ago); absent without a date.
    std::optional<std::int64_t> ageDays(Date now) const;

    bool operator==(const FindingItem&) const = default;
};

// Whole days between two dates as the records count them: seconds / 86400 cut
// toward zero, never below 0. Values beyond the integer range are clamped.
std::int64_t wholeDaysBetween(Date earlier, Date now);

// Keys are the field names; "modified", "lastUsed", "toolIdentifier" and
// "deviceBackup" are omitted when absent; every other key is required.
template <> struct JsonCodec<FindingItem> {
    static Json encode(const FindingItem& value);
    static FindingItem decode(const JsonDecoder& decoder);
};

} // namespace korvane
