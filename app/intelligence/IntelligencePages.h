#pragma once

// The pages of the Apple Intelligence family in the detail column: the
// Apple Intelligence page and the recovery guide page, and the Apple
// Intelligence clean-up sheet. Main thread only.

namespace korvane::app {

// Registers their factories with the detail column and the sheets.
void registerIntelligencePages();
// Removes them again (the program's scenes do so when they end).
void unregisterIntelligencePages();

} // namespace korvane::app
