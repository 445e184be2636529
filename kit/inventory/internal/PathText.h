#pragma once

// Path and name texts as the application inventory compares them.

#include <string>
#include <string_view>

namespace korvane::internal {

// `path` made absolute in form only: "." components and repeated or trailing
// slashes dropped, each ".." taking away the component before it. Links are
// not looked at.
std::string standardisedPath(std::string_view path);

// The real path of `path` (every link resolved), or `path` itself when that
// cannot be found (it does not exist, or a folder on the way can't be read).
std::string resolvedPath(const std::string& path);

// The text after the last "." of the last component; empty when there is no
// "." or the only one begins the name.
std::string_view pathExtension(std::string_view path);

// The last component without its extension and that extension's ".".
std::string_view nameWithoutExtension(std::string_view path);

std::string lowercasedAscii(std::string_view text);

// Unicode lower case (root locale) of valid UTF-8; other bytes (a file name
// need not be UTF-8) are lower-cased as ASCII.
std::string lowercased(std::string_view text);

} // namespace korvane::internal
