#pragma once

// Path tests the duplicate and large-file removers' checks share.

#include "safety/ManagedPlaces.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::internal {

// The scan roots normalised as the scanners normalise them, each with its
// links resolved (kept as it is when that fails), standardized.
std::vector<std::string> resolvedRoots(const std::vector<std::string>& scanRoots);

// The file's path with its links resolved lies inside one of `roots` (a
// root itself does not); false when it cannot be resolved.
bool liesInsideSomeRoot(const std::string& path, const std::vector<std::string>& roots);

// The folder holding `path` is writable by the user the application runs as.
bool parentIsWritable(const std::string& path);

// Who keeps the place (ManagedPlaces) that holds `path`, judged on the path
// as given (standardized) against the home as given, and on where its links
// lead against where the home's lead; none when neither lies in a managed
// place.
std::optional<ManagedPlace::Owner> managedPlaceOwner(const std::string& path,
                                                     const std::string& home);

} // namespace korvane::internal
