#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace korvane::platform {

// The contents of a small text file such as /etc/os-release, a /proc or /sys file
// (whose reported size is 0, so it is read to its end). None when it cannot be
// opened or read, is not a regular file, or is longer than `limit` bytes.
std::optional<std::string> readTextFile(const std::string& path, std::size_t limit = 1 << 20);

} // namespace korvane::platform
