#pragma once

// Pictures of the clean-up sheet for scripts/screenshots.sh, taken through
// the window's own sheet: the review of the plan's recommended items (ready
// to clean, as the Clean Up page ticks them), the running stage while the
// model carries it out, and the done stage.

#include <expected>
#include <string>

namespace korvane::app {

class RootView;
class ScreenPictures;

// Opens the review over `root`'s model and takes "<prefix>-review",
// "<prefix>-running" (when the run is seen running) and "<prefix>-done";
// with `onlyDone` just the done stage. Closes the sheet afterwards. An error
// says why a picture could not be taken.
std::expected<void, std::string> writeCleanupSheetScreenshots(RootView& root,
                                                              ScreenPictures& pictures,
                                                              const std::string& prefix,
                                                              bool onlyDone = false);

} // namespace korvane::app
