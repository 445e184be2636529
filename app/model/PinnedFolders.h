#pragma once

// The rules for the folders the user keeps an eye on: home-relative paths
// such as "Movies/Project" or "Library/Application Support/SomeApp". The same
// rules apply when a folder is pinned and when the stored list is read back,
// so an edited preferences file cannot make a scan measure "../.." or an
// absolute path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app::PinnedFolders {

// The user default that holds the list.
inline constexpr std::string_view defaultsKey = "KorvanePinnedFolders";

// Whether a home-relative path may be pinned: not absolute, at least one
// piece (split at "/", empty pieces left out), no piece beginning with "."
// (so no "." or ".."), and inside Library only a folder within
// "Library/Application Support". Doubled or trailing slashes are allowed.
bool mayPin(std::string_view relativePath);

// Whether keeping an eye on `relativePath` would pin it now: it may be pinned
// and is not among `pinned` yet. Both the offer of the action and the action
// itself ask this, so the map never offers a folder the model then refuses.
bool mayKeepAnEyeOn(std::string_view relativePath, const std::vector<std::string>& pinned);

// The stored list as the model may use it: entries that pass mayPin, each
// once, in stored order.
std::vector<std::string> validated(const std::vector<std::string>& stored);

// The home-relative path of a folder given by location, or none when it may
// not be pinned: outside the home folder after resolving links, hidden at its
// first level, in Library but not within Library/Application Support, or not
// a folder reached from the home folder's descriptor, piece by piece without
// following a link, in the home folder's mount (a subvolume inside the home
// is part of it; another file system or a bind mounted inside is not).
std::optional<std::string> pinnablePath(const std::string& folder, const std::string& home);

// "Movies", "Project (in Movies)", ...
std::string label(std::string_view relativePath);

} // namespace korvane::app::PinnedFolders
