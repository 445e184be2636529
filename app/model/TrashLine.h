#pragma once

// The one line about what Korvane moved to the Trash in the last 30 days, and
// the sentence under it.

#include "support/Date.h"
#include "support/TextLocale.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::app {

// Free space to show beside a result: `lastCheck` is none when the figure was
// read just now, else the time of the check that measured it.
struct FreeSpaceReading {
    std::int64_t bytes = 0;
    std::optional<Date> lastCheck;

    bool operator==(const FreeSpaceReading&) const = default;
};

struct TrashLine {
    enum class Kind {
        waiting,       // everything that can be checked is still in the Trash
        partlyEmptied, // some left, some is still there or cannot be checked
        leftTheTrash,  // all of it left
        unchecked,     // nothing could be checked
    };

    Kind kind = Kind::waiting;
    std::int64_t movedBytes = 0;
    std::int64_t stillThereBytes = 0;
    std::int64_t goneBytes = 0;
    std::int64_t uncheckedBytes = 0;
    std::optional<FreeSpaceReading> freeSpace; // only on leftTheTrash lines
    bool needsFullDiskAccess = false;

    // "3 GB is waiting in the Trash.", "Korvane moved 3 GB to the Trash.",
    // "The 3 GB Korvane moved has left the Trash. Free space is now 40 GB.",
    // "1 GB of the 3 GB Korvane moved has left the Trash; 2 GB is still
    // there." The partly-emptied figures share one rounded unit.
    std::string summaryText(const TextLocale& locale = TextLocale::current()) const;

    // The sentence under the line: how the space comes back and what cannot
    // be checked; none for leftTheTrash and when nothing applies.
    std::optional<std::string> detailText(const TextLocale& locale = TextLocale::current()) const;

    bool operator==(const TrashLine&) const = default;
};

} // namespace korvane::app
