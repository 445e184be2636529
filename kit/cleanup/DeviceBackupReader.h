#pragma once

// What an iPhone or iPad backup's Info.plist says about its device.

#include "platform/PropertyList.h"
#include "records/DeviceBackupInfo.h"

#include <optional>
#include <string>

namespace korvane::DeviceBackupReader {

// The record of a property-list dictionary: text values trimmed of white
// space and line ends (empty counts as missing; a value of another type
// too), "Device Name" else "Display Name", "Product Name", "Product Type",
// "Unique Identifier" else "Target Identifier" in upper case, and "Last
// Backup Date" only when it is a date. None when all five are missing.
std::optional<DeviceBackupInfo> read(const platform::PropertyListValue::Dictionary& dictionary);

// The record of the Info.plist inside the backup folder; none when the file
// is missing, unreadable, not a property list or not a dictionary.
std::optional<DeviceBackupInfo> readFolder(const std::string& backupFolder);

} // namespace korvane::DeviceBackupReader
