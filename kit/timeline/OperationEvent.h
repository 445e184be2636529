#pragma once

// The What Changed entry of one journalled removal: an uninstall, a removal of
// chosen files or duplicate copies, or a deletion from the Trash.

#include "records/OperationRecord.h"
#include "records/StorageEvent.h"

namespace korvane {

// The event of `record`: id "operation-" and the record's id, dated when the
// operation completed (when it was requested while it has not), titled and
// detailed with the record's own texts. The detail adds how much is in the
// Trash until it is emptied, unless everything was put back. A succeeded or
// partial operation that removed something shows minus the removed bytes (the
// permanently deleted items of a permanent removal, else what is in the
// Trash); any other shows no size. It needs attention while its status does,
// or while an item is lost or stuck in the Trash after a failed put back.
StorageEvent operationEvent(const OperationRecord& record);

} // namespace korvane
