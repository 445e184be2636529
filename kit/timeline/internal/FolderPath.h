#pragma once

// Home-relative folder paths as the folder sizes key them ("Movies",
// "Library/Containers/App"), and the matching of recipe places against them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::internal {

using Components = std::vector<std::string>;

// `path` split at "/", empty components dropped.
Components components(std::string_view path);

// The first `count` components joined with "/".
std::string joined(const Components& parts, std::size_t count);

// One component against another: a pattern that contains "*" is matched with
// fnmatch (no flags); any other pattern, one with only "?" included, must be
// equal to the name.
bool componentMatches(std::string_view pattern, std::string_view name);

// A recipe place lies at or above a folder when it has at most as many
// components and each of them matches the folder's component in its position.
bool liesAtOrAbove(const Components& recipe, const Components& folder);

// A recipe place lies inside a folder when it has more components and each of
// the folder's components matches the recipe's in its position; here the
// folder's component is the pattern, so a "*" in the recipe's leading
// components matches only a folder component that is literally "*".
bool liesInside(const Components& recipe, const Components& folder);

// The value of `key` in `sizes`; 0 when missing.
std::int64_t sizeOf(const std::map<std::string, std::int64_t>& sizes, const std::string& key);

// The keys of `older` or `newer` directly below `folder`: `folder`, "/", and a
// name without a further "/". In ascending order, each once.
std::vector<std::string> childKeys(const std::map<std::string, std::int64_t>& older,
                                   const std::map<std::string, std::int64_t>& newer,
                                   const std::string& folder);

// `path` is one of `folders` or lies below one of them.
bool isAtOrBelowAny(const std::string& path, const std::set<std::string>& folders);

} // namespace korvane::internal
