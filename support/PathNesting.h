#pragma once

// Whether one path lies in a folder, decided on the texts alone: exact bytes,
// case-sensitive, nothing looked up on disk, no "." or ".." resolved. The one
// place this question is answered, so that "/bootleg" is never taken for a
// place in "/boot" and "/" holds every absolute path.
//
// Trailing "/" of the folder are ignored ("/a/" holds what "/a" holds, and
// "//" is the root); the path is taken as it is, so "/a/" lies below "/a"
// (a folder's entries are named by what follows the separator). An empty
// text is no path: it lies in nothing and holds nothing.

#include <string_view>

namespace korvane {

// `path` is `folder` or lies below it: ("/a/b", "/a") and ("/a", "/a") are,
// ("/ab", "/a") is not, and every absolute path is at or below "/".
bool isAtOrBelow(std::string_view path, std::string_view folder);

// `path` lies below `folder` and is not `folder` itself.
bool isBelow(std::string_view path, std::string_view folder);

} // namespace korvane
