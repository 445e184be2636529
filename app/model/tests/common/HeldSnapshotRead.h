#pragma once

#include "store/SnapshotStore.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

namespace korvane::app::testing {

// Holds every whole read of the snapshots until the test releases it: before
// the read reaches the history, or once it has read it and before it hands
// the rows back. The newest snapshot alone and the writes pass at once.
class HeldSnapshotRead final : public SnapshotStore {
public:
    enum class Hold { beforeReading, afterReading };

    HeldSnapshotRead(std::shared_ptr<SnapshotStore> inner, Hold hold)
        : m_inner(std::move(inner))
        , m_hold(hold)
    {
    }
    ~HeldSnapshotRead() override { release(); }

    // Lets the held read go when it leaves its scope, also when a failed
    // check ends the test early: a worker left waiting would hold back every
    // later test's wait for the workers.
    struct ReleaseAtEnd {
        HeldSnapshotRead& read;
        ~ReleaseAtEnd() { read.release(); }
    };

    bool isHolding() const { return m_holding; }
    void release()
    {
        std::call_once(m_once, [this] { m_release.set_value(); });
    }

    std::expected<StoreRead<std::vector<StorageSnapshot>>, DatabaseError>
    snapshots(std::optional<Date> since) override
    {
        if (m_hold == Hold::beforeReading) {
            waitForRelease();
            return m_inner->snapshots(since);
        }
        auto read = m_inner->snapshots(since);
        waitForRelease();
        return read;
    }
    std::expected<StoreRead<std::optional<StorageSnapshot>>, DatabaseError>
    latestSnapshot() override
    {
        return m_inner->latestSnapshot();
    }
    std::expected<StorageSnapshot, DatabaseError> saveSnapshot(const StorageSnapshot& s) override
    {
        return m_inner->saveSnapshot(s);
    }
    std::expected<void, DatabaseError> compact(Date date) override
    {
        return m_inner->compact(date);
    }
    std::expected<void, DatabaseError> saveFolders(const FolderSizes& f, std::int64_t id) override
    {
        return m_inner->saveFolders(f, id);
    }
    std::expected<void, DatabaseError> saveSystemFacts(const SystemFacts& f,
                                                       std::int64_t id) override
    {
        return m_inner->saveSystemFacts(f, id);
    }

private:
    void waitForRelease()
    {
        m_holding = true;
        m_released.wait();
        m_holding = false;
    }

    std::shared_ptr<SnapshotStore> m_inner;
    const Hold m_hold;
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
    std::once_flag m_once;
    std::atomic<bool> m_holding{false};
};

} // namespace korvane::app::testing
