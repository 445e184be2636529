#pragma once

// The texts every screen and the diagnostic report show for what a clean-up
// receipt still holds in the Trash. They read only the receipt's stored
// paths, so Cleanup History, What Changed, the Trash page and the report
// give one figure for it.

#include "records/CleanupReceipt.h"

#include <optional>
#include <string>

namespace korvane {

// For a receipt some of whose items were put back while the others are
// still in the Trash: "About 88.2 MB is still in the Trash; 44 of 2001
// items were put back.", the size being bytesInTrash(). None for every
// other receipt, whose own summary stands.
std::optional<std::string> partlyPutBackText(const CleanupReceipt& receipt);

} // namespace korvane
