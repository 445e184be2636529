#pragma once

// Pictures of the storage map screen for scripts/screenshots.sh and for
// review: the top level, a level below it, the list form and the detail row
// of a selected block.

#include <expected>
#include <string>

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "<prefix>-top", "<prefix>-deeper" (when a block opens),
// "<prefix>-list" and "<prefix>-detail" of the startup disk's map of
// `model`, and puts the map back at its top level as blocks. An error says
// which picture could not be taken.
std::expected<void, std::string> writeMapScreenshots(AppModel& model, ScreenPictures& pictures,
                                                     const std::string& prefix = "map");

} // namespace korvane::app
