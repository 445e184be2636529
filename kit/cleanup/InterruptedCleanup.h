#pragma once

// Settling a clean-up receipt whose run stopped part way (the process was
// killed or the machine lost power): items recorded as moving are looked for
// in both places, and the totals follow the paths as they then stand.
//
// Stateless; reads the disk, never changes it.

#include "cleanup/TrashOperating.h"
#include "helper-core/ItemIdentity.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"

#include <optional>

namespace korvane {

struct InterruptedCleanup {
    // Status and expected bytes from the paths as they stand: failed when no
    // path was done (neither failed nor left by a cancellation), partially
    // completed when some were, else in the Trash (Trash mechanism) or
    // verified.
    static void settleTotals(CleanupReceipt& receipt);

    // An item recorded as moving, settled: movedToTrash when its recorded
    // place in the Trash holds an item whose Trash record names the item's
    // former location (and, when `identity` is known, that is the item), or
    // when neither place holds it any more and no record under its Trash name
    // names it (it moved and the Trash was emptied since); failed, without a
    // Trash place, when the Trash does not hold it and its former location
    // still does, or when an unused record shows it never moved under that
    // name. Any other path comes back as it is.
    static ReceiptPath settledItem(const ReceiptPath& path, std::optional<ItemIdentity> identity,
                                   const PathContext& context, const TrashOperating& trash);

    // The receipt with every moving path settled (identities unknown) and its
    // totals recomputed when one was; unchanged without moving paths.
    static CleanupReceipt settled(const CleanupReceipt& receipt, const PathContext& context,
                                  const TrashOperating& trash);
};

} // namespace korvane
