#pragma once

// Pictures of the clean-up sheet for scripts/screenshots.sh, taken through
// the window's own sheet: the review of the plan's recommended items (ready
// to clean, as the Clean Up page ticks them), the running stage while the
// model carries it out, and the done stage.

#include <expected>
#include <string>
#include <vector>

namespace korvane::app {

class RootView;

// Opens the review over `root`'s model and writes "<prefix>-review.png",
// "<prefix>-running.png" (when the run is seen running) and
// "<prefix>-done.png" into `folder`, which must exist; with `onlyDone` just
// the done stage. Closes the sheet afterwards. Answers the paths written, or
// why a picture could not be taken.
std::expected<std::vector<std::string>, std::string>
writeCleanupSheetScreenshots(RootView& root, const std::string& folder, const std::string& prefix,
                             bool onlyDone = false);

} // namespace korvane::app
