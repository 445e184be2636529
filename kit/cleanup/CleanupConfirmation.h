#pragma once

#include "support/Date.h"

#include <set>
#include <string>

namespace korvane {

// What the user confirmed before a clean-up runs. The executor checks every
// action against it.
struct CleanupConfirmation {
    std::set<std::string> confirmedActionIDs;
    bool reviewedAffectedPaths = false;        // the affected items were shown and accepted
    bool acknowledgedPermanentActions = false; // permanent removals were accepted
    Date confirmedAt;

    bool operator==(const CleanupConfirmation&) const = default;
};

} // namespace korvane
