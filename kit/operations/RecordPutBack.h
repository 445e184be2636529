#pragma once

// Put Back of a stored record as the history runs it, for an operation's
// record and a clean-up's receipt alike: what is already back at its place
// (put back outside Korvane, or by a put back that stopped part way) reads
// restored first, and what the Trash keeps of it goes (RestoredElsewhere);
// then the rest moves back (OperationRestorer, ReceiptVerifier), each item
// heard as it is tried so that the caller records as it goes. A stop asked
// for through `stop` ends the put back between items. Runs on the caller's
// thread; call off the main thread.

#include "cleanup/ReceiptVerifier.h"
#include "operations/OperationRestorer.h"
#include "operations/RestoredElsewhere.h"
#include "paths/PathContext.h"
#include "records/CleanupReceipt.h"
#include "records/OperationRecord.h"
#include "safety/PathValidator.h"
#include "support/Date.h"

#include <memory>
#include <stop_token>

namespace korvane {

OperationRecord putBackRecord(const std::shared_ptr<const TrashOperating>& trash,
                              const OperationRecord& record, const PathContext& context,
                              const RestoredElsewhere::PresenceAt& presenceAt, Date now,
                              std::stop_token stop = {},
                              const OperationRestorer::TriedItem& triedItem = {});

ReceiptVerifier::PutBack
putBackRecord(const ReceiptVerifier& verifier, const PathValidator& validator,
              const CleanupReceipt& receipt, const RestoredElsewhere::PresenceAt& presenceAt,
              std::stop_token stop = {}, const ReceiptVerifier::MovedBack& movedBack = {});

} // namespace korvane
