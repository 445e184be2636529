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

// The kernel writes space, tab, line feed and backslash in these fields as
// "\" and three octal digits (\040, \011, \012, \134) and every other byte
// as it is. None for a field it could not have written that way: a raw tab,
// an escape of another byte, a NUL. The source is the one field a file
// system may write itself: a backslash there that starts no escape is taken
// as it stands, and an escape of any byte but NUL is decoded.
std::optional<std::string> decodedField(std::string_view field, bool writtenByKernel)
{
    std::string decoded;
    decoded.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            const int value =
                ((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0');
            if (value > 0377 ||
                (writtenByKernel && value != ' ' && value != '\t' && value != '\n' &&
                 value != '\\')) {
                return std::nullopt;
            }
            decoded.push_back(static_cast<char>(value));
            i += 3;
            continue;
        }
        if ((field[i] == '\\' || field[i] == '\t') && writtenByKernel) {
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

// The optional fields the kernel writes about a mount's propagation, in its
// order and each at most once: "shared:N", then "master:N" with perhaps
// "propagate_from:N" (another group than the master's), or "unbindable"
// alone (an unbindable mount is neither shared nor a slave). Group ids
// start at 1.
bool arePropagationFields(const std::vector<std::string_view>& fields)
{
    const auto group = [](std::string_view field, std::string_view tag) -> std::optional<unsigned> {
        if (!field.starts_with(tag)) {
            return std::nullopt;
        }
        const auto number = kernelNumber(field.substr(tag.size()), 31);
        return number && *number > 0 ? number : std::nullopt;
    };
    if (fields.size() == 1 && fields[0] == "unbindable") {
        return true;
    }
    std::size_t next = 0;
    if (next < fields.size() && group(fields[next], "shared:")) {
        ++next;
    }
    if (next < fields.size()) {
        const auto master = group(fields[next], "master:");
        if (!master) {
            return false;
        }
        ++next;
        if (next < fields.size()) {
            const auto from = group(fields[next], "propagate_from:");
            if (!from || *from == *master) {
                return false;
            }
            ++next;
        }
    }
    return next == fields.size();
}

// Whether `path` is a path the kernel prints: absolute, and no component
// empty (no "//", no trailing "/") or ".". ".." only where `leadingUp`
// allows it, and then only before every other component.
bool isPrintedPath(std::string_view path, bool leadingUp)
{
    if (!path.starts_with('/')) {
        return false;
    }
    if (path == "/") {
        return true;
    }
    bool up = leadingUp;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == ".") {
            return false;
        }
        if (component == "..") {
            if (!up) {
                return false;
            }
        } else {
            up = false;
        }
        start = end + 1;
    }
    return true;
}

// The folder of the file system mounted here: a path from the file
// system's root, which may climb above the reader's own root with leading
// ".." (a cgroup mounted outside the reader's cgroup namespace) and ends in
// "//deleted" when the folder or file bound here was removed; or the name
// the kernel gives a namespace file bound to a path ("net:[4026532233]").
bool isRootField(std::string_view root)
{
    constexpr std::string_view deleted = "//deleted";
    if (root.starts_with('/')) {
        if (root.ends_with(deleted) && root.size() > deleted.size()) {
            root.remove_suffix(deleted.size());
        }
        return isPrintedPath(root, true);
    }
    const std::size_t open = root.find(":[");
    if (open == 0 || open == std::string_view::npos || !root.ends_with(']')) {
        return false;
    }
    const std::string_view number = root.substr(open + 2, root.size() - open - 3);
    return std::ranges::all_of(root.substr(0, open),
                               [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }) &&
           kernelNumber(number, 32).has_value();
}

// "ro" or "rw", then the flags the kernel adds, each a lower-case word once
// (",nosuid,nodev,relatime").
bool isMountOptions(std::string_view options)
{
    std::vector<std::string_view> seen;
    std::size_t start = 0;
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        const std::string_view option = options.substr(start, end - start);
        if (seen.empty() ? (option != "ro" && option != "rw")
                         : (option.empty() || option == "ro" || option == "rw" ||
                            !std::ranges::all_of(option, [](char c) { return c >= 'a' && c <= 'z'; }) ||
                            std::ranges::find(seen, option) != seen.end())) {
            return false;
        }
        seen.push_back(option);
        start = end + 1;
    }
    return true;
}

bool hasReadOnlyOption(std::string_view options)
{
    return options == "ro" || options.starts_with("ro,");
}

std::optional<MountPoint> parsedLine(std::string_view line)
{
    const auto fields = splitFields(line);
    // id, parent, major:minor, root, mount point, options, optional
    // fields..., "-", type, source, super options.
    const auto separatorField = std::find(fields.begin() + std::min<std::size_t>(6, fields.size()),
                                          fields.end(), std::string_view("-"));
    const auto separator = static_cast<std::size_t>(separatorField - fields.begin());
    if (fields.size() < 10 || separator + 4 != fields.size() ||
        !arePropagationFields({fields.begin() + 6, separatorField})) {
        return std::nullopt;
    }
    const auto mountID = kernelNumber(fields[0], 31);
    const auto parentID = kernelNumber(fields[1], 31);
    if (!mountID || !parentID) {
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
    const std::string_view superOptions = fields[separator + 3];
    if (!major || !minor || !path || !isPrintedPath(*path, false) || !root ||
        !isRootField(*root) || !type || type->empty() || *type == "-" || !source ||
        !isMountOptions(fields[5]) ||
        (superOptions != "ro" && superOptions != "rw" && !superOptions.starts_with("ro,") &&
         !superOptions.starts_with("rw,"))) {
        return std::nullopt;
    }
    return MountPoint{
        .path = std::move(*path),
        .fileSystemType = std::move(*type),
        .device = static_cast<std::uint64_t>(makedev(*major, *minor)),
        .source = std::move(*source),
        .root = std::move(*root),
        .readOnly = hasReadOnlyOption(fields[5]) || hasReadOnlyOption(superOptions),
        .mountID = *mountID,
        .parentID = *parentID,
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
