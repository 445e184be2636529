#pragma once

// Decides whether data that an application may have left behind is likely
// abandoned, still in use, shared by other software, or not decidable, and
// says why.
//
// The decision, for one candidate, in order (the first that decides ends it):
//   1. the owner: the declared owner of the recipe (when it lists bundle
//      identifiers); else the first known application one of whose directory
//      names matches the folder's name; else a bundle identifier read from the
//      folder's name (OrphanDetective::bundleIdentifier()), named after the
//      known application that lists it when there is one; else nobody;
//   2. shared: the folder's name or an owner identifier matches a shared
//      component pattern (shared, high);
//   3. installed: an owner identifier is installed, a pattern ending in "*"
//      by prefix (inUse, high);
//   4. no owner at all: an app named like the folder is installed (inUse,
//      medium), else insufficientEvidence (low);
//      an owner known only by name (a known application without bundle
//      identifiers) that is installed under that name: inUse (medium), so an
//      installed application's data is never called abandoned;
//   5. running: an owner identifier is running (inUse, high);
//   6. otherwise "not currently installed", other apps of the same developer,
//      and the age decide between likelyAbandoned (medium, or high from 365
//      days with an identified owner) and insufficientEvidence (low).
//
// A value: the same candidate, inventory answers and date always give the same
// assessment. Safe to use from several threads; the inventory must be too.

#include "inventory/ApplicationInventory.h"
#include "recipes/KnownApplication.h"
#include "recipes/Ruleset.h"
#include "safety/OrphanAssessment.h"
#include "safety/OrphanCandidate.h"
#include "support/Date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct OrphanDetective {
    inline static constexpr std::int64_t defaultMinimumBytes = 100'000'000;
    inline static constexpr std::int64_t defaultMinimumAgeDays = 90;

    std::vector<KnownApplication> knownApplications; // in recipe-set order
    std::vector<std::string> sharedComponents;       // folder name / bundle identifier patterns
    std::int64_t minimumBytes = defaultMinimumBytes; // smallest candidate the list form assesses
    std::int64_t minimumAgeDays = defaultMinimumAgeDays; // days unmodified before "abandoned"

    // The recipe set's known applications and shared components, with the
    // default minimums.
    static OrphanDetective fromRuleset(const Ruleset& ruleset);

    OrphanAssessment assess(const OrphanCandidate& candidate, const ApplicationInventory& inventory,
                            Date now) const;

    // The candidates of at least minimumBytes, assessed in input order.
    std::vector<OrphanAssessment> assess(std::span<const OrphanCandidate> candidates,
                                         const ApplicationInventory& inventory, Date now) const;

    // The bundle identifier a folder is named after: the name without a
    // leading ten-character team prefix of capitals and digits with its ".",
    // then without a leading "group."; none unless what is left has at least
    // three "."-separated parts, the first of letters, digits and "-", the
    // others of letters, digits, "-" and "_" ("ABCDE12345.com.example.app"
    // gives "com.example.app"; "com.example" and "com..example" give none).
    static std::optional<std::string> bundleIdentifier(std::string_view folderName);
};

} // namespace korvane
