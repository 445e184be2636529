#pragma once

// The desktop entries of one folder of entries, as the inventory reads them.

#include "inventory/DesktopEntry.h"

#include <string>
#include <vector>

namespace korvane::internal {

struct IndexedEntry {
    std::string path;
    std::string stem; // the file name without ".desktop": the entry's desktop file id
    DesktopEntry entry;
};

// Appends the readable desktop entries directly in `folder`: regular files
// (never through a link) named "*.desktop" and not hidden, well formed
// (DesktopEntry::parse), in byte order of their names. A folder that can't
// be listed adds nothing.
void readDesktopEntries(const std::string& folder, std::vector<IndexedEntry>& into);

// Whether the entry is one the desktop shows in its menus: an application
// (Type=Application) that is neither NoDisplay nor Hidden.
bool isShownApplication(const DesktopEntry& entry);

} // namespace korvane::internal
