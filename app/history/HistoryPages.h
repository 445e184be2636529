#pragma once

// Registers the history's pages with the detail column: Cleanup History
// (receipts) and the Activity page (activity) with its three tabs.
// Main thread; call before the first main window is made.

namespace korvane::app {

void registerHistoryPages();
// Removes the registrations (the pages show placeholders again).
void unregisterHistoryPages();

} // namespace korvane::app
