#pragma once

#include "platform/PropertyList.h"
#include "support/Date.h"
#include "support/Json.h"

#include <optional>
#include <string>

namespace korvane {

// What the Info.plist of one iPhone or iPad backup says about the device.
// Every field is optional; a backup whose file names none of them has no record.
struct DeviceBackupInfo {
    std::optional<std::string> deviceName;
    std::optional<std::string> productName;
    std::optional<std::string> productType;
    std::optional<std::string> deviceID; // upper case
    std::optional<Date> lastBackupDate;

    // The name to show: deviceName when present; otherwise, from productName,
    // its leading run of letters when that run is exactly "iPhone",
    // "iPad" or "iPod", else the whole productName; absent with neither.
    std::optional<std::string> displayName() const;

    // The facts of a backup's Info.plist dictionary: texts trimmed of white
    // space at both ends, with an empty or non-text value counting as absent;
    // deviceName from "Device Name", else "Display Name"; deviceID from
    // "Unique Identifier", else "Target Identifier", in upper case;
    // lastBackupDate only when "Last Backup Date" is a date. None when all five
    // are absent.
    static std::optional<DeviceBackupInfo>
    read(const platform::PropertyListValue::Dictionary& info);

    // The same from the "Info.plist" file inside the backup folder at
    // `folder`. A missing, unreadable or malformed file, or one whose top level
    // is not a dictionary, gives none.
    static std::optional<DeviceBackupInfo> readContentsOf(const std::string& folder);

    bool operator==(const DeviceBackupInfo&) const = default;
};

// Keys "deviceName", "productName", "productType", "deviceID",
// "lastBackupDate": each written only when present; none is required.
template <> struct JsonCodec<DeviceBackupInfo> {
    static Json encode(const DeviceBackupInfo& value);
    static DeviceBackupInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
