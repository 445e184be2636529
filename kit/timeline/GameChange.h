#pragma once

// What happened to the games between two snapshots, from the game facts
// stored with each: a game that grew or shrank, was installed or removed, and
// whether a growth was most likely a launcher update. Any difference counts;
// thresholds belong to whoever shows the changes.

#include "records/GameFacts.h"
#include "records/StorageSnapshot.h"
#include "support/Date.h"

#include <cstdint>
#include <vector>

namespace korvane {

struct GameChange {
    enum class Kind { changed, installed, removed };

    GameFacts::Entry entry; // the newer entry, or the older one for removed
    Kind kind = Kind::changed;
    std::int64_t bytes = 0;    // newer minus older size; the size; minus the size
    Date date;                 // the newer snapshot's date
    bool likelyUpdate = false; // changed, and the launcher's last-update date moved forward

    bool operator==(const GameChange&) const = default;
};

// The changes of the games from `older` to `newer`: a game in both whose
// sizes were both measured (neither couldn't be checked) and differ; a game
// new in `newer` with a size while its launcher was already known; a game
// gone from `newer` while its launcher stays. None without game facts on
// either side. Newer entries' changes first, in order, then the removals; an
// id repeated on one side counts once.
std::vector<GameChange> gameChanges(const StorageSnapshot& older, const StorageSnapshot& newer);

} // namespace korvane
