#pragma once

// The Trash as the clean-up's done stage, the Trash outcome and the deletion
// from the Trash reach it: on this computer through the kit's Trash deleter
// on the home Trash (only items directly in it, checked to be the very items
// Korvane moved); in Demo Mode through the simulated world, touching no file.

#include "removal/TrashItemPresence.h"
#include "removal/TrashedItemDeleter.h"
#include "services/AppServices.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app::TrashedItemAccess {

// The files/ folder of the home Trash (live), or the demo home's Trash.
std::string homeTrashFiles(const AppServices& services);

// What lies at `trashPath` now, captured so that a later deletion removes
// exactly it; none without a place, outside the home Trash or when it cannot
// be examined. In Demo Mode made from the names alone.
std::optional<TrashedItem> capture(const AppServices& services,
                                   const std::optional<std::string>& trashPath,
                                   const std::string& originalPath, std::int64_t allocatedBytes,
                                   std::optional<Uuid> receiptID, std::optional<Uuid> operationID);

// Deletes the items for good, one result per item in order. Blocks.
std::vector<TrashedItemResult> deleteItems(const AppServices& services,
                                           const std::vector<TrashedItem>& items);

// Whether a Trash path still leads to something; in Demo Mode whether the
// simulated Trash holds it.
TrashItemPresence presence(const AppServices& services, const std::string& path);

} // namespace korvane::app::TrashedItemAccess
