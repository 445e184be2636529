#include "records/ItemPlaces.h"

#include "records/FolderSizes.h"
#include "support/CheckedNumber.h"
#include "support/PathNesting.h"

#include <algorithm>

namespace korvane {

namespace {

std::size_t depthOf(std::string_view path)
{
    return static_cast<std::size_t>(std::ranges::count(path, '/')) + 1;
}

// `path` cut to its first `depth` components (at least 1).
std::string cut(const std::string& path, std::size_t depth)
{
    std::size_t end = std::string::npos;
    for (std::size_t seen = 0; seen < depth; ++seen) {
        end = path.find('/', end == std::string::npos ? 0 : end + 1);
        if (end == std::string::npos) {
            return path;
        }
    }
    return path.substr(0, end);
}

// Whether `folder` lies above an application data root (".local" above
// ".local/share", "Library" above "Library/Caches"): the home folder sizer
// measures each root as a part of its own and leaves it out of the folder
// around it, so bytes stored under such a folder could no longer be told
// apart from the root's.
bool liesAboveAppDataRoot(std::string_view folder)
{
    return std::ranges::any_of(FolderSizes::appDataRoots, [&](const FolderSizes::AppDataRoot& row) {
        return isBelow(row.root, folder);
    });
}

// Whether `path` may be cut to its parent folder.
bool cuttable(const std::string& path)
{
    const std::size_t depth = depthOf(path);
    return depth > 1 && !liesAboveAppDataRoot(cut(path, depth - 1));
}

} // namespace

ItemPlaces::ItemPlaces(Bytes bytes)
    : m_bytes(bytes.empty() ? nullptr : std::make_shared<const Bytes>(std::move(bytes)))
{
}

ItemPlaces ItemPlaces::of(std::span<const FindingItem> items, std::string_view home)
{
    while (home.size() > 1 && home.ends_with('/')) {
        home.remove_suffix(1);
    }
    const std::string prefix = home == "/" ? std::string("/") : std::string(home) + "/";
    Bytes bytes;
    for (const FindingItem& item : items) {
        if (!hasSize(item.status) || item.allocatedBytes < 1 || !item.url.starts_with(prefix) ||
            item.url.size() == prefix.size()) {
            continue;
        }
        std::string relative = item.url.substr(prefix.size());
        while (relative.ends_with('/')) {
            relative.pop_back();
        }
        if (relative.empty()) {
            continue;
        }
        auto& total = bytes[relative];
        total = saturatingAdd(total, item.allocatedBytes);
    }
    while (bytes.size() > entryLimit) {
        std::size_t deepest = 0;
        for (const auto& [path, size] : bytes) {
            if (cuttable(path)) {
                deepest = std::max(deepest, depthOf(path));
            }
        }
        if (deepest == 0) {
            break;
        }
        Bytes merged;
        for (const auto& [path, size] : bytes) {
            const bool cutHere = depthOf(path) == deepest && cuttable(path);
            auto& total = merged[cutHere ? cut(path, deepest - 1) : path];
            total = saturatingAdd(total, size);
        }
        bytes = std::move(merged);
    }
    return ItemPlaces(std::move(bytes));
}

const ItemPlaces::Bytes& ItemPlaces::bytes() const
{
    static const Bytes none;
    return m_bytes ? *m_bytes : none;
}

std::optional<std::int64_t> ItemPlaces::bytesIn(std::string_view folder) const
{
    const Bytes& all = bytes();
    // A key that is one of the folder's parents sorts before the folder.
    for (std::size_t slash = folder.find('/'); slash != std::string_view::npos;
         slash = folder.find('/', slash + 1)) {
        if (all.contains(std::string(folder.substr(0, slash)))) {
            return std::nullopt;
        }
    }
    std::int64_t sum = 0;
    const std::string key(folder);
    for (auto it = all.lower_bound(key); it != all.end() && it->first.starts_with(key); ++it) {
        if (it->first.size() == key.size() || it->first[key.size()] == '/') {
            sum = saturatingAdd(sum, it->second);
        }
    }
    return sum;
}

bool ItemPlaces::isPlaceKey(std::string_view key)
{
    if (key.empty()) {
        return false;
    }
    for (std::size_t start = 0;;) {
        const std::size_t slash = key.find('/', start);
        const std::string_view component = key.substr(start, slash - start);
        if (component.empty() || component == "." || component == ".." ||
            component.find('\0') != std::string_view::npos) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

} // namespace korvane
