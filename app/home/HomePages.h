#pragma once

// Registers the Home page (the first scan until something was measured) and
// the storage group pages with the detail column. Main thread only; call
// before the first main window is made, and clear with clearHomePages().

#include "home/TodayView.h"

namespace korvane::app {

void registerHomePages(HomeHooks hooks);
void clearHomePages();

} // namespace korvane::app
