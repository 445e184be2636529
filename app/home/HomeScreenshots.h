#pragma once

// Pictures of the Home pages for review, taken through the program's own
// window: Home with its opportunity, its What Changed and Trends previews,
// with a storage alert over its limit and during a scan, the storage group page, and the first-scan
// page with its goals and its progress, each a picture of the main window.

#include <functional>
#include <string>

namespace korvane::app {

class AppModel;

void writeHomeScreenshots(AppModel& model, const std::function<void(const std::string&)>& snap,
                          const std::function<void(int milliseconds)>& settle);

} // namespace korvane::app
