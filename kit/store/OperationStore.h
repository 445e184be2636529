#pragma once

// The operation records of removals, for the history pages.
//
// Every call is synchronous: it runs on the store's own thread, after the calls
// queued before it, and returns its result to the caller, who waits meanwhile
// (call from a worker thread, never the user interface's). Any thread may call
// at any time. Failures are DatabaseError values; rows that do not decode are
// left out of reads and handed back in StoreRead::unreadable.

#include "records/OperationRecord.h"
#include "records/Uuid.h"
#include "store/DatabaseError.h"
#include "store/OperationJournal.h"
#include "store/UnreadableRecord.h"

#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// A record left in progress, held for its repair (OperationStore::holdStopped):
// while the hold stands no other repair settles the record. Let go when it
// goes away. Move-only.
class OperationHold {
public:
    OperationHold() = default;
    explicit OperationHold(std::function<void()> release)
        : m_release(std::move(release))
    {
    }
    OperationHold(OperationHold&& other) noexcept
        : m_release(std::exchange(other.m_release, nullptr))
    {
    }
    OperationHold& operator=(OperationHold&& other) noexcept
    {
        if (this != &other) {
            letGo();
            m_release = std::exchange(other.m_release, nullptr);
        }
        return *this;
    }
    OperationHold(const OperationHold&) = delete;
    OperationHold& operator=(const OperationHold&) = delete;
    ~OperationHold() { letGo(); }

private:
    void letGo()
    {
        if (m_release) {
            std::exchange(m_release, nullptr)();
        }
    }

    std::function<void()> m_release;
};

class OperationStore : public OperationJournal {
public:
    // Newest requestedAt first (not by update or completion).
    virtual std::expected<StoreRead<std::vector<OperationRecord>>, DatabaseError> operations() = 0;
    // Deleting an id that is not stored succeeds.
    virtual std::expected<void, DatabaseError> deleteOperation(const Uuid& id) = 0;
    // Replaces the stored record of the same id, only when there is one:
    // false (nothing written) for a record that was deleted or never saved.
    // What happens to a finished record later (put back, its items deleted
    // from the Trash) goes through here, never bringing back a deleted one.
    virtual std::expected<bool, DatabaseError> updateOperation(const OperationRecord& record) = 0;
    // Holds the record `id`, found in progress, for settling it as
    // interrupted: none while the removal writing it still runs (in this
    // process or another one), whose record must then be left alone. Read the
    // record again once held: its removal may have finished meanwhile.
    virtual std::optional<OperationHold> holdStopped(const Uuid& id) = 0;
};

} // namespace korvane
