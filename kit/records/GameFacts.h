#pragma once

#include "records/FolderSizes.h"
#include "records/GameCatalog.h"
#include "records/GameLauncher.h"
#include "support/Json.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What one scan records about the games: the catalogue, each item with the
// size measured for it, and the change-log position at which the sizes were
// measured. Stored with every snapshot inside its system facts.
struct GameFacts {
    struct Entry {
        GameCatalog::Item item;
        std::optional<std::int64_t> bytes; // sum of allocated sizes; absent when not measured
        bool couldntCheck = false;         // the last attempt to measure it failed

        // The entry's identity: its item's id.
        const std::string& id() const { return item.id; }

        // True when bytes is above 0, the launcher records a size, and the two
        // differ by more than 1,000,000,000 bytes and by more than a tenth of
        // bytes.
        bool disagreesWithLauncher() const;

        // The absolute paths a measurement visits for this entry, in place
        // order: an outside-home place's path; a home place below "Library/"
        // gives nothing (it is sized from the folder sizes); any other home
        // place is joined to `home`, and gives nothing when `home` is unknown.
        std::vector<std::string> pathsToMeasure(const std::optional<std::string>& home) const;

        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries; // one per catalogue item, in catalogue order
    std::set<GameLauncher> launchers;
    std::vector<GameCatalog::OtherDrive> otherDrives;
    // The change-log event and journal at which the sizes were measured;
    // both present or both absent.
    std::optional<std::uint64_t> changeLogEventID;
    std::optional<std::string> changeLogJournal;

    // One unmeasured entry per catalogue item, in order; launchers and other
    // drives copied; no change-log position.
    static GameFacts fromCatalog(const GameCatalog& catalog);

    // The first entry whose item id equals `id` exactly; null when none.
    const Entry* entry(std::string_view id) const;

    // These facts with the entries kept in the home folder's Library sized
    // from `folders` (paths relative to the home folder). An entry without
    // such places is unchanged. One whose Library place equals or lies inside
    // an unreadable folder gets no bytes and couldntCheck. Otherwise its bytes
    // are the sum (saturating) of each place's size, looked up in `bytes` and
    // then in `parts`, and absent when no place was found; couldntCheck stays.
    GameFacts libraryFolderShares(const FolderSizes& folders) const;

    bool operator==(const GameFacts&) const = default;
};

// Keys "item", "bytes" (omitted when absent) and "couldntCheck".
template <> struct JsonCodec<GameFacts::Entry> {
    static Json encode(const GameFacts::Entry& value);
    static GameFacts::Entry decode(const JsonDecoder& decoder);
};

// Keys "entries", "launchers", "otherDrives" required; "changeLogEventID" and
// "changeLogJournal" omitted when absent and optional when read.
template <> struct JsonCodec<GameFacts> {
    static Json encode(const GameFacts& value);
    static GameFacts decode(const JsonDecoder& decoder);
};

} // namespace korvane
