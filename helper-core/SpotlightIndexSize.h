#pragma once

// The space the search index folder takes. The system this build runs on
// keeps no such folder, so measuring it gives ENOENT; the function measures
// any folder.

#include <cstdint>
#include <expected>
#include <string>

namespace korvane::SpotlightIndexSize {

inline constexpr std::string_view indexFolder = "/System/Volumes/Data/.Spotlight-V100";

// The allocated bytes of every regular file below `folder` (a file with
// several names counted once), never following a link or leaving the
// folder's file system; unreadable entries add nothing. Fails with an errno:
// the folder's own when it cannot be examined, ENOTDIR when it is not a
// folder (a symbolic link included).
std::expected<std::int64_t, int> measure(const std::string& folder);

} // namespace korvane::SpotlightIndexSize
