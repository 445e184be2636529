#include "platform/BlockDevices.h"

#include "platform/FolderEntries.h"
#include "platform/RealPath.h"
#include "platform/TextFile.h"
#include "support/HexDigit.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvane::platform {

namespace {

std::string majorMinor(std::uint64_t device)
{
    return fmt::format("{}:{}", major(static_cast<dev_t>(device)),
                       minor(static_cast<dev_t>(device)));
}

std::string lastComponent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The "E:KEY=value" properties of udev's database entry of a device.
std::map<std::string, std::string> udevProperties(const BlockDeviceRoots& roots,
                                                  const std::string& deviceNumber)
{
    std::map<std::string, std::string> properties;
    const auto text = readTextFile(roots.udevData + "/b" + deviceNumber, 256 * 1024);
    if (!text) {
        return properties;
    }
    std::size_t position = 0;
    while (position < text->size()) {
        const std::size_t end = std::min(text->find('\n', position), text->size());
        const std::string_view line = std::string_view(*text).substr(position, end - position);
        position = end + 1;
        if (!line.starts_with("E:")) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && equals > 2) {
            properties.emplace(std::string(line.substr(2, equals - 2)),
                               std::string(line.substr(equals + 1)));
        }
    }
    return properties;
}

std::optional<std::string> nonEmpty(const std::map<std::string, std::string>& properties,
                                    const std::string& key)
{
    const auto found = properties.find(key);
    if (found == properties.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

// The entry of a /dev/disk/by-* folder that is the device: a link to a block
// device node with that number, or (where the nodes are not real devices, as
// in a copy of the folders) to a node named like the device in sysfs.
std::optional<std::string> linkNameFor(const std::string& folder, std::uint64_t device,
                                       const std::string& sysName)
{
    for (const std::string& name : folderEntryNames(folder).value_or(std::vector<std::string>{})) {
        const std::string link = folder + "/" + name;
        struct stat status {};
        if (::stat(link.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
            if (static_cast<std::uint64_t>(status.st_rdev) == device) {
                return decodedUdevName(name);
            }
            continue;
        }
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        if (length > 0) {
            target.resize(static_cast<std::size_t>(length));
            if (lastComponent(target) == sysName) {
                return decodedUdevName(name);
            }
        }
    }
    return std::nullopt;
}

// The whole disk that holds the sysfs device folder `folder`: a partition's
// parent, and below a mapped device (an encrypted volume, a volume group) the
// disk it is built on. Bounded, because sysfs is read, not trusted.
std::string diskFolder(std::string folder)
{
    for (int depth = 0; depth < 8; ++depth) {
        if (exists(folder + "/partition")) {
            folder = parentFolder(folder);
            continue;
        }
        const auto below = folderEntryNames(folder + "/slaves");
        if (below && !below->empty()) {
            if (const auto resolved = realPath(folder + "/slaves/" + below->front())) {
                folder = *resolved;
                continue;
            }
        }
        break;
    }
    return folder;
}

bool digitsOnly(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a sysfs device folder name is a USB bus ("usb1") or a USB
// device or interface on one ("1-2", "1-2.4:1.0").
bool isUsbComponent(std::string_view name)
{
    if (name.starts_with("usb") && digitsOnly(name.substr(3))) {
        return true;
    }
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !digitsOnly(name.substr(0, dash))) {
        return false;
    }
    const std::string_view rest = name.substr(dash + 1);
    return !rest.empty() && std::ranges::all_of(rest, [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ':';
    });
}

// Whether the disk at the sysfs device folder `disk` is attached through a
// link that leaves the machine: a USB bus or a Thunderbolt domain in its
// device path, or a device on the way that the kernel marks "removable" (a
// PCI Express device behind an external-facing port: an NVMe enclosure on
// Thunderbolt or USB4, whose own bus reads as plain NVMe).
bool hangsOnExternalLink(const std::string& disk, const BlockDeviceRoots& roots)
{
    const auto devices = realPath(roots.sys + "/devices");
    if (!devices || !disk.starts_with(*devices + "/")) {
        return false;
    }
    std::string folder = disk;
    // Bounded, because sysfs is read, not trusted.
    for (int depth = 0; depth < 64 && folder.size() > devices->size(); ++depth) {
        const std::string name = lastComponent(folder);
        const bool thunderboltDomain = name.starts_with("domain") && digitsOnly(name.substr(6));
        if (isUsbComponent(name) || name == "thunderbolt" || thunderboltDomain) {
            return true;
        }
        if (const auto removable = readTextFile(folder + "/removable", 64);
            removable && removable->starts_with("removable")) {
            return true;
        }
        folder = parentFolder(folder);
    }
    return false;
}

// Whether a block device whose folder in sysfs is `folder` (none: sysfs has
// no such device) is gone: not listed, or listed without a medium.
bool isGone(const std::optional<std::string>& folder)
{
    if (!folder) {
        return true;
    }
    const auto size = readTextFile(*folder + "/size", 64);
    return size && (*size == "0" || *size == "0\n");
}

} // namespace

std::optional<std::string> decodedUdevName(std::string_view name)
{
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexDigitValue(name[i + 2]) >= 0 && hexDigitValue(name[i + 3]) >= 0) {
            text.push_back(
                static_cast<char>(hexDigitValue(name[i + 2]) * 16 + hexDigitValue(name[i + 3])));
            i += 3;
        } else {
            text.push_back(name[i]);
        }
    }
    if (text.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
        return std::nullopt;
    }
    return text;
}

