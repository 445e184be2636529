#pragma once

// What the system says about one mounted volume, and the kind of drive it
// makes: whether it is shown as a drive at all, and whether its folders are
// measured. Never stored.

#include "records/Drive.h"

#include <optional>
#include <set>
#include <string>

namespace korvane {

struct VolumeFacts {
    std::string path; // the volume's mount path
    bool isRootFileSystem = false;
    bool isLocal = true; // false for network shares
    bool isReadOnly = false;
    std::optional<bool> isInternal; // on an internal disk; absent when the system does not say
    bool isBrowsable = true;        // a volume the user would see in a file manager
    // For local volumes: "Disk Image" for an image file mounted as a disk,
    // else the device's bus ("USB", "SATA", ...); absent otherwise.
    std::optional<std::string> deviceProtocol;
    bool hasBackupsFolder = false; // the volume's top folder holds "Backups.backupdb"

    // The kind of drive, or none for the startup disk, the system's own
    // volumes and volumes the user does not browse. Rules in order: the root
    // file system, "/" and "/System/Volumes/Data" (one trailing "/" ignored)
    // are none; not local is network; a Time Machine destination (exact path)
    // or a backups folder is timeMachine; a device that reads "disk image" or
    // "virtual" is diskImage; read-only is readOnly; browsable is external
    // unless below "/System/Volumes/"; anything else none.
    std::optional<Drive::Kind> kind(const std::set<std::string>& timeMachineMounts) const;

    bool operator==(const VolumeFacts&) const = default;
};

} // namespace korvane
