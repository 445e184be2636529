#pragma once

// What the kernel and udev say about the block device behind a mounted file
// system: its file system's UUID and label, whether the disk is removable, the
// bus it hangs on and whether it is a loop device (a mounted image file).
//
// Read from sysfs (/sys/dev/block/MAJOR:MINOR), udev's database
// (/run/udev/data/bMAJOR:MINOR) and, where udev wrote no database, the
// /dev/disk/by-uuid and by-label links. Nothing here starts a process. Every
// fact the system does not give stays absent; nothing fails.

#include "platform/MountTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform {

struct BlockDeviceFacts {
    std::optional<std::string> uuid;  // the file system's UUID text
    std::optional<std::string> label; // the file system's label
    // The disk (for a partition: the disk it is on; for a mapped device such
    // as an encrypted volume: the disk below it) says it is removable.
    std::optional<bool> removable;
    std::optional<std::string> bus;   // udev's ID_BUS of that disk: "usb", "ata", "nvme", ...
    std::optional<std::string> model; // udev's ID_MODEL
    bool isLoop = false;              // a loop device: an image file mounted as a disk
    // The disk is attached through a link that leaves the machine: USB,
    // Thunderbolt, or a port the kernel marks as external (USB4 and
    // Thunderbolt enclosures whose NVMe disk reports no removal and no USB
    // bus), as read from its device path in sysfs.
    bool onExternalLink = false;

    bool operator==(const BlockDeviceFacts&) const = default;
};

// Where the facts are read from; tests point these at fixture folders.
struct BlockDeviceRoots {
    std::string sys = "/sys";
    std::string udevData = "/run/udev/data";
    std::string diskLinks = "/dev/disk";
};

// The facts of the block device `device` (a dev_t). A device number that
// names no block device (network and memory file systems) gives no facts.
BlockDeviceFacts blockDeviceFacts(std::uint64_t device, const BlockDeviceRoots& roots = {});

// The facts of the block device behind the mounted file system `mount`:
// blockDeviceFacts() of its device number where that names a block device;
// where the number is one of the kernel's own (major 0) though a disk is
// mounted (btrfs, which gives its mounts a number of their own), those of
// the block device its source names ("/dev/loop0", "/dev/mapper/home",
// links followed). No facts for a source outside /dev, for "/dev/root" and
// for a node that is no block device.
BlockDeviceFacts mountedDeviceFacts(const MountPoint& mount, const BlockDeviceRoots& roots = {});

// Whether the block device that a mounted file system's device number
// `device` names is no longer there, though the mount may stay (a disk
// switched off or pulled out without being unmounted): sysfs no longer lists
// it, or lists it without a medium (a size of 0: a loop device detached from
// its image, a card taken out of its reader). False for a number that names
// no block device (major 0: network and memory file systems, btrfs), and
// when sysfs cannot be read at all (nothing can be said then).
bool blockDeviceIsGone(std::uint64_t device, const BlockDeviceRoots& roots = {});

// Whether the disk of the mounted file system `mount` is no longer there, as
// blockDeviceIsGone() tells, on every file system on a disk: by the mount's
// device number where it names a block device; where the number is one of
// the kernel's own (major 0) though a disk is mounted (btrfs, which keeps
// one number for all its disks and keeps its mount and its disk's record when
// the disk goes), by the block device its source names ("/dev/sdb1",
// "/dev/mapper/backup"): that device's own entry in sysfs, found by its name
// in /sys/class/block. A source outside /dev, or a node there that is no
// block device, names no disk: false.
bool mountedDiskIsGone(const MountPoint& mount, const BlockDeviceRoots& roots = {});

// A name as udev writes it in /dev/disk/by-label and ID_FS_LABEL_ENC, with
// unsafe bytes as "\xHH", decoded ("My\x20Disk" is "My Disk"). None when
// it holds, written or encoded, a NUL or a line break: no file system's
// label has one, and a name with one would be cut, or split a line, wherever
// it is written or shown.
std::optional<std::string> decodedUdevName(std::string_view name);

} // namespace korvane::platform
