#pragma once

// The live VolumeSystem: the mount table of /proc/self/mountinfo, statvfs for
// the capacities, and sysfs and udev for the device behind each volume.
//
// How the facts are read:
// - hidden: the kernel's and memory file systems (proc, tmpfs, overlay,
//   squashfs, ...), folders of a file system bound elsewhere, a mount hidden
//   by a later one on the same path, the system's places /boot, /run
//   (but /run/media, where desktops mount drives), /snap, /proc, /sys, /dev,
//   and a mount whose block device has gone (a disk switched off without
//   unmounting: the mount table keeps it, sysfs no longer has the disk, on
//   every file system, btrfs too; platform::mountedDiskIsGone): such a drive
//   is not connected;
// - root file system: "/" and the file system that holds the user's home,
//   which plays the part of the startup disk's data volume: never a drive;
// - local: not a network file system (NFS, SMB, SSHFS, 9p, ...);
// - read-only: the mount options;
// - internal: the disk is not removable, its bus is not USB, FireWire or
//   Thunderbolt, and its device path in sysfs runs through no USB bus,
//   Thunderbolt domain or device the kernel marks removable (an NVMe
//   enclosure on USB4); a loop device is never internal; absent when there
//   is no block device;
// - device protocol: "Disk Image" for a loop device, else the bus by name;
// - name: the file system's label; UUID: the file system's UUID.
//
// Stateless apart from its sources; safe to call from any thread.

#include "drives/VolumeSystem.h"
#include "platform/BlockDevices.h"
#include "platform/FileSystemCapacity.h"
#include "platform/MountTable.h"

#include <expected>
#include <functional>

namespace korvane {

class LinuxVolumeSystem final : public VolumeSystem {
public:
    struct Sources {
        std::string mountInfo = "/proc/self/mountinfo";
        // The user's home folder; empty: $HOME, else the account's home.
        std::string home;
        platform::BlockDeviceRoots devices;
        // The capacity of the file system mounted at a path; empty: statvfs.
        std::function<std::expected<platform::FileSystemCapacity, int>(const std::string& path)>
            capacity;
    };

    LinuxVolumeSystem() = default;
    explicit LinuxVolumeSystem(Sources sources);

    std::optional<std::vector<MountedVolume>> mountedVolumes() const override;
    std::optional<std::vector<std::string>> allMountPaths() const override;
    std::optional<VolumeValues> values(const std::string& volumePath) const override;
    bool itemExists(const std::string& path) const override;
    std::optional<std::string> volumeHolding(const std::string& path) const override;
    std::optional<std::uint64_t> deviceOf(const std::string& path) const override;
    std::optional<MountedVolume> volumeForKind(const std::string& path) const override;

private:
    // With `withCapacity`, the capacities too (statvfs of the mount path,
    // which waits on a network share that does not answer).
    VolumeValues valuesOf(const platform::MountPoint& mount,
                          const std::optional<std::string>& homeVolume,
                          bool withCapacity = true) const;
    std::optional<std::string> holdingVolume(const std::vector<platform::MountPoint>& mounts,
                                             const std::string& path) const;

    Sources m_sources;
};

} // namespace korvane
