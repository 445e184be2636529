#pragma once

// The desktop entries of one folder of entries, as the inventory reads them.

#include "inventory/DesktopEntry.h"

#include <string>
#include <string_view>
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

// Of two shown entries one package installed (`package`: the Debian
// package's or the snap's name), whether `a` stands for the package before
// `b`, the first test that tells them apart deciding:
//   - an entry that runs its program as another user (through pkexec, sudo,
//     su-to-root, ...) comes after one that does not ("BleachBit (as root)");
//   - an entry whose id names the package (the whole id, its last
//     "."-separated part or, for a snap's "<snap>_<app>", the app, in any
//     letter case) comes first ("org.bleachbit.BleachBit" for bleachbit);
//   - the shorter Name comes first ("Calculator" before "Calculator Extra").
// False when none tells them apart: the caller keeps its order.
bool standsForPackageBefore(const IndexedEntry& a, const IndexedEntry& b, std::string_view package);

} // namespace korvane::internal
