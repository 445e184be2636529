/*
 * Finds the snapshots that Timeshift and snapper keep and works out the space they hold. One road
 * walks mounted folders; the other searches the btrfs trees through one open folder of the volume
 * and so reaches subvolumes that are not mounted. Both use the same record parsers and the same
 * rule for space, and fill one listing with the snapshots, the space of each tool and the first
 * read error. Space on btrfs comes from the quota group files in sysfs, where a missing figure
 * makes a sum unknown, not smaller. Timeshift's rsync snapshots are added last, because their
 * bytes go on top of the space already set.
 */
#include "helper-core/SnapshotLayout.h"

#include "helper-core/FolderUsage.h"
#include "helper-core/SystemPlaces.h"
#include "platform/UniqueFd.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"
#include "support/InternetDateTime.h"
#include "support/LosslessText.h"
#include "support/TrimmedText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <expected>
#include <fcntl.h>
#include <fstream>
#include <linux/btrfs.h>
#include <linux/magic.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace korvane::SnapshotLayout {

namespace {

// No tool writes a record this large.
constexpr std::size_t recordLimit = 64 * 1024;

// None stands for a file that can't be opened as well as for one over the limit; callers treat
// both as no record. An empty file gives an empty text.
std::optional<std::string> readSmallFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    if (content.size() > recordLimit) {
        return std::nullopt;
    }
    return content;
}

