#pragma once

// Shared fixtures of the removers' tests: the real Trash of a fixture home
// with refusals and hooks, and the check that a run lost nothing.

#include "operations/tests/OperationsTesting.h"
#include "tools/LargestFilesResult.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>
#include <set>
#include <vector>

namespace korvane::testing {

// The file at `path` as the largest-files scan lists it: sizes and
// modification time read from the file itself.
inline LargestFileItem largestFileItemAt(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    LargestFileItem item;
    item.url = path;
    item.logicalBytes = status.st_size;
    item.allocatedBytes = status.st_blocks * 512;
    item.modified =
        Date::fromSecondsSince1970(status.st_mtim.tv_sec + status.st_mtim.tv_nsec / 1e9);
    return item;
}

// A Trash service that refuses chosen paths or reports no place, around the real one.
class ScriptedTrash final : public TrashOperating {
public:
    explicit ScriptedTrash(std::shared_ptr<const TrashOperating> real)
        : m_real(std::move(real))
    {
    }
    std::set<std::string> refusing;
    int refusalError = EIO; // the errno of a refusal
    bool reportNoPlace = false;
    // Called after each successful move with its number, from 1.
    std::function<void(int)> afterMove;
    mutable int moves = 0;

    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove = {}) const override
    {
        if (refusing.contains(target.url)) {
            return std::unexpected(TrashOperationError{
                TrashMoveError{TrashMoveError::Kind::systemError, refusalError}});
        }
        auto moved = m_real->trashItem(target, beforeMove);
        if (moved && afterMove) {
            afterMove(++moves);
        }
        if (moved && reportNoPlace) {
            return std::optional<std::string>();
        }
        return moved;
    }
    // The original places of the items put back, in order.
    mutable std::vector<std::string> putBack;

    std::expected<void, TrashOperationError> moveItem(const ValidatedRestore& r) const override
    {
        putBack.push_back(r.original.path());
        return m_real->moveItem(r);
    }
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override
    {
        return m_real->recordedOrigin(trashPath);
    }
    bool itemExists(const std::string& path) const override { return m_real->itemExists(path); }
    bool holdsPath(const std::string& path) const override
    {
        return m_real && m_real->holdsPath(path);
    }

private:
    std::shared_ptr<const TrashOperating> m_real;
};

// The state of each item of `record`, in order.
inline std::vector<OperationItem::State> itemStates(const OperationRecord& record)
{
    std::vector<OperationItem::State> states;
    for (const OperationItem& item : record.items) {
        states.push_back(item.state);
    }
    return states;
}

// After any run every item is in place or in the Trash with its record
// (or deleted for good when the record says so).
inline void expectNothingLost(const OperationRecord& record)
{
    namespace fs = std::filesystem;
    for (const OperationItem& item : record.items) {
        if (item.state == OperationItem::State::movedToTrash) {
            EXPECT_FALSE(fs::exists(item.originalPath));
            if (item.trashPath) { // the Trash may not say where
                const fs::path trashed(*item.trashPath);
                EXPECT_TRUE(fs::exists(trashed));
                EXPECT_TRUE(fs::exists(trashed.parent_path().parent_path() / "info" /
                                       (trashed.filename().string() + ".trashinfo")));
            }
        } else if (item.state != OperationItem::State::permanentlyDeleted) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(item.originalPath))) << item.originalPath;
        }
    }
}

} // namespace korvane::testing
