#include "platform/MountTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

namespace korvane::platform {

namespace {

// mountinfo writes space, tab, newline and backslash in paths as "\" and three
// octal digits.
std::string decodeOctalEscapes(std::string_view field)
{
    std::string decoded;
    decoded.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            decoded.push_back(static_cast<char>(
                ((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        decoded.push_back(field[i]);
    }
    return decoded;
}

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', position);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        position = end;
    }
    return fields;
}

bool parseDecimal(std::string_view text, unsigned& value)
{
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

} // namespace

std::vector<MountPoint> parseMountInfo(std::string_view text)
{
    std::vector<MountPoint> mounts;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        const auto fields = splitFields(text.substr(position, end - position));
        position = end + 1;
        // id, parent, major:minor, root, mount point, options, optional
        // fields..., "-", type, source, super options.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") {
            ++separator;
        }
        if (fields.size() < 7 || separator + 1 >= fields.size()) {
            continue;
        }
        const std::string_view device = fields[2];
        const std::size_t colon = device.find(':');
        unsigned major = 0;
        unsigned minor = 0;
        if (colon == std::string_view::npos || !parseDecimal(device.substr(0, colon), major) ||
            !parseDecimal(device.substr(colon + 1), minor)) {
            continue;
        }
        const std::string path = decodeOctalEscapes(fields[4]);
        if (!path.starts_with('/')) {
            continue;
        }
        const auto hasReadOnlyOption = [](std::string_view options) {
            std::size_t start = 0;
            while (start <= options.size()) {
                const std::size_t end = std::min(options.find(',', start), options.size());
                if (options.substr(start, end - start) == "ro") {
                    return true;
                }
                start = end + 1;
            }
            return false;
        };
        const std::string_view superOptions =
            separator + 3 < fields.size() ? fields[separator + 3] : std::string_view{};
        mounts.push_back(MountPoint{
            .path = path,
            .fileSystemType = std::string(fields[separator + 1]),
            .device = static_cast<std::uint64_t>(makedev(major, minor)),
            .source = separator + 2 < fields.size() ? decodeOctalEscapes(fields[separator + 2])
                                                    : std::string(),
            .root = decodeOctalEscapes(fields[3]),
            .readOnly = hasReadOnlyOption(fields[5]) || hasReadOnlyOption(superOptions),
        });
    }
    return mounts;
}

std::expected<std::vector<MountPoint>, int> readMountTable()
{
    const std::string path(mountTablePath);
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

bool isNetworkFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 17> networkTypes{
        "nfs",         "nfs4",      "cifs",  "smb3",        "smbfs",          "ncpfs",
        "afs",         "9p",        "ceph",  "glusterfs",   "lustre",         "fuse.sshfs",
        "fuse.rclone", "fuse.s3fs", "davfs", "fuse.davfs2", "fuse.gvfsd-fuse"};
    return std::ranges::find(networkTypes, type) != networkTypes.end();
}

} // namespace korvane::platform
