#include "records/FolderSizes.h"

#include "platform/EntryMount.h"
#include "platform/RealPath.h"
#include "records/ByteCount.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace korvane {

namespace {

// The components of a path cut at every "/", empty pieces dropped: "a//b/"
// gives "a" and "b".
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string_view>& parts, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i > 0) {
            path.push_back('/');
        }
        path.append(parts[i]);
    }
    return path;
}

template <class Map, class Keep>
std::optional<Map> filtered(const std::optional<Map>& map, Keep keep)
{
    if (!map) {
        return std::nullopt;
    }
    Map kept;
    for (const auto& entry : *map) {
        if (keep(entry.first)) {
            kept.insert(entry);
        }
    }
    return kept;
}

template <class Map> std::optional<Map> nonEmpty(std::optional<Map> map)
{
    if (map && map->empty()) {
        return std::nullopt;
    }
    return map;
}

// The canonical absolute path, or `path` itself when it cannot be resolved.
std::string resolved(const std::string& path)
{
    return platform::realPath(path).value_or(path);
}

} // namespace

std::set<std::string> FolderSizes::setAside() const
{
    std::set<std::string> paths(unreadable.begin(), unreadable.end());
    if (partial) {
        paths.insert(partial->begin(), partial->end());
    }
    return paths;
}

FolderSizes FolderSizes::compacted() const
{
    std::set<std::string> keep = setAside();
    if (pinned) {
        keep.insert(pinned->begin(), pinned->end());
    }

    FolderSizes result;
    for (const auto& [path, size] : bytes) {
        const bool shallowOutsideRoots = !libraryArea(path) && components(path).size() != 2;
        if (keep.contains(path) || size >= compactionKeepBytes || shallowOutsideRoots ||
            isNestedRoot(path)) {
            result.bytes.emplace(path, size);
        }
    }
    const auto isKept = [&](const std::string& path) { return result.bytes.contains(path); };

    result.labels = nonEmpty(filtered(labels, isKept));
    result.ids = nonEmpty(filtered(
        ids, [&](const std::string& path) { return isKept(path) && appFolder(path) == path; }));
    // An empty map of cloud-only bytes still says that they were measured.
    result.cloudOnly = filtered(cloudOnly, isKept);
    result.unreadable = unreadable;
    result.pinned = pinned;
    result.partial = partial;
    result.sharedCountedAgain = sharedCountedAgain;
    return result;
}

bool FolderSizes::isNestedRoot(std::string_view path)
{
    return std::ranges::any_of(appDataRoots, [&](const AppDataRoot& row) {
        // Library is never measured whole: only the base folders of a Linux
        // home hold roots.
        return row.root == path && row.root.starts_with('.') && top(path) != path;
    });
}

std::optional<std::int64_t>
FolderSizes::sizeBesideRoots(const std::map<std::string, std::int64_t>& bytes,
                             std::string_view path)
{
    const auto found = bytes.find(std::string(path));
    if (found == bytes.end()) {
        return std::nullopt;
    }
    std::int64_t size = found->second;
    for (const AppDataRoot& row : appDataRoots) {
        if (isNestedRoot(row.root) && top(row.root) == path) {
            if (const auto root = bytes.find(std::string(row.root)); root != bytes.end()) {
                size = saturatingSubtract(size, root->second);
            }
        }
    }
    return std::max<std::int64_t>(0, size);
}

std::optional<std::string> FolderSizes::libraryArea(std::string_view path)
{
    for (const auto& row : appDataRoots) {
        if (isBelow(path, row.root)) {
            return std::string(row.root);
        }
    }
    return std::nullopt;
}

std::optional<std::string> FolderSizes::appFolder(std::string_view path)
{
    const auto root = libraryArea(path);
    if (!root) {
        return std::nullopt;
    }
    const auto parts = components(path);
    const std::size_t depth = components(*root).size() + 1;
    if (parts.size() < depth) {
        return std::nullopt;
    }
    return joined(parts, depth);
}

std::string FolderSizes::top(std::string_view path)
{
    const auto parts = components(path);
    return parts.empty() ? std::string(path) : std::string(parts.front());
}

