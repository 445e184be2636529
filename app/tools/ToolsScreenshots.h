#pragma once

// Pictures of the Explore tools for scripts/screenshots.sh, taken in the
// main window: each tool's start page, a scan running and paused, and the
// results with ticks and a focused row.

#include <expected>
#include <string>
#include <vector>

class QWidget;

namespace korvane::app {

class AppModel;

// Writes "explore-<tool>-<state>.png" pictures of `window` into `folder`
// (which must exist), driving the tools through `model`. Answers the paths
// written, or why a picture could not be taken.
std::expected<std::vector<std::string>, std::string>
writeToolsScreenshots(QWidget& window, AppModel& model, const std::string& folder);

} // namespace korvane::app
