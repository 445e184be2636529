#pragma once

// Pictures of the Clean Up family for scripts/screenshots.sh, taken in the
// main window over Demo Mode's model: the Clean Up page, a row opened, More
// options opened, the device backup choices, the page of a cache finding
// and the page of an abandoned-data finding with its evidence.

#include <expected>
#include <string>

class QWidget;

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "clean-up-page", "clean-up-row-expanded", "clean-up-more-options",
// "clean-up-device-backups" (when the plan offers a choice of items),
// "finding-cache" and "finding-orphan". `window` shows `model`'s root. The
// orphan picture adds a made-up abandoned-data finding to the model's
// findings, so call this last on a model. An error says why a picture failed.
std::expected<void, std::string> writeCleanupScreenshots(QWidget& window, AppModel& model,
                                                         ScreenPictures& pictures);

} // namespace korvane::app
