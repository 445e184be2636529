#pragma once

// A Trash that stands in front of another (the executor's own, through
// CleanupExecuting::withTrash) and holds the run after its first batch has
// moved, until the test releases it: the test can then act (press Cancel,
// say) while a clean-up is part way through an action.

#include "cleanup/TrashOperating.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace korvane::testing {

class HoldingTrash final : public TrashOperating {
public:
    std::shared_ptr<const TrashOperating> inner;

    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove) const override
    {
        return inner->trashItem(target, beforeMove);
    }
    std::vector<TrashResult> trashItems(std::span<const ValidatedTarget> targets,
                                        const BeforeMoves& beforeMoves) const override
    {
        auto results = inner->trashItems(targets, beforeMoves);
        std::unique_lock lock(m_mutex);
        if (!m_moved) {
            m_moved = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released; });
        }
        return results;
    }
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override
    {
        return inner->recordedOrigin(trashPath);
    }
    std::expected<void, TrashOperationError> moveItem(const ValidatedRestore& restore) const override
    {
        return inner->moveItem(restore);
    }
    bool itemExists(const std::string& path) const override { return inner->itemExists(path); }
    bool holdsFolderOf(const std::string& trashPath) const override
    {
        return inner->holdsFolderOf(trashPath);
    }
    std::size_t removeUnusedRecords(std::span<const std::string> originalPaths) const override
    {
        return inner->removeUnusedRecords(originalPaths);
    }

    void waitUntilMoved() const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_moved; });
    }
    void release() const
    {
        std::scoped_lock lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable bool m_moved = false;    // guarded by m_mutex
    mutable bool m_released = false; // guarded by m_mutex
};

} // namespace korvane::testing
