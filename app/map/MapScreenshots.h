#pragma once

// Pictures of the storage map screen for scripts/screenshots.sh and for
// review: the top level, a level below it, the list form and the detail row
// of a selected block.

#include <expected>
#include <string>
#include <vector>

namespace korvane::app {

class AppModel;

// Writes "<prefix>-top.png", "<prefix>-deeper.png" (when a block opens),
// "<prefix>-list.png" and "<prefix>-detail.png" of the startup disk's map of
// `model` into `folder`, which must exist, and puts the map back at its top
// level as blocks. Answers the paths written, or why one could not be.
std::expected<std::vector<std::string>, std::string>
writeMapScreenshots(AppModel& model, const std::string& folder, const std::string& prefix = "map");

} // namespace korvane::app
