#pragma once

// A folder (or file) that an application may have left behind, as the
// classification collects it from a scan, and the texts of abandoned-data
// findings chosen by the recipe's item noun.

#include "recipes/StorageOwner.h"
#include "support/Date.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct OrphanCandidate {
    std::string url;                           // the item's absolute path
    std::string ruleID;                        // the recipe that measured it
    std::int64_t allocatedBytes = 0;           // bytes it occupies on disk
    std::optional<Date> lastModified;          // from the scan; absent when it had none
    std::optional<StorageOwner> declaredOwner; // the recipe's owner, only when it lists
                                               // at least one bundle identifier
    std::string itemNoun = "folder";           // the recipe's item noun

    const std::string& id() const { return url; }

    // The texts below pick their wording by the noun: one of "cache folder",
    // "device backup", "emulator directory", "model or dataset", "SDK image
    // directory", "disk image", "virtual machine", "download", "application
    // support folder", "app container" and "folder", matched exactly; any
    // other noun, and none, takes the general wording ("%@ data", "this
    // data", "items", "item").

    // "Xcode cache folder", "Xcode data".
    static std::string leftoverTitle(const std::optional<std::string>& noun,
                                     std::string_view appName);
    // "Remove abandoned Xcode cache folder".
    static std::string cleanupTitle(const std::optional<std::string>& noun,
                                    std::string_view appName);
    // "Removing this cache folder should recover approximately 1.2 GB."
    static std::string recoverySentence(const std::optional<std::string>& noun,
                                        std::string_view sizeText);
    // "Removing 3 cache folders should recover approximately 1.2 GB."
    static std::string countedRecoverySentence(const std::optional<std::string>& noun,
                                               std::int64_t count, std::string_view sizeText);
    // "This 1.2 GB cache folder was last modified 120 days ago."
    static std::string lastModifiedSentence(const std::optional<std::string>& noun,
                                            std::string_view sizeText, std::int64_t days);

    bool operator==(const OrphanCandidate&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::OrphanCandidate> {
    std::size_t operator()(const korvane::OrphanCandidate& value) const noexcept
    {
        return std::hash<std::string>{}(value.url);
    }
};
