#pragma once

#include "cleanup/CleanupRejection.h"
#include "records/CleanupReceipt.h"

#include <vector>

namespace korvane {

// What one clean-up run gives back: a receipt for every item that ran and a
// rejection for every item refused, each in the order of the items.
struct CleanupOutcome {
    std::vector<CleanupReceipt> receipts;
    std::vector<ActionRejection> rejections;
    // A stop was honoured and left something undone: targets of an action
    // left in place, or later actions not started. A stop that came after
    // the last target moved leaves this false.
    bool cancelled = false;

    bool operator==(const CleanupOutcome&) const = default;
};

} // namespace korvane
