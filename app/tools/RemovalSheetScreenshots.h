#pragma once

// Pictures of the largest-file and duplicate removal sheets for
// scripts/screenshots.sh, taken through the Explore page's own sheets: the
// review (with the Trash, and with permanent deletion confirmed), the
// running stage and the done stage.

#include <expected>
#include <string>
#include <vector>

namespace korvane::app {

class AppModel;

// Ticks what the tools found (scanning first when needed), opens each
// review, and writes "<prefix>-largest-<stage>.png" and
// "<prefix>-duplicates-<stage>.png" into `folder`, which must exist; with
// `onlyLargestDone` just the largest-file sheet's done stage. Closes the
// sheets afterwards. Answers the paths written, or why a picture could not
// be taken.
std::expected<std::vector<std::string>, std::string>
writeRemovalSheetScreenshots(AppModel& model, const std::string& folder, const std::string& prefix,
                             bool onlyLargestDone = false);

} // namespace korvane::app
