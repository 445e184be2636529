#pragma once

// How the used space of one snapshot divides at the top, apart from what
// System Data holds: the recipes by the display group of their category, and
// on Linux the system places' figures. The one rule that Home's groups, the
// storage map's top level, System Data's total and the history's charts all
// read, so that each byte lands in the same group everywhere: container and
// virtual machine storage is "Containers & virtual machines" whether a
// recipe or the administrator helper measured it, and the games' folders
// outside the home are the games' on every screen.
//
// System Data itself is what the rest leaves: SystemDataBreakdown works it
// out from this breakdown. Pure function of the snapshot; any thread.

#include "recipes/ClassificationRule.h"
#include "records/StorageSnapshot.h"
#include "vocabulary/DisplayGroup.h"
#include "vocabulary/StorageCategory.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvane {

struct StorageBreakdown {
    // The groups shown apart from System Data (appleIntelligence, developer,
    // virtualMachines, personal): their recipes' bytes and, where the system
    // places were measured, the containers' places in virtualMachines. A
    // group with no recipe and no place has no entry; systemData and
    // unclassified never have one.
    std::map<DisplayGroup, std::int64_t> groups;
    // The groups with a recipe skipped for lack of access or a place whose
    // figure is partial or unknown.
    std::set<DisplayGroup> incompleteGroups;
    // The snapshot measured the Linux system places.
    bool placed = false;
    // The installed applications: the places' figure (0 without any) where
    // the places were measured, else the facts' own; none when unknown.
    std::optional<std::int64_t> apps;
    // The system itself (the facts' macOS bytes, the places' system group).
    std::optional<std::int64_t> system;
    std::optional<std::int64_t> trash;
    // The games' folders outside the home on the data volume; none where
    // the scan set none apart (their bytes are then wherever it counted them).
    std::optional<std::int64_t> games;
    bool gamesArePartial = false;
    // The rest of the data volume outside the home, by the folder at its top
    // ("/srv"); empty without the places.
    std::map<std::string, std::int64_t> elsewhere;

    // The breakdown of `snapshot`.
    static StorageBreakdown of(const StorageSnapshot& snapshot);

    // The recipes of `snapshot` skipped for lack of access whose places
    // outside the home the system places measured whole instead (Docker's
    // /var/lib/docker, which only root can read, sized by the
    // administrator helper): each with the bytes of those places, which the
    // breakdown counts in the recipe's group. A recipe keeps no entry when
    // any of its places outside the home lies in no place measured whole.
    // `rules` are the recipes by id (any not among them is left out).
    static std::map<std::string, std::int64_t>
    placeMeasuredRecipes(const StorageSnapshot& snapshot,
                         const std::map<std::string, ClassificationRule>& rules);

    // The bytes of `group` (0 without an entry).
    std::int64_t bytes(DisplayGroup group) const;
    // What lies outside System Data besides the home's own folders, the
    // applications, the system and the Trash: the groups, the games and the
    // rest of the volume; saturating.
    std::int64_t apartFromSystemData() const;

    bool operator==(const StorageBreakdown&) const = default;
};

} // namespace korvane
