#pragma once

namespace korvane::app {

// The result of one automatic check.
enum class AutomaticCheckOutcome {
    ran,                // a scan was started and has ended (whatever its own outcome)
    deferred,           // energy conditions held the check back; it now waits
    skippedRecent,      // the newest snapshot is less than half an hour old
    busy,               // a scan is running
    waitingForFirstScan // there is no snapshot yet
};

} // namespace korvane::app
