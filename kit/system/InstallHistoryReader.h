#pragma once

// The system updates the machine installed, from the system's install history
// property list: one record per system version, oldest first. Change analysis
// names the update a change followed; regrowth findings carry the update they
// correlate with.

#include "records/OSUpdateRecord.h"

#include <string>
#include <vector>

namespace korvane {

struct InstallHistoryReader {
    // Where the system keeps it. This system has no such file, so the live
    // reader gives no records.
    static constexpr const char* systemPath = "/Library/Receipts/InstallHistory.plist";

    std::string path = systemPath; // the property list to read

    // The entries whose "displayName" is text beginning with "macOS" (exactly)
    // and whose "date" is a date, skipping names that contain "security" or
    // "background" in any case. The version is "displayVersion" when it is
    // text, else the name without its first six characters; an empty version,
    // or one already taken by an earlier entry of the file, is skipped. Each
    // record is named "macOS " and the version. Sorted by date, ties in file
    // order.
    //
    // Never fails: a missing, unreadable or malformed file, or a top level
    // other than a list of dictionaries, gives an empty list. Reads the file
    // on the calling thread.
    std::vector<OSUpdateRecord> records() const;
};

} // namespace korvane
