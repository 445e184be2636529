#include "timeline/internal/FolderPath.h"

#include "support/PathNesting.h"

#include <algorithm>
#include <fnmatch.h>
#include <iterator>

namespace korvane::internal {

Components components(std::string_view path)
{
    Components parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            parts.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string joined(const Components& parts, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i > 0) {
            text += '/';
        }
        text += parts[i];
    }
    return text;
}

bool componentMatches(std::string_view pattern, std::string_view name)
{
    if (pattern.find('*') == std::string_view::npos) {
        return pattern == name;
    }
    // fnmatch reads C strings: a stored name with a NUL byte in it cannot
    // match a pattern, which never holds one either.
    if (pattern.find('\0') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::string patternText(pattern);
    const std::string nameText(name);
    return fnmatch(patternText.c_str(), nameText.c_str(), 0) == 0;
}

bool liesAtOrAbove(const Components& recipe, const Components& folder)
{
    if (recipe.size() > folder.size()) {
        return false;
    }
    for (std::size_t i = 0; i < recipe.size(); ++i) {
        if (!componentMatches(recipe[i], folder[i])) {
            return false;
        }
    }
    return true;
}

bool liesInside(const Components& recipe, const Components& folder)
{
    if (recipe.size() <= folder.size()) {
        return false;
    }
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (!componentMatches(folder[i], recipe[i])) {
            return false;
        }
    }
    return true;
}

std::int64_t sizeOf(const std::map<std::string, std::int64_t>& sizes, const std::string& key)
{
    const auto found = sizes.find(key);
    return found == sizes.end() ? 0 : found->second;
}

namespace {

// The keys of `sizes` directly below the folder `prefix` ends with "/" of, in
// ascending order (the order of the map).
std::vector<std::string_view> childrenIn(const std::map<std::string, std::int64_t>& sizes,
                                         const std::string& prefix)
{
    std::vector<std::string_view> children;
    for (auto it = sizes.lower_bound(prefix); it != sizes.end() && it->first.starts_with(prefix);
         ++it) {
        const std::string_view rest = std::string_view(it->first).substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string_view::npos) {
            children.push_back(it->first);
        }
    }
    return children;
}

} // namespace

std::vector<std::string> childKeys(const std::map<std::string, std::int64_t>& older,
                                   const std::map<std::string, std::int64_t>& newer,
                                   const std::string& folder)
{
    const std::string prefix = folder + "/";
    const std::vector<std::string_view> inOlder = childrenIn(older, prefix);
    const std::vector<std::string_view> inNewer = childrenIn(newer, prefix);
    // Both runs are sorted: merging them keeps the order and drops the keys
    // both snapshots have, without a tree of copies.
    std::vector<std::string_view> merged;
    merged.reserve(inOlder.size() + inNewer.size());
    std::ranges::set_union(inOlder, inNewer, std::back_inserter(merged));
    return {merged.begin(), merged.end()};
}

bool isAtOrBelowAny(const std::string& path, const std::set<std::string>& folders)
{
    if (folders.contains(path)) {
        return true;
    }
    for (const std::string& folder : folders) {
        if (isBelow(path, folder)) {
            return true;
        }
    }
    return false;
}

} // namespace korvane::internal
