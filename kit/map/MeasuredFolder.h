#pragma once

// What the folder measurer found directly inside one folder of the home
// folder: each visible subfolder as a whole tree, each visible file, and the
// rest (hidden files and hidden subfolders) as one sum. The map screen keeps
// it by path and turns it into a level (DiskMap::measuredFolderBlocks).

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace korvane {

struct MeasuredFolder {
    // The measured folder relative to home, its components joined by single
    // "/" ("Movies/Edits", also when "Movies//Edits" was asked for).
    std::string path;
    // Allocated bytes of each visible subfolder's tree on the home folder's
    // file system, keyed by path + "/" + name; a file with several names in
    // one tree counts once there (as `du -s` of that subfolder).
    std::map<std::string, std::int64_t> folders;
    // Allocated bytes directly in the folder that are not a visible
    // subfolder: every file, visible or hidden, and hidden subfolders' trees,
    // together one set in which a file with several names counts once.
    std::int64_t files = 0;
    // Entries whose status could not be read, subfolders that could not be
    // measured, and the unreadable entries inside measured subfolders.
    std::int64_t unreadable = 0;
    // The visible subfolders that are packages (bundles and media libraries).
    std::set<std::string> packages;
    // Each visible file of at least 1 allocated byte (already inside `files`);
    // a file with several names here is listed under the first one met.
    std::map<std::string, std::int64_t> fileSizes;
    // Bytes held only in the cloud inside visible subfolders, where above 0.
    std::map<std::string, std::int64_t> cloudOnly;

    // files plus every subfolder's size: what the level's blocks add up to
    // (a file with names in two of them counts in both). Saturates at the
    // 64-bit limit.
    std::int64_t total() const;

    bool operator==(const MeasuredFolder&) const = default;
};

} // namespace korvane
