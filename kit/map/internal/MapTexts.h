#pragma once

// Texts that more than one of the map's levels shows.

#include <string>

namespace korvane::internal {

// "Files and smaller folders": the block of a folder's loose files and of its
// subfolders too small to show on their own.
std::string filesAndSmallerFolders();

} // namespace korvane::internal
