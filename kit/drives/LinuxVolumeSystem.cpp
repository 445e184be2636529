/*
 * Answers questions about volumes from a mount table that is read anew on each call that needs it.
 * Listing, single lookup and kind decision each pick an entry and pass it to valuesOf(), together
 * with the home folder's volume found by holdingVolume(). The order of the table matters: a later
 * entry covers an earlier one on the same path, so isHidden() drops the earlier one and the
 * searches run from the end. An empty table counts as unreadable and gives none, not an empty
 * list.
 */
#include "drives/LinuxVolumeSystem.h"

#include "platform/EntryMount.h"
#include "platform/FileSystemCapacity.h"
#include "platform/MountTable.h"
#include "platform/TextFile.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fmt/format.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvane {

namespace {

using platform::MountPoint;

// The places where the system mounts its own file systems; desktops mount
// drives below /media, /mnt or /run/media.
bool isSystemPlace(std::string_view path)
{
    // Everything at or below /run is settled here and never reaches the list below: /run/user/1000
    // is the system's, /run/media/user/Disk is not.
    if (isAtOrBelow(path, "/run")) {
        return !isBelow(path, "/run/media");
    }
    static constexpr std::array<std::string_view, 5> systemFolders{"/boot", "/snap", "/proc",
                                                                   "/sys", "/dev"};
    return std::ranges::any_of(systemFolders,
                               [&](std::string_view folder) { return isAtOrBelow(path, folder); });
}

bool isBrowsable(const MountPoint& mount)
{
    return !platform::isVirtualFileSystem(mount.fileSystemType) &&
           !platform::isMemoryFileSystem(mount.fileSystemType) && !isSystemPlace(mount.path);
}

std::string protocolOfBus(const std::string& bus)
{
    static const std::map<std::string, std::string> names{{"usb", "USB"},
                                                          {"ata", "SATA"},
                                                          {"scsi", "SCSI"},
                                                          {"nvme", "PCI-Express"},
                                                          {"ieee1394", "FireWire"},
                                                          {"mmc", "Secure Digital"},
                                                          {"thunderbolt", "Thunderbolt"}};
    const auto found = names.find(bus);
    // A bus missing from the table is shown under its own name instead of being dropped.
    return found != names.end() ? found->second : bus;
}

// A failed read becomes an empty table, so callers have one case to test for with empty().
std::vector<MountPoint> readMountTable(const std::string& mountInfo)
{
    return platform::readMountTable(mountInfo).value_or(std::vector<MountPoint>{});
}

// Whether a later entry on the same path hides this one.
bool isHidden(const std::vector<MountPoint>& mounts, std::size_t index)
{
    for (std::size_t later = index + 1; later < mounts.size(); ++later) {
        if (mounts[later].path == mounts[index].path) {
            return true;
        }
    }
    return false;
}

std::string homeFolder(const std::string& configured)
{
    if (!configured.empty()) {
        return configured;
    }
    // A relative or empty HOME is passed over, since only an absolute path can be matched to a
    // mount.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return home;
    }
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) {
        // Copied into a string at once, because getpwuid() returns storage that a later call may
        // overwrite.
        return account->pw_dir;
    }
    // With an empty result holdingVolume() gives none, and then only "/" counts as the root file
    // system.
    return {};
}

} // namespace

LinuxVolumeSystem::LinuxVolumeSystem(Sources sources)
    : m_sources(std::move(sources))
{
}

std::optional<std::vector<MountedVolume>> LinuxVolumeSystem::mountedVolumes() const
{
    const auto mounts = readMountTable(m_sources.mountInfo);
    if (mounts.empty()) {
        return std::nullopt;
    }
    // Worked out once, from the whole table, because the home folder may lie on an entry that the
    // loop leaves out.
    const auto homeVolume = holdingVolume(mounts, homeFolder(m_sources.home));
    std::vector<MountedVolume> volumes;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountPoint& mount = mounts[i];
        // A folder of a file system bound to a second place is not a volume,
        // nor a mount whose disk has gone (switched off without unmounting).
        const bool hidden = isHidden(mounts, i) || mount.root != "/" || !isBrowsable(mount) ||
                            platform::mountedDiskIsGone(mount, m_sources.devices);
        if (hidden) {
            continue;
        }
        volumes.push_back(MountedVolume{mount.path, valuesOf(mount, homeVolume)});
    }
    return volumes;
}

