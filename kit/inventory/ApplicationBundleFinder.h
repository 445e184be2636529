#pragma once

// Lists the application bundles (folders named "*.app") and the application
// images (regular files with the image magic, see AppImage) in a set of root
// folders and their subfolders down to a fixed depth: each once, in path
// order, with the roots that exist but cannot be listed counted.
//
// A plain walk of folder listings: it never opens a bundle, never enters a
// bundle, another package or a symbolic link to a folder, and lists each real
// folder at most once, so links cannot make it loop. Hidden entries (names
// beginning with ".") are never seen.

#include <string>
#include <vector>

namespace korvane {

struct ApplicationBundleSearch {
    // Each bundle's path, spelled as met in its folder's listing (links on
    // the way are not resolved), standardised (no ".", ".." or repeated
    // slashes), sorted ascending by byte order.
    std::vector<std::string> applications;
    // Roots that exist but could not be listed (no permission, or not a folder).
    int unreadableRootCount = 0;
    // Each application image's path, spelled and ordered the same way. A
    // link to an image is not one: only the file itself is moved as a whole.
    std::vector<std::string> images;

    bool operator==(const ApplicationBundleSearch&) const = default;
};

struct ApplicationBundleFinder {
    std::vector<std::string> roots; // searched in this order
    int folderDepth = 3;            // folder levels entered below a root

    // Synchronous, blocking file-system reads; never fails and does not look
    // at cancellation (callers check it between bundles). Safe to call from
    // any thread.
    ApplicationBundleSearch applicationBundles() const;
};

} // namespace korvane
