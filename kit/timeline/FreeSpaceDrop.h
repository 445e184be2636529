#pragma once

// A sharp fall of free space on the startup disk within the last day, and its
// most likely cause.

#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvane {

struct TimelineEngine;

struct FreeSpaceDrop {
    struct Cause {
        std::string title;       // a recipe's title, a folder's label or a System Data part
        std::int64_t bytes = 0;  // how much it grew between the two snapshots
        bool isLikely = false;   // inferred rather than measured (backup snapshots)
        bool isMostOfIt = false; // bytes is at least half of lostBytes

        bool operator==(const Cause&) const = default;
    };

    static constexpr std::int64_t minimumBytes = 10'000'000'000;
    static constexpr double capacityShare = 0.05;
    static constexpr double window = 86'400; // seconds back from the latest snapshot

    std::int64_t lostBytes = 0; // base's available bytes minus latest's
    Date since;                 // the base snapshot's date
    Date at;                    // the latest snapshot's date
    std::optional<Cause> cause; // none when nothing large enough explains it

    // The smallest drop that counts on a disk of `capacity` bytes: the larger
    // of minimumBytes and 5 % of the capacity (rounded half away from zero).
    static std::int64_t threshold(std::int64_t capacity);

    // The drop from the snapshot of the last 86,400 s (before the latest) that
    // had the most free space to the latest snapshot, when it reaches the
    // threshold; none otherwise. `snapshots` may come in any order. The cause
    // is the largest growth of at least the engine's groupEventThreshold
    // among, in this order, recipes, folders (named, then Library), the
    // Spotlight index, swap and sleep files, start-up and update files, and
    // backup snapshots; the first of equal ones wins.
    static std::optional<FreeSpaceDrop> explain(std::span<const StorageSnapshot> snapshots,
                                                const TimelineEngine& engine);

    bool operator==(const FreeSpaceDrop&) const = default;
};

} // namespace korvane
