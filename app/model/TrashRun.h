#pragma once

// The records of what Korvane moved to the Trash, grouped into runs: the
// receipts of one clean-up are written within seconds of each other and count
// as one run; an operation record is a run of its own.

#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

struct TrashRun {
    struct Item {
        std::optional<std::string> trashPath; // none when the record never learnt it
        std::int64_t bytes = 0;               // allocated size
        bool recordedGone = false;            // the record says it left the Trash
        // With recordedGone: found missing (it left by other means) rather
        // than deleted by Korvane itself.
        bool foundGone = false;

        bool operator==(const Item&) const = default;
    };

    struct Record {
        std::string id; // "receipt-<UUID>" or "operation-<UUID>"
        Date date;      // when the items went to the Trash
        std::vector<Item> items;
        // The record was verified already: an item then counts only when it
        // is found gone.
        bool checkedByScan = false;

        bool operator==(const Record&) const = default;
    };

    std::vector<Record> records; // oldest first

    // The first record's id; empty without records.
    std::string id() const { return records.empty() ? std::string() : records.front().id; }

    // Sorts the records by date (stable) and starts a new run whenever a
    // record is more than `gapSeconds` newer than the last one of the current
    // run (a difference equal to the gap joins).
    static std::vector<TrashRun> group(std::vector<Record> records, double gapSeconds);

    bool operator==(const TrashRun&) const = default;
};

} // namespace korvane::app
