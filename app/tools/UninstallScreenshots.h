#pragma once

// Pictures of the uninstall sheet for scripts/screenshots.sh, each stage as
// the Explore page presents it over the main window in Demo Mode.

#include <expected>
#include <string>

class QWidget;

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "uninstall-<stage>" pictures of the sheet, driving the uninstall
// through `model`; leaves no uninstall open. An error says why a picture
// could not be taken.
std::expected<void, std::string> writeUninstallScreenshots(QWidget& window, AppModel& model,
                                                           ScreenPictures& pictures);

} // namespace korvane::app
