#pragma once

// The folder lists of a snapshot that the map's accounting keeps asking for.

#include "records/StorageSnapshot.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvane::internal {

// The snapshot's unreadable folders; empty without folder sizes.
std::set<std::string> unreadableFolders(const StorageSnapshot& snapshot);
std::set<std::string> unreadableFolders(const std::optional<StorageSnapshot>& snapshot);
// Its partly read folders; empty without folder sizes or without the list.
std::set<std::string> partialFolders(const StorageSnapshot& snapshot);
// Both together: the paths whose size is not the whole truth.
std::set<std::string> uncertainFolders(const StorageSnapshot& snapshot);

// Whether one of `paths` equals `folder` or lies under it.
bool anyAtOrUnder(const std::set<std::string>& paths, std::string_view folder);

// The ids measured in both snapshots.
std::set<std::string> measuredInBoth(const StorageSnapshot& a, const StorageSnapshot& b);

} // namespace korvane::internal
