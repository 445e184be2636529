#pragma once

// The pages of this area, registered with the detail column: the Storage
// Trends page (the trends tab of the Activity page), the owner details page
// and the System Data page. Main thread; register before the first main window is made.

namespace korvane::app {

void registerTrendsPages();
// Drops the registrations (the program's scenes do so when they end).
void unregisterTrendsPages();

} // namespace korvane::app
