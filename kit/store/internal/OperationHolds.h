#pragma once

// Which operation records in progress belong to a removal that still runs.
//
// A record saved in progress is held for the process that saves it, from its
// first such save until one that finishes it; a repair holds a record only
// when no running removal does (holdStopped). With a folder the holds are
// lock files in it, one per record (<id>.lock, platform/HeldFile.h), so
// they count across processes and die with the process that held them;
// without one (a history in memory, which no other process sees) they are
// kept in this process alone.
//
// Every member may be called from any thread.

#include "platform/HeldFile.h"
#include "records/Uuid.h"
#include "store/OperationStore.h"

#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace korvane::internal {

class OperationHolds {
public:
    explicit OperationHolds(std::optional<std::string> folder);

    // Holds `id` for its running removal (again: nothing). The folder is made
    // (mode 0700) when missing. Fails with an errno when the hold cannot be
    // taken: the removal must then not go ahead.
    std::expected<void, int> holdRunning(const Uuid& id);
    // Lets go of the hold of a finished removal (nothing when none).
    void releaseRunning(const Uuid& id);

    // See OperationStore::holdStopped. A hold that cannot be checked for a
    // reason other than a running holder (the folder cannot be made) is
    // given: no removal could have taken one there either.
    std::optional<OperationHold> holdStopped(const Uuid& id);

private:
    std::string lockPath(const Uuid& id) const;

    const std::optional<std::string> m_folder;
    std::mutex m_lock;
    std::map<Uuid, std::optional<platform::HeldFile>> m_running; // guarded by m_lock
    std::set<Uuid> m_settling;                                    // guarded by m_lock
};

} // namespace korvane::internal
