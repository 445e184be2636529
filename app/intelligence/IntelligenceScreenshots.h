#pragma once

// Pictures of this area's screens for scripts/screenshots.sh, taken in the
// main window of a running Demo Mode model: the Apple Intelligence page (also
// with its technical details open), its details sheet, the clean-up sheet at
// each stage, a recovery guide page, the guide's print preview and its QR
// code.

#include <expected>
#include <string>

class QWidget;

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "ai-*" and "guide-*"; leaves the window on the Home page. An error
// says why a picture could not be taken.
std::expected<void, std::string> writeIntelligenceScreenshots(QWidget& window, AppModel& model,
                                                              ScreenPictures& pictures);

} // namespace korvane::app
