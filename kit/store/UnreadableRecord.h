#pragma once

// A stored row that no longer decodes into its record (written by a release
// with another form, or damaged). Reads leave such rows out and hand them back
// beside what they could read, so one bad row never hides the others; the
// application shows them as persistence issues. Nothing is repaired or deleted.

#include "store/HistoryTable.h"
#include "support/Json.h"

#include <string>
#include <vector>

namespace korvane {

struct UnreadableRecord {
    HistoryTable table = HistoryTable::meta;
    // The row's key: the record's UUID text, a drive's identifier, or the
    // decimal row id of a snapshot or drive scan (for a snapshot's
    // measurements, folder sizes and system facts: the snapshot's id).
    std::string key;
    DecodingError error;

    // Localised: "A saved record couldn't be read and was left out: <reason>".
    std::string description() const;

    bool operator==(const UnreadableRecord&) const = default;
};

// What a read returns: the records it could read, and the rows it left out.
template <class T> struct StoreRead {
    T value;
    std::vector<UnreadableRecord> unreadable;

    bool operator==(const StoreRead&) const = default;
};

} // namespace korvane
