#include "timeline/FolderChange.h"

#include "support/CheckedNumber.h"
#include "timeline/internal/ByteMath.h"

#include <algorithm>

namespace korvane {

bool precedesInFolderChangeOrder(const FolderChange& a, const FolderChange& b)
{
    const std::uint64_t magnitudeA = magnitude(a.bytes);
    const std::uint64_t magnitudeB = magnitude(b.bytes);
    if (magnitudeA != magnitudeB) {
        return magnitudeA > magnitudeB;
    }
    return a.path < b.path;
}

void sortInFolderChangeOrder(std::vector<FolderChange>& changes)
{
    std::stable_sort(changes.begin(), changes.end(), precedesInFolderChangeOrder);
}

std::int64_t netChange(std::int64_t x, std::int64_t amount)
{
    const int sign = internal::signOf(amount);
    if (sign != internal::signOf(x)) {
        return saturatingSubtract(x, amount);
    }
    // Same sign: the magnitude shrinks by at most its own size, so the result
    // keeps x's sign or becomes 0. A negative amount takes at least 1 off, so
    // even the most negative x leaves a magnitude that fits.
    const std::uint64_t left = magnitude(x) - std::min(magnitude(x), magnitude(amount));
    const auto leftCount = static_cast<std::int64_t>(left);
    return sign < 0 ? -leftCount : leftCount;
}

std::map<std::string, std::string> folderRenames(const FolderSizes& older, const FolderSizes& newer,
                                                 const std::set<std::string>& paths)
{
    std::map<std::string, std::string> renames;
    if (!older.ids || !newer.ids) {
        return renames;
    }
    std::map<std::uint64_t, std::string> olderPathByID;
    for (const std::string& path : paths) {
        if (newer.bytes.contains(path) || !older.bytes.contains(path)) {
            continue;
        }
        if (const auto id = older.ids->find(path); id != older.ids->end()) {
            olderPathByID[id->second] = path;
        }
    }
    for (const std::string& path : paths) {
        if (older.bytes.contains(path) || !newer.bytes.contains(path)) {
            continue;
        }
        const auto id = newer.ids->find(path);
        if (id == newer.ids->end()) {
            continue;
        }
        if (const auto moved = olderPathByID.find(id->second); moved != olderPathByID.end()) {
            renames[path] = moved->second;
        }
    }
    return renames;
}

std::optional<std::map<std::string, std::string>>
folderLabels(std::string_view path, std::span<const FolderSizes* const> sizes)
{
    std::vector<std::string> keys{std::string(path)};
    if (auto appFolder = FolderSizes::appFolder(path); appFolder && *appFolder != path) {
        keys.push_back(std::move(*appFolder));
    }
    std::map<std::string, std::string> labels;
    for (const std::string& key : keys) {
        for (const FolderSizes* folderSizes : sizes) {
            if (!folderSizes || !folderSizes->labels) {
                continue;
            }
            if (const auto found = folderSizes->labels->find(key);
                found != folderSizes->labels->end()) {
                labels.emplace(key, found->second);
                break;
            }
        }
    }
    if (labels.empty()) {
        return std::nullopt;
    }
    return labels;
}

} // namespace korvane
