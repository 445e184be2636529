#include "cleanup/SystemTrash.h"

#include <stdexcept>

namespace korvane {

namespace {

ItemIdentity itemIdentity(const FileIdentity& identity)
{
    return ItemIdentity{identity.device, identity.inode};
}

std::unexpected<TrashOperationError> failure(PathValidationError error)
{
    return std::unexpected(TrashOperationError{std::move(error)});
}

std::unexpected<TrashOperationError> failure(TrashMoveError error)
{
    return std::unexpected(TrashOperationError{error});
}

} // namespace

std::string TrashOperationError::description() const
{
    return std::visit([](const auto& error) { return error.description(); }, reason);
}

SystemTrash::SystemTrash(std::shared_ptr<const TrashMover> mover)
    : m_mover(std::move(mover))
{
    if (!m_mover) {
        throw std::invalid_argument("SystemTrash needs a Trash mover");
    }
}

std::expected<std::optional<std::string>, TrashOperationError>
SystemTrash::trashItem(const ValidatedTarget& target) const
{
    auto folder = target.reopen();
    if (!folder) {
        return failure(folder.error());
    }
    auto moved = m_mover->trashItem(folder->descriptor(), target.location.name,
                                    itemIdentity(target.item), target.url);
    if (!moved) {
        return failure(moved.error());
    }
    return moved->path;
}

std::expected<void, TrashOperationError>
SystemTrash::moveItem(const ValidatedRestore& restore) const
{
    auto trashFolder = OpenedFolder::open(restore.trashed);
    if (!trashFolder) {
        return failure(trashFolder.error());
    }
    auto destination = OpenedFolder::open(restore.original);
    if (!destination) {
        return failure(destination.error());
    }
    auto moved = m_mover->moveItem(trashFolder->descriptor(), restore.trashed.name,
                                   itemIdentity(restore.item), destination->descriptor(),
                                   restore.original.name, restore.original.path());
    if (!moved) {
        return failure(moved.error());
    }
    return {};
}

bool SystemTrash::itemExists(const std::string& path) const
{
    return TrashMover::itemExists(path);
}

} // namespace korvane
