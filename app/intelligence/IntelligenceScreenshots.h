#pragma once

// Pictures of this area's screens for scripts/screenshots.sh, taken in the
// main window of a running Demo Mode model: the Apple Intelligence page (also
// with its technical details open), its details sheet, the clean-up sheet at
// each stage, a recovery guide page, the guide's print preview and its QR
// code.

#include <expected>
#include <string>
#include <vector>

class QWidget;

namespace korvane::app {

class AppModel;

// Writes "ai-*.png" and "guide-*.png" into `folder` (which must exist);
// leaves the window on the Home page. Answers the paths written, or why a
// picture could not be written.
std::expected<std::vector<std::string>, std::string>
writeIntelligenceScreenshots(QWidget& window, AppModel& model, const std::string& folder);

} // namespace korvane::app
