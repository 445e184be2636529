#pragma once

// The user's freedesktop.org Trash through the TrashMover. Each move reopens
// the validated folders (OpenedFolder, walking from "/" without following a
// link and comparing device and inode), compares the item's identity, and
// hands the descriptors to the mover, which renames without replacing and
// checks the identity at the new place. A folder or item swapped after
// validation is refused and nothing moves.
//
// Immutable; may be used from several threads at once.

#include "cleanup/TrashOperating.h"
#include "helper-core/TrashMover.h"

#include <memory>

namespace korvane {

class SystemTrash final : public TrashOperating {
public:
    // `mover` must not be null (std::invalid_argument).
    explicit SystemTrash(std::shared_ptr<const TrashMover> mover);

    // The item's path in files/ of its Trash.
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove = {}) const override;
    // Every folder reopened and checked, then the mover's batch: the records
    // flushed once before the moves and the moves once after them.
    std::vector<TrashResult> trashItems(std::span<const ValidatedTarget> targets,
                                        const BeforeMoves& beforeMoves) const override;
    // Read from info/<name>.trashinfo beside the item's files/ folder.
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override;
    // Also requires the item's Trash record to name the former location.
    std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const override;
    bool itemExists(const std::string& path) const override;
    std::size_t removeUnusedRecords(std::span<const std::string> originalPaths) const override;
    bool holdsFolderOf(const std::string& trashPath) const override;
    // The mover's Trash folders' placement (platform/TrashLocations.h).
    bool holdsPath(const std::string& path) const override;

private:
    std::shared_ptr<const TrashMover> m_mover;
};

} // namespace korvane
