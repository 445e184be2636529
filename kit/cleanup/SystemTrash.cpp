#include "cleanup/SystemTrash.h"

#include <map>
#include <sys/stat.h>
#include <stdexcept>
#include <tuple>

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

std::vector<TrashOperating::TrashResult>
TrashOperating::trashItems(std::span<const ValidatedTarget> targets,
                           const BeforeMoves& beforeMoves) const
{
    std::vector<TrashResult> results;
    results.reserve(targets.size());
    for (const ValidatedTarget& target : targets) {
        BeforeMove hear;
        if (beforeMoves) {
            hear = [&](const std::string& trashPath) {
                const std::optional<std::string> place = trashPath;
                return beforeMoves(std::span(&place, 1));
            };
        }
        results.push_back(trashItem(target, hear));
    }
    return results;
}

SystemTrash::SystemTrash(std::shared_ptr<const TrashMover> mover)
    : m_mover(std::move(mover))
{
    if (!m_mover) {
        throw std::invalid_argument("SystemTrash needs a Trash mover");
    }
}

std::expected<std::optional<std::string>, TrashOperationError>
SystemTrash::trashItem(const ValidatedTarget& target, const BeforeMove& beforeMove) const
{
    auto folder = target.reopen();
    if (!folder) {
        return failure(folder.error());
    }
    TrashMover::BeforeMove announce;
    if (beforeMove) {
        announce = [&beforeMove](const TrashMover::TrashedItem& destination) {
            return beforeMove(destination.path);
        };
    }
    auto moved = m_mover->trashItem(folder->descriptor(), target.location.name,
                                    itemIdentity(target.item), target.url, announce);
    if (!moved) {
        return failure(moved.error());
    }
    return moved->path;
}

std::vector<TrashOperating::TrashResult>
SystemTrash::trashItems(std::span<const ValidatedTarget> targets,
                        const BeforeMoves& beforeMoves) const
{
    std::vector<TrashResult> results(targets.size(), TrashResult(std::nullopt));
    // Each folder is opened (walked from "/" and compared) once for all its
    // items; open until every item has moved.
    using FolderKey = std::tuple<std::string, std::int64_t, std::uint64_t>;
    std::map<FolderKey, std::expected<OpenedFolder, PathValidationError>> folders;
    std::vector<TrashMover::Item> items;
    std::vector<std::size_t> indices; // of the targets handed to the mover
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ValidatedTarget& target = targets[i];
        const FolderKey key{target.location.folderPath, target.location.folder.device,
                            target.location.folder.inode};
        auto folder = folders.find(key);
        if (folder == folders.end()) {
            folder = folders.emplace(key, OpenedFolder::open(target.location)).first;
        }
        if (!folder->second) {
            results[i] = failure(folder->second.error());
            continue;
        }
        const std::optional<FileIdentity> found = folder->second->identityOf(target.location.name);
        if (!found || *found != target.item) {
            results[i] = failure(
                PathValidationError{found ? PathValidationError::Kind::changedSinceValidation
                                          : PathValidationError::Kind::doesNotExist});
            continue;
        }
        items.push_back(TrashMover::Item{folder->second->descriptor(), target.location.name,
                                         itemIdentity(target.item), target.url});
        indices.push_back(i);
    }
    TrashMover::BeforeMoves hear;
    if (beforeMoves) {
        hear = [&](std::span<const std::optional<TrashMover::TrashedItem>> destinations) {
            std::vector<std::optional<std::string>> places(targets.size());
            for (std::size_t k = 0; k < destinations.size(); ++k) {
                if (destinations[k]) {
                    places[indices[k]] = destinations[k]->path;
                }
            }
            return beforeMoves(places);
        };
    }
    auto moved = m_mover->trashItems(items, hear);
    for (std::size_t k = 0; k < moved.size(); ++k) {
        if (moved[k]) {
            results[indices[k]] = std::optional<std::string>(moved[k]->path);
        } else {
            results[indices[k]] = failure(moved[k].error());
        }
    }
    return results;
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

std::optional<std::string> SystemTrash::recordedOrigin(const std::string& trashPath) const
{
    return TrashMover::recordedOrigin(trashPath);
}

bool SystemTrash::itemExists(const std::string& path) const
{
    return TrashMover::itemExists(path);
}

bool SystemTrash::holdsFolderOf(const std::string& trashPath) const
{
    const std::size_t slash = trashPath.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return false;
    }
    struct stat status {};
    return ::lstat(trashPath.substr(0, slash).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool SystemTrash::holdsPath(const std::string& path) const
{
    return m_mover->locations().placement(path) != platform::TrashPlacement::outside;
}

std::size_t SystemTrash::removeUnusedRecords(std::span<const std::string> originalPaths) const
{
    return m_mover->removeUnusedRecords(originalPaths);
}

} // namespace korvane
