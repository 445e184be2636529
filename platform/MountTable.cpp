#include "platform/MountTable.h"

#include "support/PathNesting.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/sysmacros.h>

namespace korvane::platform {

namespace {

// The kernel writes space, tab, newline and backslash in these fields as "\"
// and three octal digits. None when an escape names no byte (above \377) or
// the text would hold a NUL, which no path or name can, or, where
// `backslashesEscaped`, a backslash stands without its three digits: such a
// line was not written by the kernel. The source is the one field a file
// system may write itself, so a backslash there is taken as it stands.
std::optional<std::string> decodedField(std::string_view field, bool backslashesEscaped)
{
    std::string decoded;
    decoded.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            const int value =
                ((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0');
            if (value > 0377) {
                return std::nullopt;
            }
            decoded.push_back(static_cast<char>(value));
            i += 3;
            continue;
        }
        if (field[i] == '\\' && backslashesEscaped) {
            return std::nullopt;
        }
        decoded.push_back(field[i]);
    }
    if (decoded.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return decoded;
}

// The fields of a line, split at every single space as the kernel writes
// them: an empty source (a file system mounted from "") is an empty field
// between two spaces, not a missing one.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return fields;
}

// A number as the kernel prints an unsigned value: decimal digits, no sign,
// no leading zero but in "0" itself, of at most `bits` bits.
std::optional<unsigned> kernelNumber(std::string_view text, unsigned bits)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() < '0' || text.front() > '9' ||
        (text.size() > 1 && text.front() == '0') || error != std::errc() ||
        end != text.data() + text.size() || value >= (1ULL << bits)) {
        return std::nullopt;
    }
    return value;
}

// One of the optional fields the kernel writes about a mount's propagation:
// "shared:N", "master:N", "propagate_from:N" or "unbindable".
bool isOptionalField(std::string_view field)
{
    if (field == "unbindable") {
        return true;
    }
    for (const std::string_view tag : {"shared:", "master:", "propagate_from:"}) {
        if (field.starts_with(tag)) {
            return kernelNumber(field.substr(tag.size()), 31).has_value();
        }
    }
    return false;
}

// The folder of the file system mounted here: a path from the file
// system's root, or the name the kernel gives a file of a pseudo file
// system bound to a path ("net:[4026532233]" for a namespace).
bool isRootField(std::string_view root)
{
    if (root.starts_with('/')) {
        return true;
    }
    const std::size_t open = root.find(":[");
    if (open == 0 || open == std::string_view::npos || !root.ends_with(']')) {
        return false;
    }
    return std::ranges::all_of(root.substr(0, open), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool hasReadOnlyOption(std::string_view options)
{
    std::size_t start = 0;
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        if (options.substr(start, end - start) == "ro") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::optional<MountPoint> parsedLine(std::string_view line)
{
    const auto fields = splitFields(line);
    // id, parent, major:minor, root, mount point, options, optional
    // fields..., "-", type, source, super options (the last may be missing).
    std::size_t separator = 6;
    while (separator < fields.size() && isOptionalField(fields[separator])) {
        ++separator;
    }
    if (separator + 2 >= fields.size() || fields[separator] != "-" ||
        separator + 4 < fields.size()) {
        return std::nullopt;
    }
    if (!kernelNumber(fields[0], 31) || !kernelNumber(fields[1], 31)) {
        return std::nullopt;
    }
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    // The kernel's device numbers: a 12-bit major and a 20-bit minor.
    const auto major = kernelNumber(device.substr(0, colon), 12);
    const auto minor = kernelNumber(device.substr(colon + 1), 20);
    auto path = decodedField(fields[4], true);
    auto root = decodedField(fields[3], true);
    auto type = decodedField(fields[separator + 1], true);
    auto source = decodedField(fields[separator + 2], false);
    if (!major || !minor || !path || !path->starts_with('/') || !root || !isRootField(*root) ||
        !type || type->empty() || *type == "-" || !source) {
        return std::nullopt;
    }
    const std::string_view superOptions =
        separator + 3 < fields.size() ? fields[separator + 3] : std::string_view{};
    return MountPoint{
        .path = std::move(*path),
        .fileSystemType = std::move(*type),
        .device = static_cast<std::uint64_t>(makedev(*major, *minor)),
        .source = std::move(*source),
        .root = std::move(*root),
        .readOnly = hasReadOnlyOption(fields[5]) || hasReadOnlyOption(superOptions),
    };
}

} // namespace

std::vector<MountPoint> parseMountInfo(std::string_view text)
{
    std::vector<MountPoint> mounts;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        if (auto mount = parsedLine(text.substr(position, end - position))) {
            mounts.push_back(std::move(*mount));
        }
        position = end + 1;
    }
    return mounts;
}

std::expected<std::vector<MountPoint>, int> readMountTable()
{
    return readMountTable(std::string(mountTablePath));
}

std::expected<std::vector<MountPoint>, int> readMountTable(const std::string& path)
{
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::unexpected(errno != 0 ? errno : EIO);
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return std::unexpected(EIO);
    }
    return parseMountInfo(text.str());
}

std::vector<MountPoint> currentMountTable()
{
    return readMountTable().value_or(std::vector<MountPoint>{});
}

bool isVirtualFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 21> virtualTypes{
        "proc",    "sysfs",   "devtmpfs",    "devpts", "cgroup",     "cgroup2",   "securityfs",
        "debugfs", "tracefs", "pstore",      "bpf",    "mqueue",     "hugetlbfs", "configfs",
        "fusectl", "autofs",  "binfmt_misc", "nsfs",   "rpc_pipefs", "efivarfs",  "selinuxfs"};
    for (std::string_view candidate : virtualTypes) {
        if (type == candidate) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> otherVolumeHolding(std::string_view path,
                                              const std::vector<MountPoint>& mounts,
                                              std::optional<std::uint64_t> homeDevice)
{
    const MountPoint* holder = nullptr;
    for (const MountPoint& mount : mounts) {
        if (isAtOrBelow(path, mount.path) &&
            (!holder || mount.path.size() >= holder->path.size())) {
            holder = &mount;
        }
    }
    if (!holder || holder->path == "/" || isVirtualFileSystem(holder->fileSystemType)) {
        return std::nullopt;
    }
    if (isAtOrBelow(holder->path, "/media") || isAtOrBelow(holder->path, "/run/media") ||
        isAtOrBelow(holder->path, "/mnt")) {
        return holder->path;
    }
    if (isMemoryFileSystem(holder->fileSystemType) ||
        (homeDevice && holder->device == *homeDevice)) {
        return std::nullopt;
    }
    return holder->path;
}

bool isMemoryFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 8> memoryTypes{
        "tmpfs", "ramfs", "overlay", "squashfs", "fuse.portal", "fuse.lxcfs", "zram", "erofs"};
    return std::ranges::find(memoryTypes, type) != memoryTypes.end();
}

bool isNetworkFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 17> networkTypes{
        "nfs",         "nfs4",      "cifs",  "smb3",        "smbfs",          "ncpfs",
        "afs",         "9p",        "ceph",  "glusterfs",   "lustre",         "fuse.sshfs",
        "fuse.rclone", "fuse.s3fs", "davfs", "fuse.davfs2", "fuse.gvfsd-fuse"};
    return std::ranges::find(networkTypes, type) != networkTypes.end();
}

} // namespace korvane::platform
