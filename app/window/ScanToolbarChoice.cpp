/*
 * Only a running scan that isn't automatic gives the stop button; an automatic one falls through
 * to hasAnyScan.
 */
#include "window/ScanToolbarChoice.h"

namespace korvane::app {

ScanToolbarChoice scanToolbarChoice(bool scanning, bool automaticScan, bool hasAnyScan)
{
    if (scanning && !automaticScan)
        return ScanToolbarChoice::stopButton;
    return hasAnyScan ? ScanToolbarChoice::scanControls : ScanToolbarChoice::nothing;
}

} // namespace korvane::app
