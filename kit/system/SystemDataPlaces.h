#pragma once

// What a Linux scan measures for System Data beside the recipes: every place
// of the fixed list (helper-core/SystemPlaces.h) on the data volume, and the
// backup tools' snapshots on it. The application reads what the user may
// read; the places only root can read in full, and the snapshots of a btrfs
// data volume or of a layout only root can read, come from the administrator
// helper when it is set up (by id, sizes only), and otherwise say "size
// unknown" with the reason, never 0.
//
// Each byte is named once: a place inside another place is taken off it, a
// recipe's item inside a place is taken off the place, and a place that a
// recipe's measured item holds (or is) is left to the recipe.
//
// A value fixed at creation; measure() may run on any thread, several at once.

#include "helper-core/HelperProtocol.h"
#include "helper-core/SnapshotLayout.h"
#include "helper-core/SystemPlaces.h"
#include "records/LocalSnapshotInfo.h"
#include "records/SystemPlaceFigure.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

struct SystemDataPlaces {
    // An item a recipe measured: its path and allocated bytes.
    struct RecipeItem {
        std::string path;
        std::int64_t bytes = 0;
    };

    // Folders whose bytes other facts of one scan name: each is taken off
    // every place that holds it and left out of the rest of the volume.
    struct NamedApart {
        std::vector<std::string> trash; // the Trash folders the scan measured (home, per volume)
        std::vector<std::string> games; // the games' folders outside the home
    };

    struct Result {
        std::map<std::string, SystemPlaceFigure> places; // by place id; places not present left out
        LocalSnapshotInfo snapshots; // readSucceeded false when a layout could not be read
        // The games' folders that lie on the data volume, measured with the
        // places: partial when part of one could not be read; none when no
        // game folder lies there.
        std::optional<SystemPlaceFigure> gameFolders;
        bool operator==(const Result&) const = default;
    };

    // Asks the helper to measure places of its list (and snapshotsPlaceID);
    // none when no trusted helper answers.
    using Privileged = std::function<std::optional<HelperReply>(const std::vector<std::string>&)>;

    SystemPlaces::Root root;
    // Whether a path lies on the data volume; empty: every path does.
    std::function<bool(const std::string& path)> onVolume;
    // Mounts of the data volume's btrfs top-level subvolume, where
    // Timeshift's snapshots show.
    std::vector<std::string> topLevelMounts;
    // The data volume is btrfs: its snapshots are always asked of the helper,
    // which alone lists every subvolume and reads which quota groups hold
    // them; without it, what the folders show counts only where the top level
    // is mounted, and then as a lower bound.
    bool dataVolumeIsBtrfs = false;
    // Where the data volume is mounted, each walked for what the places, the
    // home and the snapshots leave of it (the place "elsewhere.folders");
    // empty: the system root.
    std::vector<std::string> volumeRoots;
    SnapshotLayout::QgroupReader qgroups;
    Privileged privileged; // empty: no helper
    // Items whose bytes other facts name (the home Trash): taken off the
    // places that hold them, as the scan's NamedApart folders are.
    std::vector<std::string> countedElsewhere;

    // The live measurement for the current user: the system root "/", the
    // home, the running kernel, the data volume as the mount table gives the
    // home's file system (mounted where the home's mount is, and at "/" when
    // that is the same file system), its btrfs top-level mounts and sysfs
    // quota groups.
    static SystemDataPlaces live(const std::string& home, uid_t user,
                                 std::vector<std::string> countedElsewhere, Privileged privileged);

    // Measures every place and the snapshots; `recipeItems` are the scan's
    // measured recipe items. The rest of the data volume is measured last:
    // every file the other places, the home, the snapshots and the Trash
    // leave (other accounts' homes, /srv, /var's other folders), with its
    // bytes by the folder at the volume's top holding them; what the user may
    // not read makes it partial. The folders `apart` names (and
    // countedElsewhere), each counted once however often listed, are no
    // place's and not the rest's. Throws CancellationError when `stop` is
    // requested.
    Result measure(const std::vector<RecipeItem>& recipeItems, const NamedApart& apart, Date now,
                   std::stop_token stop = {}) const;
    // The same with nothing named apart but countedElsewhere.
    Result measure(const std::vector<RecipeItem>& recipeItems, Date now,
                   std::stop_token stop = {}) const;

    // The snapshot facts of a listing: backup snapshots' dates, the update
    // snapshot count, the tools, and each tool's snapshots with the space
    // only they hold, marked partial where it is a lower bound, with the
    // reason; the problem of the first tool whose size is unknown or partial. `readable`: every layout was read;
    // `fromHelper`: the helper read it. A listing that could not be read at
    // all says why.
    static LocalSnapshotInfo snapshotInfo(const SnapshotLayout::Listing& listing, bool readable,
                                          bool fromHelper);

    // The snapshot layouts read through folders: those under the system
    // root and the top-level mounts, each only where it lies on the data
    // volume.
    SnapshotLayout::Places snapshotPlaces() const;
};

} // namespace korvane
