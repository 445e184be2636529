#include "helper-core/SnapshotLayout.h"

#include "helper-core/FolderUsage.h"
#include "helper-core/SystemPlaces.h"
#include "platform/UniqueFd.h"
#include "support/CheckedNumber.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <expected>
#include <fstream>
#include <iomanip>
#include <linux/btrfs.h>
#include <linux/magic.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace korvane::SnapshotLayout {

namespace {

std::optional<std::string> readSmallFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    if (content.size() > 64 * 1024) {
        return std::nullopt; // no tool writes a record this large
    }
    return content;
}

// The subfolders of `folder`, ascending; ENOENT as an empty list; another
// failure as its errno.
std::expected<std::vector<std::string>, int> subfolders(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        const int error = errno != 0 ? errno : EIO;
        if (error == ENOENT || error == ENOTDIR) {
            return std::vector<std::string>{};
        }
        return std::unexpected(error);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        struct stat status {};
        if (name != "." && name != ".." &&
            ::lstat(SystemPlaces::childPath(folder, name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            names.emplace_back(name);
        }
    }
    ::closedir(directory);
    std::ranges::sort(names);
    return names;
}

std::optional<std::int64_t> add(std::optional<std::int64_t> sum, std::optional<std::int64_t> bytes)
{
    if (!sum || !bytes) {
        return std::nullopt;
    }
    return saturatingAdd(*sum, *bytes);
}

std::optional<std::string> tagText(std::string_view xml, std::string_view tag)
{
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t start = xml.find(open);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t from = start + open.size();
    const std::size_t end = xml.find(close, from);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view text = xml.substr(from, end - from);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

} // namespace

bool isSnapshotDate(double secondsSince1970)
{
    // 2000-01-01 and 2200-01-01, both 00:00 UTC.
    return std::isfinite(secondsSince1970) && secondsSince1970 >= 946'684'800 &&
           secondsSince1970 <= 7'258'118'400;
}

std::optional<Date> timeshiftDate(std::string_view infoJson)
{
    const nlohmann::json info = nlohmann::json::parse(infoJson, nullptr, false);
    if (!info.is_object() || !info.contains("created")) {
        return std::nullopt;
    }
    const nlohmann::json& created = info["created"];
    std::int64_t seconds = 0;
    if (created.is_string()) {
        const std::string& text = created.get_ref<const std::string&>();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
    } else if (created.is_number_integer()) {
        seconds = created.get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    if (!isSnapshotDate(static_cast<double>(seconds))) {
        return std::nullopt;
    }
    return Date::fromSecondsSince1970(static_cast<double>(seconds));
}

std::optional<SnapperInfo> snapperInfo(std::string_view infoXml)
{
    const auto type = tagText(infoXml, "type");
    const auto date = tagText(infoXml, "date");
    if (!type || !date) {
        return std::nullopt;
    }
    SnapperInfo info;
    if (*type == "pre" || *type == "post") {
        info.kind = Snapshot::Kind::update;
    } else if (*type != "single") {
        return std::nullopt;
    }
    std::tm parts {};
    std::istringstream reader(*date);
    reader >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
    if (reader.fail()) {
        return std::nullopt;
    }
    const std::time_t seconds = ::timegm(&parts);
    if (seconds < 946'684'800) {
        return std::nullopt;
    }
    info.date = Date::fromSecondsSince1970(static_cast<double>(seconds));
    return info;
}

Places placesUnder(const std::string& systemRoot, const std::vector<std::string>& topLevelMounts)
{
    std::string root = systemRoot;
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    Places places;
    places.timeshiftBtrfs.push_back(root + "/timeshift-btrfs/snapshots");
    for (const std::string& mount : topLevelMounts) {
        if (const std::string folder = SystemPlaces::childPath(mount, "timeshift-btrfs/snapshots");
            std::ranges::find(places.timeshiftBtrfs, folder) == places.timeshiftBtrfs.end()) {
            places.timeshiftBtrfs.push_back(folder);
        }
    }
    places.timeshiftRsync = root + "/timeshift/snapshots";
    places.snapper = root + "/.snapshots";
    return places;
}

Listing read(const Places& places, const QgroupReader& qgroups, std::stop_token stop)
{
    Listing listing;
    const auto note = [&listing](int error) {
        if (listing.unreadableError == 0) {
            listing.unreadableError = error;
        }
    };

    for (const std::string& folder : places.timeshiftBtrfs) {
        const auto names = subfolders(folder);
        if (!names) {
            note(names.error());
            continue;
        }
        for (const std::string& name : *names) {
            const std::string snapshot = SystemPlaces::childPath(folder, name);
            const auto info = readSmallFile(SystemPlaces::childPath(snapshot, "info.json"));
            const auto date = info ? timeshiftDate(*info) : std::nullopt;
            if (!date) {
                continue;
            }
            // Every subvolume the snapshot holds (@, @home, ...) is its space.
            std::optional<std::int64_t> bytes = 0;
            const auto subvolumes = subfolders(snapshot);
            if (!subvolumes || subvolumes->empty()) {
                bytes = std::nullopt;
            } else {
                for (const std::string& subvolume : *subvolumes) {
                    bytes = add(bytes, qgroups ? qgroups(SystemPlaces::childPath(snapshot, subvolume))
                                               : std::nullopt);
                }
            }
            listing.snapshots.push_back(
                Snapshot{Snapshot::Tool::timeshift, Snapshot::Kind::backup, *date, bytes});
        }
    }

    if (const auto names = subfolders(places.timeshiftRsync); !names) {
        note(names.error());
    } else if (!names->empty()) {
        bool any = false;
        for (const std::string& name : *names) {
            const auto info = readSmallFile(SystemPlaces::childPath(SystemPlaces::childPath(places.timeshiftRsync, name), "info.json"));
            if (const auto date = info ? timeshiftDate(*info) : std::nullopt) {
                listing.snapshots.push_back(
                    Snapshot{Snapshot::Tool::timeshift, Snapshot::Kind::backup, *date, {}});
                any = true;
            }
        }
        if (any) {
            // Linked to each other, not to the live files: their folder's
            // space, each file once, is what they hold together.
            if (const auto usage = measureFolderUsage(places.timeshiftRsync, stop)) {
                listing.rsyncBytes = usage->allocatedBytes;
                listing.rsyncIsComplete = usage->isComplete();
            } else {
                note(usage.error());
            }
        }
    }

    if (const auto names = subfolders(places.snapper); !names) {
        note(names.error());
    } else {
        for (const std::string& name : *names) {
            const std::string entry = SystemPlaces::childPath(places.snapper, name);
            const auto info = readSmallFile(SystemPlaces::childPath(entry, "info.xml"));
            const auto parsed = info ? snapperInfo(*info) : std::nullopt;
            if (!parsed || name == "0") {
                continue;
            }
            listing.snapshots.push_back(
                Snapshot{Snapshot::Tool::snapper, parsed->kind, parsed->date,
                         qgroups ? qgroups(SystemPlaces::childPath(entry, "snapshot")) : std::nullopt});
        }
    }

    std::ranges::stable_sort(listing.snapshots, {}, &Snapshot::date);
    return listing;
}

namespace {

// The figure `name` of the quota group of the subvolume rooted at `subvolume`.
std::optional<std::int64_t> readQgroupFigure(const std::string& subvolume,
                                             const std::string& sysfsRoot, std::string_view name)
{
    const platform::UniqueFd folder(
        ::open(subvolume.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        return std::nullopt;
    }
    struct statfs fileSystem {};
    struct stat status {};
    constexpr ino_t subvolumeRoot = 256; // BTRFS_FIRST_FREE_OBJECTID
    if (::fstatfs(folder.get(), &fileSystem) != 0 ||
        static_cast<unsigned long>(fileSystem.f_type) != BTRFS_SUPER_MAGIC ||
        ::fstat(folder.get(), &status) != 0 || status.st_ino != subvolumeRoot) {
        return std::nullopt;
    }
    btrfs_ioctl_ino_lookup_args lookup {};
    lookup.treeid = 0;
    lookup.objectid = subvolumeRoot;
    btrfs_ioctl_fs_info_args info {};
    if (::ioctl(folder.get(), BTRFS_IOC_INO_LOOKUP, &lookup) != 0 ||
        ::ioctl(folder.get(), BTRFS_IOC_FS_INFO, &info) != 0) {
        return std::nullopt;
    }
    char uuid[37] = {};
    std::snprintf(uuid, sizeof uuid,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  info.fsid[0], info.fsid[1], info.fsid[2], info.fsid[3], info.fsid[4],
                  info.fsid[5], info.fsid[6], info.fsid[7], info.fsid[8], info.fsid[9],
                  info.fsid[10], info.fsid[11], info.fsid[12], info.fsid[13], info.fsid[14],
                  info.fsid[15]);
    const std::string file = sysfsRoot + "/" + uuid + "/qgroups/0_" +
                             std::to_string(lookup.treeid) + "/" + std::string(name);
    const auto text = readSmallFile(file);
    if (!text) {
        return std::nullopt;
    }
    std::int64_t bytes = 0;
    const char* end = text->data() + text->size();
    while (end != text->data() && std::isspace(static_cast<unsigned char>(end[-1]))) {
        --end;
    }
    const auto [stop, error] = std::from_chars(text->data(), end, bytes);
    if (error != std::errc() || stop != end || bytes < 0) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<std::int64_t> readQgroupExclusiveBytes(const std::string& subvolume,
                                                     const std::string& sysfsRoot)
{
    return readQgroupFigure(subvolume, sysfsRoot, "exclusive");
}

std::optional<std::int64_t> readQgroupReferencedBytes(const std::string& subvolume,
                                                      const std::string& sysfsRoot)
{
    return readQgroupFigure(subvolume, sysfsRoot, "referenced");
}

} // namespace korvane::SnapshotLayout