std::optional<std::vector<std::string>> LinuxVolumeSystem::allMountPaths() const
{
    const auto mounts = readMountTable(m_sources.mountInfo);
    if (mounts.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    // Nothing is filtered here: system places, bound folders and covered entries stay in, and a
    // path mounted twice appears twice.
    for (const MountPoint& mount : mounts) {
        paths.push_back(mount.path);
    }
    return paths;
}

std::optional<VolumeValues> LinuxVolumeSystem::values(const std::string& volumePath) const
{
    const auto mounts = readMountTable(m_sources.mountInfo);
    // Searched from the end, so of two entries on /mnt/x the later one, whose files the path
    // really shows, is described. Volumes that mountedVolumes() leaves out can be found too.
    const auto mount = std::ranges::find_if(mounts.rbegin(), mounts.rend(), [&](const auto& entry) {
        return entry.path == volumePath;
    });
    if (mount == mounts.rend()) {
        return std::nullopt;
    }
    return valuesOf(*mount, holdingVolume(mounts, homeFolder(m_sources.home)));
}

VolumeValues LinuxVolumeSystem::valuesOf(const MountPoint& mount,
                                         const std::optional<std::string>& homeVolume,
                                         bool withCapacity) const
{
    VolumeValues values;
    // Without a known home volume the second comparison is simply false, as an empty optional
    // equals no string.
    values.isRootFileSystem = mount.path == "/" || mount.path == homeVolume;
    values.isLocal = !platform::isNetworkFileSystem(mount.fileSystemType);
    values.isReadOnly = mount.readOnly;
    values.isBrowsable = isBrowsable(mount);
    // The device number in its usual text form: major 8 and minor 17 give "8:17".
    values.identifier = fmt::format("{}:{}", major(static_cast<dev_t>(mount.device)),
                                    minor(static_cast<dev_t>(mount.device)));
    // For a network volume the UUID, label, internal flag and protocol all stay absent.
    if (*values.isLocal) {
        const auto device = platform::mountedDeviceFacts(mount, m_sources.devices);
        values.uuid = device.uuid;
        values.localizedName = device.label;
        // Tested before the bus and the removable flag, so that a disk image counts as external
        // wherever its file is stored.
        if (device.isLoop) {
            values.isInternal = false;
            values.deviceProtocol = "Disk Image";
        } else {
            const bool externalBus =
                device.bus &&
                (*device.bus == "usb" || *device.bus == "ieee1394" || *device.bus == "thunderbolt");
            // Any sign of an external connection outweighs the removable flag: a USB disk that
            // reports "not removable" is still external, while a SATA disk reporting the same is
            // internal. With no such sign and no flag, isInternal stays absent.
            if (device.removable == true || externalBus || device.onExternalLink) {
                values.isInternal = false;
            } else if (device.removable == false) {
                values.isInternal = true;
            }
            if (device.bus) {
                values.deviceProtocol = protocolOfBus(*device.bus);
            }
        }
    }
    if (!withCapacity) {
        return values;
    }
    const auto capacity = m_sources.capacity ? m_sources.capacity(mount.path)
                                             : platform::fileSystemCapacity(mount.path);
    // A failed query leaves both sizes absent, which DriveFinder::drives() turns into 0.
    if (capacity) {
        values.totalBytes = capacity->totalBytes;
        values.availableBytes = capacity->availableBytes;
    }
    return values;
}

bool LinuxVolumeSystem::itemExists(const std::string& path) const
{
    struct stat status {};
    // lstat() does not follow a link, so a link counts as existing even when its target is gone.
    // Any error, a denied permission included, reads as missing.
    return ::lstat(path.c_str(), &status) == 0;
}

std::optional<std::string> LinuxVolumeSystem::volumeHolding(const std::string& path) const
{
    return holdingVolume(readMountTable(m_sources.mountInfo), path);
}

std::optional<std::uint64_t> LinuxVolumeSystem::deviceOf(const std::string& path) const
{
    struct stat status {};
    // stat() follows links, so a link on the startup disk to a file on a drive gives the drive's
    // device number.
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_dev);
}

std::optional<MountedVolume> LinuxVolumeSystem::volumeForKind(const std::string& path) const
{
    const auto mounts = readMountTable(m_sources.mountInfo);
    auto holder = holdingVolume(mounts, path);
    // When the mount lookup finds nothing, the longest mount path containing the path is taken by
    // comparing names. The root is left out, so a path below no other mount gives none.
    if (!holder) {
        for (const MountPoint& mount : mounts) {
            if (mount.path != "/" && isAtOrBelow(path, mount.path) &&
                (!holder || mount.path.size() > holder->size())) {
                holder = mount.path;
            }
        }
    }
    if (!holder) {
        return std::nullopt;
    }
    if (*holder == "/") {
        // The root goes back without values, which saves reading its device facts:
        // DriveFinder::decideKind() stops at "/" before looking at them.
        return MountedVolume{*holder, std::nullopt};
    }
    // A later entry on the same path is mounted over an earlier one.
    const auto mount = std::ranges::find_if(
        mounts.rbegin(), mounts.rend(), [&](const auto& entry) { return entry.path == *holder; });
    // Capacities are left out because a kind does not depend on them.
    return MountedVolume{
        *holder, valuesOf(*mount, holdingVolume(mounts, homeFolder(m_sources.home)), false)};
}

std::optional<std::string> LinuxVolumeSystem::holdingVolume(const std::vector<MountPoint>& mounts,
                                                            const std::string& path) const
{
    // The mount the path lies in, by its mount id: a btrfs subvolume's files
    // carry a device number no mount lists, and a bind shares the device of
    // what it binds.
    if (path.empty()) {
        return std::nullopt;
    }
    const auto holder = platform::mountHolding(path, mounts);
    // Two things can be empty: the lookup may fail, or it may succeed without finding a mount.
    // Both become none.
    if (!holder || !*holder) {
        return std::nullopt;
    }
    return (*holder)->path;
}

} // namespace korvane
