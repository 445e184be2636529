#pragma once

// The one pending recovery session: a single slot.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/RecoverySession.h"
#include "store/DatabaseError.h"
#include "store/UnreadableRecord.h"

#include <expected>
#include <optional>

namespace korvane {

class RecoverySessionStore {
public:
    virtual ~RecoverySessionStore() = default;

    // The stored session; none when the slot is empty (or holds an unreadable one).
    virtual std::expected<StoreRead<std::optional<RecoverySession>>, DatabaseError>
    pendingRecoverySession() = 0;
    // Replaces whatever the slot held, whatever its id; all or nothing.
    virtual std::expected<void, DatabaseError>
    saveRecoverySession(const RecoverySession& session) = 0;
    virtual std::expected<void, DatabaseError> clearRecoverySession() = 0;
};

} // namespace korvane