std::string FolderSizes::standardFolderName(std::string_view name)
{
    if (name == "Desktop") {
        return localized("Desktop", "Finder's name for the Desktop folder");
    }
    if (name == "Documents") {
        return localized("Documents", "Finder's name for the Documents folder");
    }
    if (name == "Downloads") {
        return localized("Downloads", "Finder's name for the Downloads folder");
    }
    if (name == "Movies") {
        return localized("Movies", "Finder's name for the Movies folder");
    }
    if (name == "Music") {
        return localized("Music", "Finder's name for the Music folder");
    }
    if (name == "Pictures") {
        return localized("Pictures", "Finder's name for the Pictures folder");
    }
    if (name == "Public") {
        return localized("Public", "Finder's name for the Public folder");
    }
    if (name == "Library") {
        return localized("Library", "Finder's name for the Library folder");
    }
    if (name == "Applications") {
        return localized("Applications", "Finder's name for the Applications folder");
    }
    return std::string(name);
}

std::string
FolderSizes::displayName(std::string_view path,
                         const std::optional<std::map<std::string, std::string>>& labels)
{
    const auto parts = components(path);
    if (parts.empty()) {
        return std::string(path);
    }
    if (parts.size() == 1) {
        return standardFolderName(parts.front());
    }
    const auto labelOf = [&](const std::string& key) -> const std::string* {
        if (!labels) {
            return nullptr;
        }
        const auto found = labels->find(key);
        return found == labels->end() ? nullptr : &found->second;
    };

    if (const auto root = libraryArea(path); root && appFolder(path) == path) {
        // A hidden base folder is shown as the path people know it by.
        const std::string rootName =
            root->starts_with('.') ? "~/" + *root : std::string(components(*root).back());
        const std::string* label = labelOf(std::string(path));
        return rootName + " \u203A " + (label ? *label : std::string(parts.back()));
    }

    const std::string parent = joined(parts, parts.size() - 1);
    std::string parentName;
    if (const std::string* label = labelOf(parent)) {
        parentName = *label;
    } else if (parts.size() == 2) {
        parentName = standardFolderName(parts.front());
    } else {
        parentName = std::string(parts[parts.size() - 2]);
    }
    return localized("%@ (in %@)",
                     "A folder and the folder it is in, e.g. videos_rendered (in Movies)",
                     {std::string(parts.back()), parentName});
}

std::optional<std::string> FolderSizes::relativePath(const std::string& folder,
                                                     const std::string& home)
{
    const std::string folderPath = resolved(folder);
    const std::string homePath = resolved(home);
    const std::string homePrefix = homePath + "/";
    if (!folderPath.starts_with(homePrefix)) {
        return std::nullopt;
    }

    // A volume mounted inside home or a folder bound there is not part of
    // the home folder's tree (see platform/EntryMount.h); a btrfs subvolume
    // inside it is, whatever device number its folders report.
    const auto folderMount = platform::followedEntryMount(folderPath);
    const auto homeMount = platform::followedEntryMount(homePath);
    if (folderMount && homeMount && folderMount->beginsMountBelow(*homeMount)) {
        return std::nullopt;
    }

    std::string candidate = folderPath.substr(homePrefix.size());
    const auto parts = components(candidate);
    if (parts.empty() || parts.front().starts_with(".")) {
        return std::nullopt;
    }
    // The path is later joined to the home folder again: "." and ".." would
    // let it name a folder other than the one measured (possible only when
    // the path could not be resolved).
    for (std::string_view part : parts) {
        if (part == "." || part == "..") {
            return std::nullopt;
        }
    }
    if (parts.front() != "Library") {
        return candidate;
    }
    if (parts.size() < 3 || parts[1] != "Application Support") {
        return std::nullopt;
    }
    for (std::string_view part : parts) {
        if (part.starts_with(".")) {
            return std::nullopt;
        }
    }
    return candidate;
}

FolderSizes withoutHomeTrash(FolderSizes sizes)
{
    constexpr std::string_view trash = ".local/share/Trash";
    const auto found = sizes.bytes.find(std::string(trash));
    if (found == sizes.bytes.end()) {
        return sizes;
    }
    const std::int64_t trashBytes = found->second;
    const auto isTrash = [&](std::string_view key) { return isAtOrBelow(key, trash); };
    const auto eraseFrom = [&](auto& table) {
        std::erase_if(table, [&](const auto& entry) { return isTrash(entry.first); });
    };
    const auto eraseKeys = [&](std::vector<std::string>& keys) {
        std::erase_if(keys, [&](const std::string& key) { return isTrash(key); });
    };
    eraseFrom(sizes.bytes);
    if (const auto share = sizes.bytes.find(".local/share"); share != sizes.bytes.end()) {
        share->second = std::max<std::int64_t>(0, saturatingSubtract(share->second, trashBytes));
    }
    eraseKeys(sizes.unreadable);
    for (auto* table : {&sizes.parts, &sizes.cloudOnly}) {
        if (*table) {
            eraseFrom(**table);
        }
    }
    if (sizes.ids) {
        eraseFrom(*sizes.ids);
    }
    if (sizes.labels) {
        eraseFrom(*sizes.labels);
    }
    for (auto* keys : {&sizes.pinned, &sizes.partial, &sizes.hardLinked}) {
        if (*keys) {
            eraseKeys(**keys);
        }
    }
    return sizes;
}

