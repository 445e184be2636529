#pragma once

// Pictures of the largest-file and duplicate removal sheets for
// scripts/screenshots.sh, taken through the Explore page's own sheets: the
// review (with the Trash, and with permanent deletion confirmed), the
// running stage and the done stage.

#include <expected>
#include <string>

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Ticks what the tools found (scanning first when needed), opens each
// review, and takes "<prefix>-largest-<stage>" and
// "<prefix>-duplicates-<stage>"; with `onlyLargestDone` just the largest-file
// sheet's done stage. Closes the sheets afterwards. An error says why a
// picture could not be taken.
std::expected<void, std::string> writeRemovalSheetScreenshots(AppModel& model,
                                                              ScreenPictures& pictures,
                                                              const std::string& prefix,
                                                              bool onlyLargestDone = false);

} // namespace korvane::app
