#pragma once

#include <optional>
#include <string>

namespace korvane::platform {

// The canonical absolute form of `path`, every link and "." or ".." resolved;
// none when it cannot be resolved (a missing part, no access).
std::optional<std::string> realPath(const std::string& path);

} // namespace korvane::platform