namespace {

constexpr std::string_view rootsInFoldersKey = "rootsInFolders";

// Whether the record holds a folder that nested roots lie in.
bool holdsFolderOfRoots(const FolderSizes& sizes)
{
    return std::ranges::any_of(FolderSizes::appDataRoots, [&](const FolderSizes::AppDataRoot& row) {
        return FolderSizes::isNestedRoot(row.root) &&
               sizes.bytes.contains(FolderSizes::top(row.root));
    });
}

} // namespace

FolderSizes withRootsInTheirFolders(FolderSizes sizes)
{
    for (const FolderSizes::AppDataRoot& row : FolderSizes::appDataRoots) {
        if (!FolderSizes::isNestedRoot(row.root)) {
            continue;
        }
        const std::string root(row.root);
        const std::string holder = FolderSizes::top(root);
        const auto folder = sizes.bytes.find(holder);
        const auto measured = sizes.bytes.find(root);
        if (folder == sizes.bytes.end() || measured == sizes.bytes.end()) {
            continue;
        }
        folder->second = saturatingAdd(folder->second, measured->second);
        if (sizes.cloudOnly) {
            if (const auto cloud = sizes.cloudOnly->find(root); cloud != sizes.cloudOnly->end()) {
                auto& total = (*sizes.cloudOnly)[holder];
                total = saturatingAdd(total, cloud->second);
            }
        }
    }
    return sizes;
}

Json JsonCodec<FolderSizes>::encode(const FolderSizes& value)
{
    Json json = Json::object();
    if (holdsFolderOfRoots(value)) {
        json[std::string(rootsInFoldersKey)] = true;
    }
    json["bytes"] = toJson(value.bytes);
    json["unreadable"] = toJson(value.unreadable);
    setOptional(json, "eventID", value.eventID);
    setOptional(json, "journal", value.journal);
    setOptional(json, "ids", value.ids);
    setOptional(json, "pinned", value.pinned);
    setOptional(json, "labels", value.labels);
    setOptional(json, "parts", value.parts);
    setOptional(json, "measuredWith", value.measuredWith);
    setOptional(json, "partial", value.partial);
    setOptional(json, "cloudOnly", value.cloudOnly);
    setOptional(json, "hardLinked", value.hardLinked);
    setOptional(json, "sharedCountedAgain", value.sharedCountedAgain);
    return json;
}

FolderSizes JsonCodec<FolderSizes>::decode(const JsonDecoder& decoder)
{
    FolderSizes value;
    value.bytes = requiredByteCounts(decoder, "bytes");
    value.unreadable = decoder.required<std::vector<std::string>>("unreadable");
    value.eventID = decoder.optional<std::uint64_t>("eventID");
    value.journal = decoder.optional<std::string>("journal");
    value.ids = decoder.optional<std::map<std::string, std::uint64_t>>("ids");
    value.pinned = decoder.optional<std::vector<std::string>>("pinned");
    value.labels = decoder.optional<std::map<std::string, std::string>>("labels");
    value.parts = optionalByteCounts(decoder, "parts");
    value.measuredWith = decoder.optional<std::set<AccessTier>>("measuredWith");
    value.partial = decoder.optional<std::vector<std::string>>("partial");
    value.cloudOnly = optionalByteCounts(decoder, "cloudOnly");
    value.hardLinked = decoder.optional<std::vector<std::string>>("hardLinked");
    value.sharedCountedAgain = decoder.optional<std::int64_t>("sharedCountedAgain");
    value = withoutHomeTrash(std::move(value));
    if (!decoder.optional<bool>(rootsInFoldersKey).value_or(false)) {
        value = withRootsInTheirFolders(std::move(value));
    }
    return value;
}

} // namespace korvane
