#pragma once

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

    bool operator==(const DeviceBackupInfo&) const = default;
};

// Keys "deviceName", "productName", "productType", "deviceID",
// "lastBackupDate": each written only when present; none is required.
template <> struct JsonCodec<DeviceBackupInfo> {
    static Json encode(const DeviceBackupInfo& value);
    static DeviceBackupInfo decode(const JsonDecoder& decoder);
};

} // namespace korvane
