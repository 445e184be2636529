#include "intelligence/ApprovedCacheTrash.h"

#include <algorithm>
#include <stdexcept>

namespace korvane {

ApprovedCacheTrash::ApprovedCacheTrash(std::shared_ptr<const TrashOperating> inner,
                                       std::vector<ValidatedTarget> approved)
    : m_inner(std::move(inner))
    , m_approved(std::move(approved))
{
    if (!m_inner) {
        throw std::invalid_argument("ApprovedCacheTrash needs a Trash");
    }
}

std::expected<std::optional<std::string>, TrashOperationError>
ApprovedCacheTrash::trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove) const
{
    const bool approved = std::ranges::any_of(m_approved, [&](const ValidatedTarget& entry) {
        return entry.url == target.url && entry.item == target.item &&
               entry.location == target.location;
    });
    if (!approved) {
        return std::unexpected(TrashOperationError{
            PathValidationError{PathValidationError::Kind::changedSinceValidation}});
    }
    return m_inner->trashItem(target, beforeMove);
}

std::optional<std::string> ApprovedCacheTrash::recordedOrigin(const std::string& trashPath) const
{
    return m_inner->recordedOrigin(trashPath);
}

std::expected<void, TrashOperationError>
ApprovedCacheTrash::moveItem(const ValidatedRestore& restore) const
{
    return m_inner->moveItem(restore);
}

bool ApprovedCacheTrash::itemExists(const std::string& path) const
{
    return m_inner->itemExists(path);
}

bool ApprovedCacheTrash::holdsFolderOf(const std::string& trashPath) const
{
    return m_inner->holdsFolderOf(trashPath);
}

std::size_t ApprovedCacheTrash::removeUnusedRecords(std::span<const std::string> originalPaths) const
{
    return m_inner->removeUnusedRecords(originalPaths);
}

} // namespace korvane
