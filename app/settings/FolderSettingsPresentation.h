#pragma once

// The rows of the Folders settings tab, worked out without a window: the name
// and place of each watched folder, its size at the last scan or why it has
// none, and what assistive technology reads.

#include "records/FolderSizes.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::FolderSettingsPresentation {

struct Row {
    std::string id;    // the home-relative path ("Pictures/Work")
    std::string name;  // "Work"
    std::string place; // "In Pictures", "In your home folder"
    std::string size;  // the size, an access note or "Measured at the next scan"

    // "Work, in Pictures, 2 GB": the place lower-cased at its start unless
    // the language keeps its nouns' case (German, Japanese).
    std::string accessibilityLabel(std::string_view languageCode) const;

    bool operator==(const Row&) const = default;
};

// One row per watched folder, in the list's order, with the folder sizes of
// the latest snapshot (none before the first scan).
std::vector<Row> rows(const std::vector<std::string>& paths,
                      const std::optional<FolderSizes>& sizes);
Row row(const std::string& path, const std::optional<FolderSizes>& sizes);

// Why a folder the scan could not read has no size, chosen by its first
// component; none when it lies in no unreadable folder.
std::optional<std::string> accessNote(const std::string& path,
                                      const std::optional<FolderSizes>& sizes);

} // namespace korvane::app::FolderSettingsPresentation
