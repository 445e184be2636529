#pragma once

// The pages of this area, registered with the detail column: the page of an
// external drive, the games page and a game's page; and the explanation the
// drives model shows before a drive's first measurement. Main thread;
// register before the first main window is made.

namespace korvane::app {

void registerDrivesPages();
// Drops the registrations (the program's scenes do so when they end).
void unregisterDrivesPages();

} // namespace korvane::app
