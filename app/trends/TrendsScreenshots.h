#pragma once

// Pictures of the Storage Trends page for scripts/screenshots.sh, made with
// the page the detail column shows, over the model given (Demo Mode's, or a
// live one over a fixture home).

#include <expected>
#include <string>
#include <vector>

namespace korvane::app {

class AppModel;

// Writes "<tag>-trends-used.png", "<tag>-trends-categories.png",
// "<tag>-trends-folder.png" (when a folder is kept an eye on) and
// "<tag>-trends-callout.png" (a marker selected, its callout open) and
// "<tag>-owner.png" (the owner page of the first owner that grew) into
// `folder`, which must exist; then puts the model's metric back. Answers
// the paths written, or why a picture could not be written.
std::expected<std::vector<std::string>, std::string>
writeTrendsScreenshots(AppModel& model, const std::string& folder, const std::string& tag);

} // namespace korvane::app
