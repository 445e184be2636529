#pragma once

// Pictures of the Clean Up family for scripts/screenshots.sh, taken in the
// main window over Demo Mode's model: the Clean Up page, a row opened, More
// options opened, the device backup choices, the page of a cache finding
// and the page of an abandoned-data finding with its evidence.

#include <expected>
#include <string>
#include <vector>

class QWidget;

namespace korvane::app {

class AppModel;

// Writes "clean-up-page.png", "clean-up-row-expanded.png",
// "clean-up-more-options.png", "clean-up-device-backups.png" (when the plan
// offers device backups), "finding-cache.png" and "finding-orphan.png" into
// `folder`, which must exist. `window` shows `model`'s root. The orphan picture
// adds a made-up abandoned-data finding to the model's findings, so call this
// last on a model. Answers the paths written, or why a picture failed.
std::expected<std::vector<std::string>, std::string>
writeCleanupScreenshots(QWidget& window, AppModel& model, const std::string& folder);

} // namespace korvane::app
