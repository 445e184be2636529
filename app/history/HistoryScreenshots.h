#pragma once

// Pictures of the history's pages for scripts/screenshots.sh, taken in the
// main window of a running model: Cleanup History with its list and a
// receipt, an operation record and a partly put back record; the Activity
// page's What Changed tab, and an event's evidence and next steps.

#include <expected>
#include <string>
#include <vector>

class QWidget;

namespace korvane::app {

class AppModel;

// Writes "history-*.png" and "activity-*.png" of `window` into `folder`
// (which must exist); leaves the window on the Home page. Answers the paths
// written, or why a picture could not be written.
std::expected<std::vector<std::string>, std::string>
writeHistoryScreenshots(QWidget& window, AppModel& model, const std::string& folder);

} // namespace korvane::app
