#pragma once

// What the toolbar's scan item shows: Stop Scan while a scan the user started
// runs; otherwise Scan Now with its menu once anything was ever measured;
// otherwise nothing (a fresh installation, or a first scan that failed).

namespace korvane::app {

enum class ScanToolbarChoice { stopButton, scanControls, nothing };

ScanToolbarChoice scanToolbarChoice(bool scanning, bool automaticScan, bool hasAnyScan);

} // namespace korvane::app
