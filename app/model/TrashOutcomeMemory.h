#pragma once

// What Korvane remembers of its Trash results across launches: which records
// no longer need an announcement and which were seen with items still in the
// Trash. Kept in the preferences under "KorvaneTrashOutcome" as
// {"acknowledged": {id: seconds}, "watched": {id: seconds}}, the record's date
// in seconds since 2001-01-01 00:00:00 UTC.

#include "services/UserDefaults.h"
#include "support/Date.h"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::app {

struct TrashOutcomeMemory {
    static constexpr std::string_view defaultsKey = "KorvaneTrashOutcome";

    std::map<std::string, Date> acknowledged; // record id -> record date
    std::map<std::string, Date> watched;      // record id -> record date
    // Loaded from a stored value or been through a refresh. While false, the
    // next refresh settles silently what already left the Trash.
    bool hasSeeded = false;
    // The acknowledged left-the-Trash result still shown; never stored.
    std::optional<std::int64_t> shownResultBytes;

    // Nothing stored: empty maps, not seeded. A map whose value is not an
    // object of numbers reads as empty; a non-finite number drops its entry.
    static TrashOutcomeMemory load(const UserDefaults& defaults);
    // Writes both maps, replacing the stored value.
    std::expected<void, DefaultsError> save(UserDefaults& defaults) const;

    bool operator==(const TrashOutcomeMemory&) const = default;
};

} // namespace korvane::app
