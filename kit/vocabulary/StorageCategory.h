#pragma once

#include "support/EnumText.h"

#include <array>
#include <string_view>

namespace korvane {

// What kind of storage a recipe measures.
enum class StorageCategory { appleIntelligence, systemManaged, softwareUpdates, developer, containersAndVMs, packageCaches, applicationCaches, applicationData, logs, browserCaches, creativeCaches, deviceBackups, mailAndMessages, mediaDownloads, cloudStorage, orphanedData, temporaryFiles, userFiles, unclassified };

template <> struct EnumRawValues<StorageCategory> {
    static constexpr std::array<std::string_view, 19> values{"appleIntelligence", "systemManaged", "softwareUpdates", "developer", "containersAndVMs", "packageCaches", "applicationCaches", "applicationData", "logs", "browserCaches", "creativeCaches", "deviceBackups", "mailAndMessages", "mediaDownloads", "cloudStorage", "orphanedData", "temporaryFiles", "userFiles", "unclassified"};
};

} // namespace korvane
