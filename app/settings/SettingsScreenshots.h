#pragma once

// Pictures of the Settings window, for scripts/screenshots.sh.

#include <expected>
#include <string>

namespace korvane::app {

class ScreenPictures;
class SettingsWindow;

// Takes "<prefix>-general", "<prefix>-alerts", "<prefix>-folders",
// "<prefix>-drives", "<prefix>-advanced", the General tab once more at its
// Updates section ("<prefix>-general-updates"), the Updates section of a
// build with a release page ("<prefix>-updates-release-page") and, when it
// is open, the storage-alert editor ("<prefix>-alert-editor"); a window
// without tabs is one picture, "<prefix>". The window is left on the tab it
// showed.
std::expected<void, std::string> writeSettingsScreenshots(SettingsWindow& window,
                                                          ScreenPictures& pictures,
                                                          const std::string& prefix = "settings");

} // namespace korvane::app
