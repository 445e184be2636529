#pragma once

// Pictures of the Settings window for scripts/screenshots.sh: one of the
// window on each tab, the General tab at its Updates section, one of the
// storage alert editor when a draft shows, and the Updates section with a
// release page (the General tab shows the way this build updates).

#include <expected>
#include <string>
#include <vector>

class QWidget;

namespace korvane::app {

class SettingsWindow;

// Writes "settings-general.png", "settings-alerts.png", "settings-folders.png",
// "settings-drives.png", "settings-advanced.png",
// "settings-general-updates.png" (when the General tab has an Updates
// section) and "settings-updates-release-page.png" (and
// "settings-alert-editor.png" while the editor shows) into `folder`, which
// must exist, and leaves the window on the tab it showed. Answers the paths
// written, or why a picture could not be written.
std::expected<std::vector<std::string>, std::string>
writeSettingsScreenshots(SettingsWindow& window, const std::string& folder);

// Writes one picture of `widget` (shown and laid out first) to `path`.
std::expected<void, std::string> writeWidgetScreenshot(QWidget& widget, const std::string& path);

} // namespace korvane::app