// The subfolders of `folder`, ascending; ENOENT as an empty list; another
// failure as its errno.
std::expected<std::vector<std::string>, int> subfolders(const std::string& folder)
{
    // An empty path is a place that isn't there, so it counts like a missing folder and is no
    // error.
    if (folder.empty()) {
        return std::vector<std::string>{};
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        const int error = errno != 0 ? errno : EIO;
        // A plain file in the folder's place also means that the tool keeps nothing here.
        if (error == ENOENT || error == ENOTDIR) {
            return std::vector<std::string>{};
        }
        return std::unexpected(error);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        struct stat status {};
        // lstat does not follow links, so a symbolic link to a folder is left out and can't bring
        // in a snapshot from elsewhere. An entry that can't be examined is skipped.
        if (name != "." && name != ".." &&
            ::lstat(SystemPlaces::childPath(folder, name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            names.emplace_back(name);
        }
    }
    ::closedir(directory);
    // readdir gives no fixed order; sorting makes the listing the same on every run over the same
    // folders.
    std::ranges::sort(names);
    return names;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmedXml(std::string_view text)
{
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The text of the one element `tag` in `xml`; none when there is none, more
// than one, or it is not closed.
std::optional<std::string_view> onlyElementText(std::string_view xml, std::string_view tag)
{
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t start = xml.find(open);
    // A second opening tag makes the value ambiguous, so neither is taken. Only the bare tag
    // matches, not one with attributes.
    if (start == std::string_view::npos || xml.find(open, start + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t from = start + open.size();
    const std::size_t end = xml.find(close, from);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return trimmedXml(xml.substr(from, end - from));
}

// snapper's "yyyy-MM-dd HH:mm:ss" in UTC: the internet date-time's fields
// with a space for its "T" and no zone, read as that.
std::optional<Date> snapperDate(std::string_view text)
{
    // "2024-05-01 12:30:00" has 19 characters with the space at index 10, and becomes
    // "2024-05-01T12:30:00Z".
    if (text.size() != 19 || text[10] != ' ') {
        return std::nullopt;
    }
    std::string internet(text);
    internet[10] = 'T';
    internet += 'Z';
    return parseInternetDateTime(internet);
}

// The bytes of a tool's snapshots, for heldSpace().
struct ToolFigures {
    std::vector<std::optional<std::int64_t>> exclusives;
    std::set<std::uint64_t> subvolumes; // ids, where they are known
};

void noteError(Listing& listing, int error)
{
    // The first error stays; later ones don't replace it, so the listing names what went wrong
    // first.
    if (listing.unreadableError == 0) {
        listing.unreadableError = error;
    }
}

// Adds the rsync snapshots below `folder` and their folder's space, each
// file once (they are linked to each other, not to the live files), to
// Timeshift's.
void addRsync(Listing& listing, const std::string& folder, std::stop_token stop)
{
    const auto names = subfolders(folder);
    if (!names) {
        noteError(listing, names.error());
        return;
    }
    bool any = false;
    for (const std::string& name : *names) {
        const auto info =
            readSmallFile(SystemPlaces::childPath(SystemPlaces::childPath(folder, name), "info.json"));
        // A folder whose record is missing, too large or without a usable date is no snapshot and
        // is passed over without an error.
        if (const auto date = info ? timeshiftDate(*info) : std::nullopt) {
            listing.snapshots.push_back(
                Snapshot{Snapshot::Tool::timeshift, Snapshot::Kind::backup, *date});
            any = true;
        }
    }
    // Without one dated snapshot the folder isn't taken for Timeshift's, and the costly walk
    // through its files is spared.
    if (!any) {
        return;
    }
    HeldSpace& space = listing.timeshiftSpace;
    // Measures the common parent in one go, not snapshot by snapshot: a file linked into three
    // snapshots would otherwise count three times.
    const auto usage = measureFolderUsage(folder, stop);
    if (!usage) {
        noteError(listing, usage.error());
        // The snapshots stay listed, but a sum without the rsync part would be too small, so the
        // space becomes unknown.
        space.bytes.reset();
        return;
    }
    // A space already unknown stays unknown; adding to it would make a partial figure look like
    // the whole.
    if (space.bytes) {
        space.bytes = saturatingAdd(*space.bytes, usage->allocatedBytes);
    }
    if (!usage->isComplete()) {
        // Replaces a shortfall noted earlier for shared data.
        space.shortfall = HeldSpace::Shortfall::unreadable;
    }
}

// Whether two open folders lie on one file system, whose space they share:
// one btrfs (by its id, whichever subvolumes hold them) or one device.
bool shareFileSystem(int first, int second)
{
    struct statfs firstSystem {};
    struct statfs secondSystem {};
    if (::fstatfs(first, &firstSystem) != 0 || ::fstatfs(second, &secondSystem) != 0) {
        return false;
    }
    const bool firstBtrfs = static_cast<unsigned long>(firstSystem.f_type) == BTRFS_SUPER_MAGIC;
    const bool secondBtrfs = static_cast<unsigned long>(secondSystem.f_type) == BTRFS_SUPER_MAGIC;
    if (firstBtrfs || secondBtrfs) {
        // btrfs gives each subvolume a device number of its own, so st_dev would tell two
        // subvolumes of one file system apart. The test of firstID matters: two ids that couldn't
        // be read would compare equal.
        const auto firstID = BtrfsTree::fileSystemID(first);
        return firstBtrfs && secondBtrfs && firstID && firstID == BtrfsTree::fileSystemID(second);
    }
    struct stat firstStatus {};
    struct stat secondStatus {};
    return ::fstat(first, &firstStatus) == 0 && ::fstat(second, &secondStatus) == 0 &&
           firstStatus.st_dev == secondStatus.st_dev;
}

// The btrfs road: every snapshot subvolume the tree search lists on the file
// system of `fd`.
void readSubvolumes(Listing& listing, int fd, const std::string& sysfsRoot, std::stop_token stop)
{
    const auto subvolumes = BtrfsTree::subvolumes(fd, stop);
    // Comes before the result is looked at, so a search cut short by a stop request throws and
    // isn't noted as a read error.
    throwIfCancelled(stop);
    if (!subvolumes) {
        noteError(listing, subvolumes.error());
        return;
    }
    // Points into the list above, which must stay unchanged while this map is in use.
    std::map<std::uint64_t, const BtrfsTree::Subvolume*> byID;
    for (const BtrfsTree::Subvolume& subvolume : *subvolumes) {
        byID[subvolume.id] = &subvolume;
    }

    // A snapshot is the subvolumes in one folder of its tool's layout.
    struct Found {
        Snapshot::Tool tool = Snapshot::Tool::timeshift;
        std::vector<std::uint64_t> subvolumes;
        std::optional<Date> created;
    };
    // The key is the parent's id and the folder's id within it. Timeshift's "@" and "@home" of one
    // date lie in the same folder and so become one snapshot with two subvolumes.
    std::map<std::pair<std::uint64_t, std::uint64_t>, Found> found; // by parent and folder
    // Remembers the answer for each parent, so that a hundred snapper snapshots in one .snapshots
    // cost a single owner lookup.
    std::map<std::uint64_t, bool> ownedByRoot;                       // snapper's .snapshots
    for (const BtrfsTree::Subvolume& subvolume : *subvolumes) {
        throwIfCancelled(stop);
        const auto parent = byID.find(subvolume.parent);
        // A parent that isn't in the list leaves the path empty, and layoutOf then compares the
        // subvolume's path from its very start.
        const std::string_view parentPath =
            parent != byID.end() ? std::string_view(parent->second->path) : std::string_view();
        const auto tool = layoutOf(subvolume, parentPath);
        if (!tool) {
            continue;
        }
        if (*tool == Snapshot::Tool::snapper) {
            // snapper keeps .snapshots owned by root; one an account made is
            // no snapper layout.
            auto [known, added] = ownedByRoot.try_emplace(subvolume.parent, false);
            if (added) {
                constexpr std::uint64_t subvolumeRoot = 256;
                const auto owner = BtrfsTree::ownerOf(fd, subvolume.parent, subvolumeRoot);
                // An owner that can't be read counts as not root, and the subvolumes below it are
                // skipped.
                known->second = owner && *owner == 0;
            }
            if (!known->second) {
                continue;
            }
        }
        Found& snapshot = found[{subvolume.parent, subvolume.folder}];
        snapshot.tool = *tool;
        snapshot.subvolumes.push_back(subvolume.id);
        // Keeps the earliest time of the snapshot's subvolumes, which dates it if its record can't
        // be read.
        if (subvolume.created && (!snapshot.created || *subvolume.created < *snapshot.created)) {
            snapshot.created = subvolume.created;
        }
    }

    const auto fileSystem = BtrfsTree::fileSystemID(fd);
    ToolFigures timeshiftFigures;
    ToolFigures snapperFigures;
    bool anyFigure = false;
    for (const auto& [where, snapshot] : found) {
        throwIfCancelled(stop);
        const bool timeshift = snapshot.tool == Snapshot::Tool::timeshift;
        // Reads the record out of the tree by parent and folder id, so the snapshot need not be
        // mounted.
        const auto record = BtrfsTree::inlineFile(fd, where.first, where.second,
                                                  timeshift ? "info.json" : "info.xml", recordLimit);
        std::optional<SnapperInfo> info;
        if (record) {
            info = timeshift ? timeshiftDate(*record).transform([](Date date) {
                return SnapperInfo{Snapshot::Kind::backup, date};
            })
                             : snapperInfo(*record);
        } else if (record.error() == ENODATA) {
            // Only a mount could read the record: the subvolume's own time
            // dates it, and without snapper's record it counts as a backup.
            if (snapshot.created && isSnapshotDate(static_cast<double>(
                                        snapshot.created->secondsSince1970))) {
                info = SnapperInfo{Snapshot::Kind::backup, *snapshot.created};
            }
        } else if (record.error() != ENOENT && record.error() != EFBIG) {
            noteError(listing, record.error());
        }
        if (!info) {
            continue; // no tool's snapshot, as the folder road skips it too
        }
        listing.snapshots.push_back(Snapshot{snapshot.tool, info->kind, info->date});
        ToolFigures& tool = timeshift ? timeshiftFigures : snapperFigures;
        // Figures are gathered only after the record was accepted, so a folder that is skipped
        // adds neither bytes nor an unknown to its tool.
        for (const std::uint64_t id : snapshot.subvolumes) {
            const auto bytes =
                fileSystem ? readQgroupFigure(*fileSystem, BtrfsTree::quotaGroup(0, id),
                                              "exclusive", sysfsRoot)
                           : std::nullopt;
            // One readable figure from either tool is enough to show that quotas count here.
            anyFigure = anyFigure || bytes.has_value();
            tool.exclusives.push_back(bytes);
            tool.subvolumes.insert(id);
        }
    }

    // If the groups can't be read, the empty map yields no common group and the space falls back
    // to the sum of the subvolumes.
    const auto members = BtrfsTree::quotaGroupMembers(fd).value_or(BtrfsTree::QuotaGroupMembers{});
    const auto space = [&](const ToolFigures& tool) {
        // A group that holds exactly the tool's subvolumes counts data shared among them as well,
        // which their separate figures leave out.
        const auto group = groupHolding(tool.subvolumes, members);
        return heldSpace(tool.exclusives,
                         group && fileSystem
                             ? readQgroupFigure(*fileSystem, *group, "exclusive", sysfsRoot)
                             : std::nullopt);
    };
    listing.timeshiftSpace = space(timeshiftFigures);
    listing.snapperSpace = space(snapperFigures);
    // Without a snapshot that has subvolumes there was no figure to look for, so nothing is said
    // about quotas.
    listing.quotasOff =
        !timeshiftFigures.exclusives.empty() || !snapperFigures.exclusives.empty() ? !anyFigure
                                                                                    : false;
}

} // namespace

// Both bounds are included. Each date passes through here before it is listed, so a damaged record
// can't place a snapshot in 1970 or in a far future.
bool isSnapshotDate(double secondsSince1970)
{
    // 2000-01-01 and 2200-01-01, both 00:00 UTC.
    return std::isfinite(secondsSince1970) && secondsSince1970 >= 946'684'800 &&
           secondsSince1970 <= 7'258'118'400;
}

std::optional<Date> timeshiftDate(std::string_view infoJson)
{
    // The last argument turns exceptions off; text that isn't JSON gives a discarded value, which
    // is no object and fails the next test.
    const nlohmann::json info = nlohmann::json::parse(infoJson, nullptr, false);
    if (!info.is_object() || !info.contains("created")) {
        return std::nullopt;
    }
    const nlohmann::json& created = info["created"];
    std::int64_t seconds = 0;
    // Accepts the time as text or as a number: "1714566600" and 1714566600 both mean 2024-05-01
    // 12:30:00 UTC.
    if (created.is_string()) {
        const std::string& text = created.get_ref<const std::string&>();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The digits must fill the whole text, so "1714566600x" and an empty text are refused.
        if (error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
    } else if (created.is_number_integer()) {
        // An unsigned number beyond the signed range turns negative here, and the date check below
        // refuses it.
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
    if (!isValidUtf8(infoXml)) {
        return std::nullopt;
    }
    // The document is the one element <snapshot>, after the declaration.
    std::string_view document = trimmedXml(infoXml);
    if (document.starts_with("<?xml")) {
        const std::size_t end = document.find("?>");
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        document = trimmedXml(document.substr(end + 2));
    }
    constexpr std::string_view open = "<snapshot>";
    constexpr std::string_view close = "</snapshot>";
    // The two tags can't overlap, because their second characters differ, so the length computed
    // below can't drop under zero.
    if (!document.starts_with(open) || !document.ends_with(close)) {
        return std::nullopt;
    }
    const std::string_view body =
        document.substr(open.size(), document.size() - open.size() - close.size());
    const auto type = onlyElementText(body, "type");
    const auto date = onlyElementText(body, "date");
    if (!type || !date) {
        return std::nullopt;
    }
    SnapperInfo info;
    // snapper makes "pre" and "post" snapshots as a pair around a change, which counts as an
    // update. "single" keeps the default kind, and an unknown type refuses the record.
    if (*type == "pre" || *type == "post") {
        info.kind = Snapshot::Kind::update;
    } else if (*type != "single") {
        return std::nullopt;
    }
    const auto when = snapperDate(*date);
    if (!when || !isSnapshotDate(static_cast<double>(when->secondsSince1970))) {
        return std::nullopt;
    }
    info.date = *when;
    return info;
}

// Only builds paths and doesn't look at the disk; a place that doesn't exist later reads as an
// empty list.
Places placesUnder(const std::string& systemRoot, const std::vector<std::string>& topLevelMounts)
{
    std::string root = systemRoot;
    // "/" becomes an empty text, so the paths start with one slash: "/timeshift/snapshots".
    // "/mnt/" becomes "/mnt".
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    Places places;
    places.timeshiftBtrfs.push_back(root + "/timeshift-btrfs/snapshots");
    for (const std::string& mount : topLevelMounts) {
        // A folder listed twice would have its snapshots and their bytes counted twice.
        if (const std::string folder = SystemPlaces::childPath(mount, "timeshift-btrfs/snapshots");
            std::ranges::find(places.timeshiftBtrfs, folder) == places.timeshiftBtrfs.end()) {
            places.timeshiftBtrfs.push_back(folder);
        }
    }
    places.timeshiftRsync = root + "/timeshift/snapshots";
    places.snapper = root + "/.snapshots";
    return places;
}

// Prefers the exact figure of a common group and otherwise adds up. Figures of 100 and 200 give
// 300 with the shortfall "shared", since data used by both is in neither; a single 100 stands
// without a shortfall. 100 and an unknown give unknown, and no figures at all give 0.
HeldSpace heldSpace(std::span<const std::optional<std::int64_t>> exclusives,
                    std::optional<std::int64_t> exactGroup)
{
    if (exactGroup) {
        return HeldSpace{exactGroup, std::nullopt};
    }
    std::int64_t sum = 0;
    for (const std::optional<std::int64_t>& bytes : exclusives) {
        if (!bytes) {
            return HeldSpace{std::nullopt, std::nullopt};
        }
        sum = saturatingAdd(sum, *bytes);
    }
    return HeldSpace{sum, exclusives.size() > 1 ? std::optional(HeldSpace::Shortfall::shared)
                                                : std::nullopt};
}

std::optional<std::uint64_t> groupHolding(const std::set<std::uint64_t>& subvolumes,
                                          const BtrfsTree::QuotaGroupMembers& members)
{
    // Must come first: a group with no members would match an empty set and be returned.
    if (subvolumes.empty()) {
        return std::nullopt;
    }
    // The subvolumes below each group, through groups of lower levels, found
    // once per group: the map holds the groups in ascending order of level
    // (the level is the id's top 16 bits), so a group's members of lower
    // levels are all known before it. A group that holds a subvolume outside
    // `subvolumes` is only marked (none), as is every group above it, so
    // each set stays as small as `subvolumes` and the whole costs one visit
    // of each relation.
    const auto level = [](std::uint64_t group) { return group >> 48; };
    std::map<std::uint64_t, std::optional<std::set<std::uint64_t>>> below;
    for (const auto& [group, direct] : members) {
        // A subvolume's own group is a member to be counted, not a group to be searched.
        if (level(group) == 0) {
            continue;
        }
        std::optional<std::set<std::uint64_t>> found{std::in_place};
        for (const std::uint64_t member : direct) {
            // A member of the same or a higher level breaks the order that this single pass relies
            // on, so it is ignored.
            if (level(member) >= level(group)) {
                continue;
            }
            if (level(member) == 0) {
                if (!subvolumes.contains(member)) {
                    // For the subvolumes 300 and 301, a group with 300 and 999 is marked here: its
                    // figure would include bytes that aren't the tool's.
                    found.reset();
                    break;
                }
                found->insert(member);
                continue;
            }
            const auto known = below.find(member);
            if (known == below.end()) {
                continue; // a group without members holds nothing
            }
            if (!known->second) {
                found.reset();
                break;
            }
            found->insert(known->second->begin(), known->second->end());
        }
        // The first match is the one with the lowest level and id. A group with only some of the
        // subvolumes doesn't match, but is kept below for the groups above it.
        if (found && *found == subvolumes) {
            return group;
        }
        below.emplace(group, std::move(found));
    }
    return std::nullopt;
}

std::optional<Snapshot::Tool> layoutOf(const BtrfsTree::Subvolume& subvolume,
                                       std::string_view parentPath)
{
    std::vector<std::string_view> components;
    std::string_view rest = subvolume.path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        // Without a further slash, substr takes all that is left, which is the last component.
        components.push_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // A leading or doubled slash leaves an empty component. Refusing it here also keeps the digit
    // test below from passing on an empty text.
    if (std::ranges::any_of(components, [](std::string_view part) { return part.empty(); })) {
        return std::nullopt;
    }
    // Matches "timeshift-btrfs/snapshots/<folder>/@", four components counted from the top level;
    // the folder's name isn't checked, since the record decides later.
    if (subvolume.parent == BtrfsTree::topLevel && components.size() == 4 &&
        components[0] == "timeshift-btrfs" && components[1] == "snapshots") {
        return Snapshot::Tool::timeshift;
    }
    // snapper: "<number>/snapshot" directly in the subvolume that holds it
    // (.snapshots, or a top-level "@snapshots" mounted there); number 0
    // stands for the live system, never a snapshot.
    const std::size_t count = components.size();
    const std::string inParent = parentPath.empty() ? std::string() : std::string(parentPath) + "/";
    // With the parent "@/.snapshots", the path "@/.snapshots/12/snapshot" passes. The comparison
    // of the whole path refuses "@/.snapshots/old/12/snapshot", which lies deeper than snapper
    // puts it.
    if (count < 2 || components[count - 1] != "snapshot" || components[count - 2] == "0" ||
        !std::ranges::all_of(components[count - 2], [](char c) { return c >= '0' && c <= '9'; }) ||
        subvolume.path != inParent + std::string(components[count - 2]) + "/snapshot") {
        return std::nullopt;
    }
    return Snapshot::Tool::snapper;
}

// The folder road, for places that are mounted. The caller supplies the reader of byte figures;
// without one each figure is unknown, and so is the space of a tool that has btrfs snapshots.
Listing read(const Places& places, const QgroupReader& qgroups, std::stop_token stop)
{
    Listing listing;
    ToolFigures timeshift;
    ToolFigures snapper;
    bool anyFigure = false;
    const auto figure = [&](const std::string& subvolume) {
        const auto bytes = qgroups ? qgroups(subvolume) : std::nullopt;
        anyFigure = anyFigure || bytes.has_value();
        return bytes;
    };

    for (const std::string& folder : places.timeshiftBtrfs) {
        const auto names = subfolders(folder);
        if (!names) {
            // One unreadable place doesn't end the listing; its error is kept and the next place
            // is read.
            noteError(listing, names.error());
            continue;
        }
        for (const std::string& name : *names) {
            throwIfCancelled(stop);
            const std::string snapshot = SystemPlaces::childPath(folder, name);
            const auto info = readSmallFile(SystemPlaces::childPath(snapshot, "info.json"));
            const auto date = info ? timeshiftDate(*info) : std::nullopt;
            if (!date) {
                continue;
            }
            // Every subvolume the snapshot holds (@, @home, ...) is its space.
            const auto subvolumes = subfolders(snapshot);
            // A dated snapshot whose subvolumes can't be listed still holds space, so an unknown
            // goes in and keeps the sum from looking complete.
            if (!subvolumes || subvolumes->empty()) {
                timeshift.exclusives.push_back(std::nullopt);
            } else {
                for (const std::string& subvolume : *subvolumes) {
                    timeshift.exclusives.push_back(figure(SystemPlaces::childPath(snapshot, subvolume)));
                }
            }
            listing.snapshots.push_back(
                Snapshot{Snapshot::Tool::timeshift, Snapshot::Kind::backup, *date});
        }
    }

    if (const auto names = subfolders(places.snapper); !names) {
        noteError(listing, names.error());
    } else {
        for (const std::string& name : *names) {
            throwIfCancelled(stop);
            const std::string entry = SystemPlaces::childPath(places.snapper, name);
            const auto info = readSmallFile(SystemPlaces::childPath(entry, "info.xml"));
            const auto parsed = info ? snapperInfo(*info) : std::nullopt;
            // The folder "0" is left out even with a valid record, because it stands for the live
            // system.
            if (!parsed || name == "0") {
                continue;
            }
            listing.snapshots.push_back(Snapshot{Snapshot::Tool::snapper, parsed->kind, parsed->date});
            snapper.exclusives.push_back(figure(SystemPlaces::childPath(entry, "snapshot")));
        }
    }

    // This road looks up no common quota group, so several subvolumes give a sum with the
    // shortfall "shared".
    listing.timeshiftSpace = heldSpace(timeshift.exclusives, std::nullopt);
    listing.snapperSpace = heldSpace(snapper.exclusives, std::nullopt);
    listing.quotasOff = (!timeshift.exclusives.empty() || !snapper.exclusives.empty()) && !anyFigure;
    // Must follow the lines above: they assign the space, and would wipe out the rsync bytes added
    // here.
    addRsync(listing, places.timeshiftRsync, stop);
    // Snapshots with the same date keep the order in which they were found.
    std::ranges::stable_sort(listing.snapshots, {}, &Snapshot::date);
    return listing;
}

// Chooses the road by the volume's file system: btrfs is searched through its trees, while any
// other volume is read by folders, and only if it also holds the system root.
Listing readDataVolume(const std::string& dataVolume, const std::string& systemRoot,
                       const std::string& sysfsRoot, std::stop_token stop)
{
    Listing listing;
    const platform::UniqueFd volume(::open(dataVolume.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statfs fileSystem {};
    if (!volume || ::fstatfs(volume.get(), &fileSystem) != 0) {
        listing.unreadableError = errno != 0 ? errno : EIO;
        return listing;
    }
    const platform::UniqueFd root(::open(systemRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rsync folder is looked up under the system root, so it belongs to this volume only if
    // both share a file system. A root that can't be opened counts as elsewhere.
    const bool rootOnVolume = root && shareFileSystem(volume.get(), root.get());
    if (static_cast<unsigned long>(fileSystem.f_type) == BTRFS_SUPER_MAGIC) {
        readSubvolumes(listing, volume.get(), sysfsRoot, stop);
        if (rootOnVolume) {
            addRsync(listing, placesUnder(systemRoot, {}).timeshiftRsync, stop);
        }
        // Sorted once more steps are done, since both the tree search and the rsync folder add to
        // the list.
        std::ranges::stable_sort(listing.snapshots, {}, &Snapshot::date);
    } else if (rootOnVolume) {
        listing = read(placesUnder(systemRoot, {}), [&](const std::string& path) {
            return readQgroupExclusiveBytes(path, sysfsRoot);
        }, stop);
    }
    return listing;
}

namespace {

// The file system id and subvolume id of the subvolume rooted at `subvolume`.
std::optional<std::pair<std::string, std::uint64_t>> subvolumeOf(const std::string& subvolume)
{
    // O_NOFOLLOW refuses a symbolic link as the last component, so the figures belong to the path
    // itself and not to what a link points at.
    const platform::UniqueFd folder(
        ::open(subvolume.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        return std::nullopt;
    }
    struct statfs fileSystem {};
    struct stat status {};
    constexpr ino_t subvolumeRoot = 256; // BTRFS_FIRST_FREE_OBJECTID
    // Inode 256 marks the root of a subvolume. Without this test an ordinary folder would get the
    // id, and so the bytes, of the subvolume around it.
    if (::fstatfs(folder.get(), &fileSystem) != 0 ||
        static_cast<unsigned long>(fileSystem.f_type) != BTRFS_SUPER_MAGIC ||
        ::fstat(folder.get(), &status) != 0 || status.st_ino != subvolumeRoot) {
        return std::nullopt;
    }
    btrfs_ioctl_ino_lookup_args lookup {};
    // With 0 the kernel looks in the tree that the open folder belongs to and writes that tree's
    // id back into treeid, which is read below.
    lookup.treeid = 0;
    lookup.objectid = subvolumeRoot;
    if (::ioctl(folder.get(), BTRFS_IOC_INO_LOOKUP, &lookup) != 0) {
        return std::nullopt;
    }
    auto id = BtrfsTree::fileSystemID(folder.get());
    if (!id) {
        return std::nullopt;
    }
    return std::pair(std::move(*id), static_cast<std::uint64_t>(lookup.treeid));
}

std::optional<std::int64_t> readNumber(const std::string& file)
{
    const auto text = readSmallFile(file);
    if (!text) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    // The kernel ends its values with a line break: "16384\n" must read as 16384. Only white space
    // at the end is dropped; leading space makes the number invalid.
    while (end != text->data() && std::isspace(static_cast<unsigned char>(end[-1]))) {
        --end;
    }
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // Text after the digits, a negative value and one beyond the signed 64-bit range all give
    // none, so no wrapped figure reaches a sum.
    if (error != std::errc() || stop != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::int64_t> readQgroupFigure(const std::string& fileSystem, std::uint64_t group,
                                             std::string_view name, const std::string& sysfsRoot)
{
    const std::string qgroups = sysfsRoot + "/" + fileSystem + "/qgroups";
    // Kernels that say so: a rescan is due, or simple quotas are on.
    if (readNumber(qgroups + "/inconsistent").value_or(0) != 0) {
        return std::nullopt;
    }
    // A missing mode file passes as well; only a mode that is present and differs from "qgroup"
    // refuses the figure.
    if (const auto mode = readSmallFile(qgroups + "/mode");
        mode && trimmedWhiteSpace(*mode) != "qgroup") {
        return std::nullopt;
    }
    // The folder is named level_id: group 0/257 leads to "0_257/exclusive" and group 1/100 to
    // "1_100/exclusive". The mask keeps the lower 48 bits.
    return readNumber(qgroups + "/" + std::to_string(group >> 48) + "_" +
                      std::to_string(group & ((std::uint64_t{1} << 48) - 1)) + "/" +
                      std::string(name));
}

// Reads the figure of the subvolume's own group, level 0. Exclusive bytes are those no other
// subvolume uses, so they are what deleting this one alone would free.
std::optional<std::int64_t> readQgroupExclusiveBytes(const std::string& subvolume,
                                                     const std::string& sysfsRoot)
{
    const auto found = subvolumeOf(subvolume);
    return found ? readQgroupFigure(found->first, BtrfsTree::quotaGroup(0, found->second),
                                    "exclusive", sysfsRoot)
                 : std::nullopt;
}

// Referenced bytes include data shared with other subvolumes, so adding them up over several
// snapshots would count shared data repeatedly.
std::optional<std::int64_t> readQgroupReferencedBytes(const std::string& subvolume,
                                                      const std::string& sysfsRoot)
{
    const auto found = subvolumeOf(subvolume);
    return found ? readQgroupFigure(found->first, BtrfsTree::quotaGroup(0, found->second),
                                    "referenced", sysfsRoot)
                 : std::nullopt;
}

} // namespace korvane::SnapshotLayout
