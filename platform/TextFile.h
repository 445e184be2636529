#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform {

// The contents of a small text file such as /etc/os-release, a /proc or /sys file
// (whose reported size is 0, so it is read to its end). None when it cannot be
// opened or read, is not a regular file, or is longer than `limit` bytes.
std::optional<std::string> readTextFile(const std::string& path, std::size_t limit = 1 << 20);

// The KEY=value lines of a file in the os-release form (/etc/os-release,
// /etc/machine-info): blank lines and "#" comments skipped, spaces around a
// line dropped, values unquoted (in double quotes, a backslash keeps the
// character after it). A later line wins over an earlier one of the same key.
std::map<std::string, std::string> assignmentFields(std::string_view text);

} // namespace korvane::platform
