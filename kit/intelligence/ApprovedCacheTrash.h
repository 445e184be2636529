#pragma once

// The Trash of an Apple Intelligence clean-up run: it moves an item only when
// it is one of the folders the policy approved and is still that very folder,
// the same device and inode in the same folder. A cache folder replaced after
// the user approved it (by another folder, or by a link, which the executor's
// own validation refuses as well) is refused and nothing moves. Everything
// else goes to the wrapped Trash.
//
// The application runs the restricted action through a CleanupExecutor whose
// Trash is this one:
//
//     services.trash = std::make_shared<ApprovedCacheTrash>(services.trash,
//                                                           restriction.approved);
//
// Immutable; may be used from several threads at once.

#include "cleanup/TrashOperating.h"
#include "safety/ValidatedTarget.h"

#include <memory>
#include <vector>

namespace korvane {

class ApprovedCacheTrash final : public TrashOperating {
public:
    // `inner` must not be null (std::invalid_argument).
    ApprovedCacheTrash(std::shared_ptr<const TrashOperating> inner,
                       std::vector<ValidatedTarget> approved);

    // changedSinceValidation for an item that was not approved, or whose
    // identity or folder differs from the approved one; else the inner move.
    std::expected<std::optional<std::string>, TrashOperationError>
    trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove = {}) const override;
    std::optional<std::string> recordedOrigin(const std::string& trashPath) const override;
    std::expected<void, TrashOperationError>
    moveItem(const ValidatedRestore& restore) const override;
    bool itemExists(const std::string& path) const override;
    std::size_t removeUnusedRecords(std::span<const std::string> originalPaths) const override;
    bool holdsFolderOf(const std::string& trashPath) const override;

private:
    std::shared_ptr<const TrashOperating> m_inner;
    std::vector<ValidatedTarget> m_approved;
};

} // namespace korvane
