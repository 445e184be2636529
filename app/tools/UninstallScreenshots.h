#pragma once

// Pictures of the uninstall sheet for scripts/screenshots.sh, each stage as
// the Explore page presents it over the main window in Demo Mode.

#include <expected>
#include <string>
#include <vector>

class QWidget;

namespace korvane::app {

class AppModel;

// Writes "uninstall-<stage>.png" pictures of the sheet into `folder` (which
// must exist), driving the uninstall through `model`; leaves no uninstall
// open. Answers the paths written, or why a picture could not be taken.
std::expected<std::vector<std::string>, std::string>
writeUninstallScreenshots(QWidget& window, AppModel& model, const std::string& folder);

} // namespace korvane::app
