#pragma once

// The names in one folder, for the callers that look one level down by path
// (template expansion, the home folder sizer, the scanner's overlap check and
// the volume label lookup) or from a folder they hold open (deletion, the
// Trash records).

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// The entry names of the folder at `path` (a link there is followed, as
// listing a folder by its path does), without "." and "..", in byte order;
// or the errno of the failure to open or to read it to the end, so that a
// listing cut short never reads as complete.
std::expected<std::vector<std::string>, int> folderEntryNames(const std::string& path);

// The same for the folder open as `folder` (read, not O_PATH), read from its
// start; the descriptor stays open and its position is not used.
std::expected<std::vector<std::string>, int> folderEntryNames(int folder);

// The path of `name` in `folder`: one slash between them, none doubled when
// the folder is the root.
std::string pathInFolder(const std::string& folder, std::string_view name);

} // namespace korvane::platform
