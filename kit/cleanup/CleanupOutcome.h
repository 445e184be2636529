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

    bool operator==(const CleanupOutcome&) const = default;
};

} // namespace korvane
