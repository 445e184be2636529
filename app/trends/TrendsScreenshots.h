#pragma once

// Pictures of the Storage Trends page for scripts/screenshots.sh, made with
// the page the detail column shows, over the model given (Demo Mode's, or a
// live one over a fixture home).

#include <expected>
#include <string>

namespace korvane::app {

class AppModel;
class ScreenPictures;

// Takes "<tag>-trends-used", "<tag>-trends-categories",
// "<tag>-trends-folder" (when a folder is kept an eye on),
// "<tag>-trends-callout" (a marker selected, its callout open),
// "<tag>-owner" (the owner page of the first owner that grew),
// "<tag>-system-data", "<tag>-system-data-part" and
// "<tag>-system-data-thin-confirmation"; then puts the model's metric back.
// An error says why a picture could not be taken.
std::expected<void, std::string> writeTrendsScreenshots(AppModel& model, ScreenPictures& pictures,
                                                        const std::string& tag);

} // namespace korvane::app
