#pragma once

// Pictures of the trust and privacy page and what it opens, the legal window
// and the terms agreement, for scripts/screenshots.sh, taken in the main
// window of a running model.

#include <expected>
#include <functional>
#include <string>

class QWidget;

namespace korvane::app {

class AppController;
class AppModel;
class ScreenPictures;

// Takes "trust-*", "export-*", "share-card", "legal-window*" and
// "legal-agreement*"; `showLegal` opens the Legal window. Leaves the window
// on the Home page. An error says why a picture could not be taken.
std::expected<void, std::string> writeTrustScreenshots(QWidget& window, AppModel& model,
                                                       AppController& controller,
                                                       const std::function<QWidget&()>& showLegal,
                                                       ScreenPictures& pictures);

} // namespace korvane::app
