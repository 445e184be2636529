#pragma once

// What the user approved for removal: copies of one duplicate set, or a list
// of large files, with the folders of the scan that found them and how they
// are to be removed.

#include "records/RemovalMethod.h"
#include "tools/DuplicateScanResult.h"
#include "tools/LargestFilesResult.h"

#include <set>
#include <string>
#include <vector>

namespace korvane {

struct DuplicateRemovalRequest {
    DuplicateGroup group;                  // the set as it was scanned
    std::vector<std::string> scanRoots;    // the folders of the scan that found it
    std::set<std::string> selectedFileIDs; // paths of the copies to remove
    bool reviewedPaths = false;            // the user confirmed having reviewed the exact paths
    RemovalMethod method = RemovalMethod::trash;

    bool operator==(const DuplicateRemovalRequest&) const = default;
};

struct LargestFileRemovalRequest {
    std::vector<LargestFileItem> files;
    std::vector<std::string> scanRoots;
    bool reviewedPaths = false;
    RemovalMethod method = RemovalMethod::trash;

    bool operator==(const LargestFileRemovalRequest&) const = default;
};

} // namespace korvane