bool blockDeviceIsGone(std::uint64_t device, const BlockDeviceRoots& roots)
{
    if (major(static_cast<dev_t>(device)) == 0 || !exists(roots.sys + "/dev/block")) {
        return false;
    }
    return isGone(realPath(roots.sys + "/dev/block/" + majorMinor(device)));
}

bool mountedDiskIsGone(const MountPoint& mount, const BlockDeviceRoots& roots)
{
    if (major(static_cast<dev_t>(mount.device)) != 0) {
        return blockDeviceIsGone(mount.device, roots);
    }
    // "/dev/root" is the kernel's own name for the disk it mounted as root
    // itself (no initial ram disk), never a node: that disk cannot be gone.
    if (!mount.source.starts_with("/dev/") || mount.source == "/dev/root" ||
        !exists(roots.sys + "/class/block")) {
        return false;
    }
    // The node goes with its device; a link (/dev/mapper) names the device
    // it leads to.
    std::string name = lastComponent(mount.source);
    if (const auto node = realPath(mount.source)) {
        struct stat status {};
        if (::stat(node->c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) {
            return false;
        }
        name = lastComponent(*node);
    }
    return isGone(realPath(roots.sys + "/class/block/" + name));
}

BlockDeviceFacts blockDeviceFacts(std::uint64_t device, const BlockDeviceRoots& roots)
{
    BlockDeviceFacts facts;
    const std::string number = majorMinor(device);
    const auto folder = realPath(roots.sys + "/dev/block/" + number);
    if (!folder) {
        return facts; // no block device: a network or memory file system
    }
    const std::string sysName = lastComponent(*folder);
    facts.isLoop = exists(*folder + "/loop");

    const auto properties = udevProperties(roots, number);
    facts.uuid = nonEmpty(properties, "ID_FS_UUID");
    // ID_FS_LABEL has white space and unsafe bytes replaced by "_"; the
    // encoded form keeps them as "\xHH", so it gives the label as written.
    // One that decodes to no label (a NUL, a line break) is refused: so is
    // the label then, whatever the other forms say.
    const auto encoded = nonEmpty(properties, "ID_FS_LABEL_ENC");
    if (encoded) {
        facts.label = decodedUdevName(*encoded);
    } else {
        facts.label = nonEmpty(properties, "ID_FS_LABEL");
    }
    if (!facts.uuid) {
        facts.uuid = linkNameFor(roots.diskLinks + "/by-uuid", device, sysName);
    }
    if (!facts.label && !encoded) {
        facts.label = linkNameFor(roots.diskLinks + "/by-label", device, sysName);
    }

    const std::string disk = diskFolder(*folder);
    facts.onExternalLink = hangsOnExternalLink(disk, roots);
    if (const auto removable = readTextFile(disk + "/removable", 64)) {
        if (removable->starts_with('1')) {
            facts.removable = true;
        } else if (removable->starts_with('0')) {
            facts.removable = false;
        }
    }
    // The bus and model are the disk's; a partition's own entry repeats them.
    auto diskProperties = properties;
    if (disk != *folder) {
        if (const auto diskNumber = readTextFile(disk + "/dev", 64)) {
            std::string trimmed = *diskNumber;
            while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) {
                trimmed.pop_back();
            }
            auto found = udevProperties(roots, trimmed);
            if (!found.empty()) {
                diskProperties = std::move(found);
            }
        }
    }
    facts.bus = nonEmpty(diskProperties, "ID_BUS");
    facts.model = nonEmpty(diskProperties, "ID_MODEL");
    return facts;
}

BlockDeviceFacts mountedDeviceFacts(const MountPoint& mount, const BlockDeviceRoots& roots)
{
    if (major(static_cast<dev_t>(mount.device)) != 0) {
        return blockDeviceFacts(mount.device, roots);
    }
    if (!mount.source.starts_with("/dev/") || mount.source == "/dev/root") {
        return {};
    }
    struct stat status {};
    if (::stat(mount.source.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) {
        return {};
    }
    return blockDeviceFacts(static_cast<std::uint64_t>(status.st_rdev), roots);
}

} // namespace korvane::platform
