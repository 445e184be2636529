#pragma once

// Pictures of the Explore tools for scripts/screenshots.sh, taken in the
// main window: each tool's start page, a scan running and paused, and the
// results with ticks and a focused row.

#include <expected>
#include <string>

class QWidget;

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "explore-<tool>-<state>" pictures of `window`, driving the tools
// through `model`. An error says why a picture could not be taken.
std::expected<void, std::string> writeToolsScreenshots(QWidget& window, AppModel& model,
                                                       ScreenPictures& pictures);

} // namespace korvane::app
