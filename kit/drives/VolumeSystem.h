#pragma once

// What the drive finder asks the system about mounted volumes. The live form
// is LinuxVolumeSystem; tests hand in fixed answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The facts the system gives about one volume; each absent when it does not say.
struct VolumeValues {
    std::optional<std::string> uuid;
    std::optional<std::string> localizedName;
    std::optional<std::int64_t> totalBytes;
    std::optional<std::int64_t> availableBytes;
    std::optional<bool> isRootFileSystem;
    std::optional<bool> isLocal;
    std::optional<bool> isReadOnly;
    std::optional<bool> isInternal;
    std::optional<bool> isBrowsable;
    // Names the mounted file system for as long as it stays mounted (the
    // device number), so a cached decision is not reused for another volume
    // mounted later on the same path.
    std::optional<std::string> identifier;
    // For local volumes: "Disk Image" or the device's bus; absent otherwise.
    std::optional<std::string> deviceProtocol;

    bool operator==(const VolumeValues&) const = default;
};

struct MountedVolume {
    std::string path;                   // the mount path
    std::optional<VolumeValues> values; // none when they could not be read

    bool operator==(const MountedVolume&) const = default;
};

class VolumeSystem {
public:
    virtual ~VolumeSystem() = default;

    // The mounted volumes in the system's order, with their values, less the
    // hidden ones (the system's own mounts). None when the system gives no list.
    virtual std::optional<std::vector<MountedVolume>> mountedVolumes() const = 0;
    // The mount paths of every mounted volume, hidden ones included, in the
    // system's order. None when the system gives no list.
    virtual std::optional<std::vector<std::string>> allMountPaths() const = 0;
    // The values of the volume mounted at `volumePath`; none when unknown.
    virtual std::optional<VolumeValues> values(const std::string& volumePath) const = 0;
    // Whether anything (a link included) exists at `path`.
    virtual bool itemExists(const std::string& path) const = 0;
    // The mount path of the volume that holds `path`, as the file system
    // itself says; none when it cannot say.
    virtual std::optional<std::string> volumeHolding(const std::string& path) const = 0;

    // The device number of the file system that holds `path` (its status,
    // links followed); none when the status cannot be read. Reads nothing
    // else, so a decision cached by device is found without reading the
    // mount table.
    virtual std::optional<std::uint64_t> deviceOf(const std::string& path) const = 0;
    // The volume that holds `path` (volumeHolding(), else the longest mount
    // path other than "/" at or above it as a text) with the values its kind
    // needs, all from one reading of the system; capacities are not read.
    // Values are none for "/". None when no mounted volume holds the path.
    virtual std::optional<MountedVolume> volumeForKind(const std::string& path) const = 0;
};

} // namespace korvane
