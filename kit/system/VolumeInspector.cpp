#include "system/VolumeInspector.h"

#include "platform/BlockDevices.h"
#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "platform/PropertyList.h"
#include "platform/RealPath.h"
#include "platform/TextFile.h"
#include "platform/ToolRunning.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "system/ReadOnlyTool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

namespace korvane {

namespace {

using platform::PropertyListValue;

// The mount that holds `path`, found in the table at `mountInfoPath` by the
// path's mount id (platform/EntryMount.h); none when either cannot be read.
std::optional<platform::MountPoint> mountHoldingPath(const std::string& mountInfoPath,
                                                     const std::string& path)
{
    const auto mounts = platform::readMountTable(mountInfoPath);
    if (!mounts) {
        return std::nullopt;
    }
    return platform::mountHolding(path, *mounts).value_or(std::nullopt);
}

// The label of the file system mounted as `mount`: the entry of
// `labelsFolder` that is the device the table lists for it (a file system
// mounted from "/dev/root", which names no file), or that leads to what it
// is mounted from (a btrfs mount lists a device of its own, not its disk's).
std::optional<std::string> linkedLabelOfMount(const std::string& labelsFolder,
                                              const std::optional<platform::MountPoint>& mount)
{
    if (!mount) {
        return std::nullopt;
    }
    const auto source =
        mount->source.starts_with('/') ? platform::realPath(mount->source) : std::nullopt;
    for (const std::string& name :
         platform::folderEntryNames(labelsFolder).value_or(std::vector<std::string>{})) {
        const std::string link = labelsFolder + "/" + name;
        struct stat status {};
        if (::stat(link.c_str(), &status) != 0) {
            continue;
        }
        const bool sameDevice =
            S_ISBLK(status.st_mode) && static_cast<std::uint64_t>(status.st_rdev) == mount->device;
        if (sameDevice || (source && platform::realPath(link) == source)) {
            return platform::decodedUdevName(name);
        }
    }
    return std::nullopt;
}

// The label of the file system mounted as `mount`: a link of the labels
// folder to it, else what udev (or its links) record for the block device
// behind it (on btrfs, the one its source names).
std::optional<std::string> labelOfMount(const VolumeInspector::Sources& sources,
                                        const std::optional<platform::MountPoint>& mount)
{
    if (auto linked = linkedLabelOfMount(sources.labelsFolder, mount)) {
        return linked;
    }
    if (!mount) {
        return std::nullopt;
    }
    return platform::mountedDeviceFacts(*mount, sources.devices).label;
}

// A capacity of the listing: a finite number from 0 to the largest 64-bit
// count, a fraction dropped; anything else counts 0.
std::int64_t capacityInUse(const PropertyListValue& volume)
{
    const PropertyListValue* value = volume.find("CapacityInUse");
    if (!value) {
        return 0;
    }
    if (const auto integer = value->integerValue()) {
        return std::max<std::int64_t>(*integer, 0);
    }
    if (const auto real = value->realValue(); real && std::isfinite(*real) && *real >= 0) {
        return exactInteger<std::int64_t>(std::trunc(*real)).value_or(0);
    }
    return 0;
}

// The value as a list of dictionaries; null when it is not a list or any
// element is not a dictionary.
const PropertyListValue::Array* dictionaryList(const PropertyListValue* value)
{
    const auto* list = value ? value->arrayValue() : nullptr;
    if (!list || !std::all_of(list->begin(), list->end(),
                              [](const auto& element) { return element.dictionaryValue(); })) {
        return nullptr;
    }
    return list;
}

// The volume's roles; none when "Roles" is missing or not a list of texts.
std::vector<std::string> roles(const PropertyListValue& volume)
{
    const auto* list = volume.find("Roles") ? volume.find("Roles")->arrayValue() : nullptr;
    std::vector<std::string> result;
    if (!list) {
        return result;
    }
    for (const auto& element : *list) {
        auto text = element.stringValue();
        if (!text) {
            return {};
        }
        result.push_back(std::move(*text));
    }
    return result;
}

// The first "disk" followed by at least one digit, with all its digits.
std::optional<std::string> containerDisk(std::string_view device)
{
    for (std::size_t at = device.find("disk"); at != std::string_view::npos;
         at = device.find("disk", at + 1)) {
        std::size_t end = at + 4;
        while (end < device.size() && device[end] >= '0' && device[end] <= '9') {
            ++end;
        }
        if (end > at + 4) {
            return std::string(device.substr(at, end - at));
        }
    }
    return std::nullopt;
}

} // namespace

VolumeInspector::VolumeInspector(Sources sources)
    : m_sources(std::move(sources))
{
}

std::expected<VolumeStats, VolumeError> VolumeInspector::stats(const std::string& path) const
{
    const auto capacity =
        m_sources.capacity ? m_sources.capacity(path) : platform::fileSystemCapacity(path);
    if (!capacity) {
        return std::unexpected(VolumeError{VolumeError::Kind::systemError, capacity.error()});
    }
    if (capacity->totalBytes <= 0) {
        return std::unexpected(VolumeError{VolumeError::Kind::unavailable});
    }
    const std::int64_t available = std::max<std::int64_t>(capacity->availableBytes, 0);

    VolumeStats stats;
    stats.totalBytes = capacity->totalBytes;
    stats.availableBytes = available;
    stats.importantAvailableBytes = available;
    stats.opportunisticAvailableBytes = available;
    stats.reservedBytes = std::max<std::int64_t>(capacity->reservedBytes, 0);
    stats.reservedForRoot = capacity->reservedForRoot;
    // One look at the mount table serves both the format and the label.
    const auto mount = mountHoldingPath(m_sources.mountInfo, path);
    if (mount && !mount->fileSystemType.empty()) {
        stats.formatDescription = mount->fileSystemType;
    }
    stats.name = labelOfMount(m_sources, mount).value_or(startupDiskName());
    return stats;
}

std::string VolumeInspector::startupDiskName()
{
    return localized("Startup Disk", "Name for the startup disk when the system gives none");
}

std::optional<std::string> VolumeInspector::startupDevice() const
{
    auto mounts = platform::readMountTable(m_sources.mountInfo);
    if (!mounts) {
        return std::nullopt;
    }
    std::optional<std::string> source;
    for (auto& entry : *mounts) {
        if (entry.path == "/") {
            source = std::move(entry.source);
        }
    }
    return source;
}

std::optional<std::string> VolumeInspector::volumeLabel(const std::string& path) const
{
    return labelOfMount(m_sources, mountHoldingPath(m_sources.mountInfo, path));
}

std::optional<StartupVolumes> VolumeInspector::startupVolumes(std::string_view apfsList,
                                                              std::string_view device)
{
    const auto disk = containerDisk(device);
    if (!disk) {
        return std::nullopt;
    }
    const auto list = platform::parsePropertyList(apfsList);
    if (!list || !list->dictionaryValue()) {
        return std::nullopt;
    }
    const auto* containers = dictionaryList(list->find("Containers"));
    if (!containers) {
        return std::nullopt;
    }
    const auto container = std::find_if(containers->begin(), containers->end(), [&](const auto& c) {
        return c.stringFor("ContainerReference") == disk;
    });
    if (container == containers->end()) {
        return std::nullopt;
    }
    const auto* volumes = dictionaryList(container->find("Volumes"));
    if (!volumes) {
        return std::nullopt;
    }
    const auto hasAny = [](const std::vector<std::string>& roles,
                           std::initializer_list<std::string_view> set) {
        return std::any_of(roles.begin(), roles.end(), [&](const std::string& role) {
            return std::find(set.begin(), set.end(), role) != set.end();
        });
    };
    StartupVolumes sizes;
    for (const auto& volume : *volumes) {
        const auto volumeRoles = roles(volume);
        const std::int64_t bytes = capacityInUse(volume);
        if (hasAny(volumeRoles, {"System", "Recovery"})) {
            sizes.macOSBytes = saturatingAdd(sizes.macOSBytes, bytes);
        }
        if (hasAny(volumeRoles, {"Preboot", "Update"})) {
            sizes.startupAndUpdateBytes = saturatingAdd(sizes.startupAndUpdateBytes, bytes);
        }
        if (hasAny(volumeRoles, {"VM"})) {
            sizes.swapBytes = saturatingAdd(sizes.swapBytes, bytes);
        }
    }
    return sizes;
}

std::optional<std::string> VolumeInspector::dataVolumeName(const platform::ToolRunning& tools,
                                                           std::stop_token stop) const
{
    const auto output = tools.run(ReadOnlyTool::diskutilDataVolumeInfo(),
                                  ReadOnlyTool::diskutilDataVolumeInfoTimeout, std::move(stop));
    if (output && output->succeeded()) {
        const auto info = platform::parsePropertyList(output->standardOutput);
        if (info) {
            if (auto name = info->stringFor("VolumeName"); name && !name->empty()) {
                return name;
            }
        }
    }
    return volumeLabel("/System/Volumes/Data");
}

} // namespace korvane
