#pragma once

// The texts every screen shows for an operation record: its title and its
// one-paragraph outcome. Both read only the record's stored fields, so a
// record read back from the history shows exactly as it did when written.

#include "records/OperationRecord.h"

#include <string>

namespace korvane {

// The record's title by kind, status and removal method: "Uninstalling Xcode",
// "Moved 3 items to Trash", "Permanently deleted 2 copies of photo.jpg",
// "Deleted 4 items from the Trash", "File removal failed", "Put back Xcode", ...
// Counts are the moved items, or the permanently deleted ones where the title
// speaks of deleting; the subject name is inserted as it is stored.
std::string title(const OperationRecord& record);

// What the operation did, in one or two sentences: "This operation is still
// running.", "3 items moved to Trash.", "Nothing was moved. <the failure's
// description>", "2 items are in the Trash and 3 items are not. ...", ...
// Only a removal of duplicate copies says that a verified copy remains in
// place; a deletion from the Trash always speaks of permanently deleted items.
std::string summary(const OperationRecord& record);

} // namespace korvane
