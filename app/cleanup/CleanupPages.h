#pragma once

// The pages of the Clean Up family in the detail column: the Clean Up page
// and the page of one finding. Main thread only.

namespace korvane::app {

// Registers the factories of the two pages with the detail column.
void registerCleanupPages();
// Removes them again (the program's scenes do so when they end).
void unregisterCleanupPages();

} // namespace korvane::app
