#pragma once

// Why a file's location makes it unsafe to tick for removal. The duplicate
// remover decides the class of each copy; the largest-files screens use the
// same classes.

#include "support/EnumText.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

class VolumeInspecting;

enum class DuplicateLocationRisk {
    protected_,
    applicationManaged,
    cloudSynced,
    backup,
    otherDrive,
    unsupportedDrive,
    // A place a package manager, daemon or environment tool keeps
    // (ManagedPlaces): only its owner's own command removes what is there.
    managedPlace,
    // An item in one of the user's Trash folders (platform/TrashLocations.h):
    // it already waits there to be emptied, and the Trash page deals with it.
    inTrash
};

template <> struct EnumRawValues<DuplicateLocationRisk> {
    static constexpr std::array<std::string_view, 8> values{
        "protected",  "applicationManaged", "cloudSynced",  "backup",
        "otherDrive", "unsupportedDrive",   "managedPlace", "inTrash"};
};

// "Protected location", "Application-managed", ...
std::string title(DuplicateLocationRisk risk);

// Why the location is unsafe. The otherDrive text names the startup disk,
// read from `volumes` (the name of the file system holding "/") each time it
// is made; "Macintosh HD" when it cannot be read.
std::string explanation(DuplicateLocationRisk risk, const VolumeInspecting& volumes);
// The same with the live volume inspector.
std::string explanation(DuplicateLocationRisk risk);

} // namespace korvane
