#pragma once

// Pictures of the trust and privacy page and what it opens, the legal window
// and the terms agreement, for scripts/screenshots.sh, taken in the main
// window of a running model.

#include <expected>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace korvane::app {

class AppController;
class AppModel;

// Writes "trust-*.png", "export-*.png", "share-card.png", "legal-window*.png"
// and "legal-agreement*.png" into `folder` (which must exist); `showLegal`
// opens the Legal window. Leaves the window on the Home page. Answers the
// paths written, or why a picture could not be written.
std::expected<std::vector<std::string>, std::string>
writeTrustScreenshots(QWidget& window, AppModel& model, AppController& controller,
                      const std::function<QWidget&()>& showLegal, const std::string& folder);

} // namespace korvane::app
