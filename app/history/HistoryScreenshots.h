#pragma once

// Pictures of the history's pages for scripts/screenshots.sh, taken in the
// main window of a running model: Cleanup History with its list and a
// receipt, an operation record and a partly put back record; the Activity
// page's What Changed tab, and an event's evidence and next steps.

#include <expected>
#include <string>

class QWidget;

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "history-*" and "activity-*" of `window`; leaves the window on the
// Home page. An error says why a picture could not be taken.
std::expected<void, std::string> writeHistoryScreenshots(QWidget& window, AppModel& model,
                                                         ScreenPictures& pictures);

} // namespace korvane::app
