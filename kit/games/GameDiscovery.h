#pragma once

// Finds the games of the launchers the system knows (Steam, CrossOver,
// Whisky, Minecraft, Heroic, Epic and game apps) in what the launchers keep on
// disk, and returns their catalogue. Finds places only: measures nothing,
// changes nothing and never fails; a missing, unreadable or malformed file
// counts as absent and skips only what depends on it.
//
// Every file is written by another program into the user's home and is read
// as hostile: through a bounded reader that refuses links, devices, pipes and
// files over 1,000,000 bytes, and a place named inside a file (a library, an
// install or a bottle folder) is used only when it is an existing folder that
// is not "/", the home folder or one of its ancestors.
//
// Each launcher is looked for in its macOS place under ~/Library and, where it
// also runs on Linux, in its Linux places (~/.local/share/Steam, ~/.minecraft,
// ~/.config/heroic, ~/.cxoffice, and the Flatpak forms); the first that exists
// is the launcher's folder. Other drives are those below the volumes folder
// and, on Linux, below /media/<user>, /run/media/<user> and /mnt.

#include "records/GameCatalog.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct GameDiscoveryRequest {
    std::string home;                            // the user's home folder
    std::string sharedFolder;                    // the shared users folder (Epic's default)
    std::vector<std::string> applicationFolders; // searched for game apps, in order
    bool includesContainers = false;             // other apps' containers may be read (Whisky)
    std::string volumesFolder = "/Volumes";      // where other drives are mounted
    // Further folders whose subfolders are drives; empty: /media/<user>,
    // /run/media/<user> and /mnt, the user named after the home folder.
    std::optional<std::vector<std::string>> otherDriveRoots;
};

// The catalogue: launchers found, items in catalogue order (one per id, the
// first found), and the counts of games on other drives by launcher
// position, then drive name.
GameCatalog discoverGames(const GameDiscoveryRequest& request);

// The largest launcher file read.
inline constexpr std::size_t launcherFileLimit = 1'000'000;

// The text of a small file another program wrote: a regular file (a link is
// refused, not followed) of at most `limit` bytes, decoded as UTF-8 or, when
// it is not, as ISO Latin 1 (returned as UTF-8). None otherwise.
std::optional<std::string> readLauncherFile(const std::string& path,
                                            std::size_t limit = launcherFileLimit);

// A place of an item: relative to the home folder when the path lies inside
// it, absolute otherwise. Both paths are normalised without resolving links.
GameCatalog::Item::Place placeOf(const std::string& path, const std::string& home);

} // namespace korvane
