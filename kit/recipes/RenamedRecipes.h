#pragma once

// Recipe ids that were given up for a Linux one. Histories, receipts,
// regrowth watches, recovery sessions and storage alerts keep the id they
// were written with, and are read under the recipe's current id, so a
// record written before the rename still finds its recipe, its findings and
// its earlier sizes. Records are never rewritten: they keep what they say.
//
// A fixed table; any thread.

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace korvane::RenamedRecipes {

// Each given-up id with the id that replaced it.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> renames{{
    {"macos.swap", "system.swap"},
    {"macos.user-logs", "apps.logs"},
    {"macos.crash-reports", "system.crash-reports"},
    {"macos.app-caches", "apps.caches"},
    {"macos.temporary-files", "system.temporary-files"},
    {"macos.local-snapshots", "system.local-snapshots"},
    {"macos.purgeable", "system.reclaimable-space"},
    {"library.application-data", "apps.data"},
    {"library.app-containers", "apps.containers"},
}};

// The current id of a stored recipe id: its replacement when it was given
// up, else the id itself.
std::string_view currentID(std::string_view stored);

// currentID() into a string, for a record's field.
inline std::string current(std::string stored)
{
    const std::string_view now = currentID(stored);
    return now.data() == stored.data() ? std::move(stored) : std::string(now);
}

} // namespace korvane::RenamedRecipes
