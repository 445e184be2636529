#pragma once

// The live VolumeInspecting, over statvfs, /proc/self/mountinfo and the
// file-system labels udev lists in /dev/disk/by-label.
//
// What Linux has and lacks, stated once:
// - there is no purgeable space: importantAvailableBytes and
//   opportunisticAvailableBytes both equal availableBytes (the space an
//   unprivileged user may still write);
// - the free blocks that are not available (f_bfree - f_bavail) are
//   reservedBytes, so that the used space is the blocks in use, as df shows
//   it; reservedForRoot says whether root may write them (the ext family) or
//   the file system keeps them for itself (btrfs's metadata room);
// - the volume of a path is the mount the table lists with the path's mount
//   id (platform/EntryMount.h), never the one with its device number: on
//   btrfs a path reports its subvolume's device, which no mount lists; where
//   the kernel gives no mount id the volume has no format and no label;
// - the name is the file system's label when it has one (a link of the
//   labels folder to the mount's device, or udev's record of the block
//   device the mount's source names: a btrfs mount's device number is none),
//   else the localised "Startup Disk"; the format is the file-system type ("ext4", "btrfs");
// - there are no APFS containers: startupVolumes() reads the listing that
//   diskutil would print, and the caller, which runs diskutil through the
//   tool runner, finds it missing here and carries no startup volumes.
//
// Stateless apart from the paths it reads; may be called from any thread.

#include "platform/BlockDevices.h"
#include "platform/FileSystemCapacity.h"
#include "records/StartupVolumes.h"
#include "system/VolumeInspecting.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string_view>

namespace korvane {

namespace platform {
class ToolRunning;
}

class VolumeInspector final : public VolumeInspecting {
public:
    // A file system's capacity in bytes, as statvfs gives it.
    using Capacity = platform::FileSystemCapacity;

    struct Sources {
        std::string mountInfo = "/proc/self/mountinfo";
        std::string labelsFolder = "/dev/disk/by-label";
        // The capacity of the file system holding a path, or the errno of the
        // failure; empty: statvfs.
        std::function<std::expected<Capacity, int>(const std::string& path)> capacity;
        // Where the block devices' records are read: a label no link of
        // labelsFolder names is the one udev keeps for the device.
        platform::BlockDeviceRoots devices;
    };

    VolumeInspector() = default;
    explicit VolumeInspector(Sources sources);

    // "Startup Disk": the name shown for the startup disk when the system
    // gives it none.
    static std::string startupDiskName();

    // Fails with systemError when the path's file system cannot be asked,
    // and with unavailable when it reports a total of 0.
    std::expected<VolumeStats, VolumeError> stats(const std::string& path) const override;

    // The source of the last mountinfo entry on "/".
    std::optional<std::string> startupDevice() const override;

    // Linux frees no space on demand: always false.
    bool reportsPurgeableSpace() const override { return false; }

    // The label of the file system holding `path`, when it has one.
    std::optional<std::string> volumeLabel(const std::string& path) const;

    // How the startup container divides its space, from the bytes of
    // "diskutil apfs list -plist" and the startup device: the container is
    // the first "diskN" in `device`; its volumes' "CapacityInUse" are summed
    // by role (System or Recovery; Preboot or Update; VM), each volume once
    // per set it touches. None when any step finds something other than it
    // expects. A capacity that is not a finite number from 0 to the largest
    // 64-bit count counts 0; sums saturate.
    static std::optional<StartupVolumes> startupVolumes(std::string_view apfsList,
                                                        std::string_view device);

    // The name of the volume mounted at /System/Volumes/Data: "VolumeName"
    // of "diskutil info -plist /System/Volumes/Data" run through `tools` with
    // its time-out, else that folder's volume label. None when neither
    // answers, as on this system. Blocks while the tool runs.
    std::optional<std::string> dataVolumeName(const platform::ToolRunning& tools,
                                              std::stop_token stop = {}) const;

private:
    Sources m_sources;
};

} // namespace korvane
