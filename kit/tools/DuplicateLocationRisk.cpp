/*
 * Turns a location class into the two localized texts shown for it: a short title and a sentence
 * saying why the file cannot be ticked. Both functions switch over the class and return the
 * matching text directly, and one class leaves the switch for the return at the end. Just one
 * explanation depends on the machine: the one for another drive asks the volume inspector for the
 * startup disk's name. The overload without an inspector supplies the live one and forwards.
 */
#include "tools/DuplicateLocationRisk.h"

#include "support/Localized.h"
#include "system/VolumeInspector.h"

namespace korvane {

std::string title(DuplicateLocationRisk risk)
{
    switch (risk) {
    case DuplicateLocationRisk::protected_:
        return localized("Protected location", "");
    case DuplicateLocationRisk::applicationManaged:
        return localized("Application-managed", "");
    case DuplicateLocationRisk::cloudSynced:
        return localized("Cloud-synced", "");
    case DuplicateLocationRisk::backup:
        return localized("Backup location", "");
    case DuplicateLocationRisk::otherDrive:
        return localized("On another drive", "Duplicates: a copy on an external drive");
    case DuplicateLocationRisk::managedPlace:
        return localized("Kept by another program",
                         "Explore: a file that a package manager or tool such as Flatpak or "
                         "Ollama keeps");
    case DuplicateLocationRisk::inTrash:
        return localized("In the Trash", "Explore: a file that lies in the Trash already");
    // Leaves the switch for the return below, which gives the function a result on every path,
    // even for a value that matches no enumerator. With no default label, a compiler can warn when
    // a new class has no case here.
    case DuplicateLocationRisk::unsupportedDrive:
        break;
    }
    return localized("Network or read-only drive",
                     "Explore: a file on a network drive, disk image or read-only drive");
}

std::string explanation(DuplicateLocationRisk risk, const VolumeInspecting& volumes)
{
    switch (risk) {
    case DuplicateLocationRisk::protected_:
        return localized("Korvane will not remove files from protected system or application "
                         "locations.",
                         "");
    case DuplicateLocationRisk::applicationManaged:
        return localized("An application manages this file and may depend on its exact location.",
                         "");
    case DuplicateLocationRisk::cloudSynced:
        return localized(
            "Removing this file may also remove it from other devices through cloud sync.", "");
    case DuplicateLocationRisk::backup:
        return localized("Removing files inside a backup can damage the backup set.", "");
    case DuplicateLocationRisk::otherDrive: {
        // Asked for in this case only, so the other classes never touch the volumes.
        const auto stats = volumes.stats("/");
        // The test of stats comes first because it may hold nothing. A missing result and an empty
        // name both take the fallback, so the sentence never has a gap: a disk named Work gives
        // "only removes duplicates on Work for now".
        const std::string name = stats && !stats->name.empty() ? stats->name : "Macintosh HD";
        return localized("Korvane only removes duplicates on %@ for now. You can show this copy "
                         "in Finder and remove it there.",
                         "Duplicates: why a copy on an external drive has no tick; the value is "
                         "the startup disk's name, such as Macintosh HD",
                         {name});
    }
    case DuplicateLocationRisk::managedPlace:
        return localized("A package manager or tool keeps this file and removes it with its own "
                         "command.",
                         "Explore: why a file such as a Flatpak object or an Ollama model has no "
                         "tick");
    case DuplicateLocationRisk::inTrash:
        return localized("This file is already in the Trash. Its space comes back when the Trash "
                         "is emptied.",
                         "Explore: why a file in the Trash has no tick");
    case DuplicateLocationRisk::unsupportedDrive:
        break;
    }
    return localized(
        "Korvane doesn't remove files on network drives, disk images or read-only drives.", "");
}

// The temporary inspector lives until the call returns, which is long enough because the text
// comes back as a string of its own.
std::string explanation(DuplicateLocationRisk risk)
{
    return explanation(risk, VolumeInspector());
}

} // namespace korvane
