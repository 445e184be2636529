#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace korvane::internal {

// The contents of a small text file such as /etc/os-release or a /proc file
// (whose reported size is 0, so it is read to its end). None when it cannot be
// opened or read, is not a regular file, or is longer than `limit` bytes.
std::optional<std::string> readTextFile(const std::string& path, std::size_t limit = 1 << 20);

} // namespace korvane::internal
