#pragma once

// What the duplicate finder found: sets of files with identical content below
// the folders searched, with what the walk counted and left out. Plain values,
// never stored.

#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One copy in a set of duplicates. Identified by its path.
struct DuplicateFileItem {
    std::string url; // the file's path
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0;
    std::optional<Date> modified; // content modification, when known
    // The file system says the file may share its storage with another (a
    // clone), so removing it may free less than its size.
    bool mayShareFileContent = false;

    const std::string& id() const { return url; }

    bool operator==(const DuplicateFileItem&) const = default;
};

// One set of files with identical content.
struct DuplicateGroup {
    std::string id;                       // given by the duplicate scanner
    std::vector<DuplicateFileItem> files; // in the scanner's order (by path)

    // True when any copy may share its storage with another file.
    bool mayShareFileContent() const;

    bool operator==(const DuplicateGroup&) const = default;
};

struct DuplicateScanResult {
    std::vector<std::string> roots; // the folders searched, normalised
    std::vector<DuplicateGroup> groups;
    std::int64_t filesScanned = 0;      // regular files checked, small ones too; no folder
    std::int64_t hardLinksSkipped = 0;  // further names of a file already taken
    std::int64_t cloudFilesSkipped = 0; // cloud-only files left alone
    std::int64_t unreadableCount = 0;   // files or folders that could not be read
    // Files smaller than this were not compared at all; 0 when not known.
    std::int64_t minimumFileSize = 0;

    // What removing all but one copy of every set could free, before sharing
    // is taken into account: for each group, (copies − 1) × the logical size
    // of its first copy; an empty group adds 0. Saturates instead of wrapping.
    std::int64_t repeatedContentBytes() const;

    bool operator==(const DuplicateScanResult&) const = default;
};

// (copies − 1) × the first copy's logical size; 0 for an empty group.
// Saturates instead of wrapping.
std::int64_t repeatedBytes(const DuplicateGroup& group);

} // namespace korvane
