#include "removal/internal/FileRemoval.h"

#include "operations/OperationError.h"
#include "operations/OperationFailureMapping.h"
#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "removal/ItemDeletion.h"
#include "safety/OpenedFolder.h"
#include "support/Localized.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace korvane::internal {

std::string parentPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::expected<std::optional<std::string>, std::variant<ItemChanged, OperationFailure>>
moveFileToTrash(const TrashOperating& trash, const std::string& path,
                const ItemExpectation& expected, bool isApplicationBundle,
                const TrashOperating::BeforeMove& beforeMove)
{
    const std::string name = std::string(lastPathComponent(path));
    const auto folderPath = platform::realPath(parentPath(path));
    if (!folderPath || name.empty() || name == "." || name == "..") {
        return std::unexpected(ItemChanged{});
    }
    auto folder = OpenedFolder::open(*folderPath);
    if (!folder) {
        return std::unexpected(ItemChanged{});
    }
    struct stat status {};
    if (::fstatat(folder->descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !expected.isMetBy(FileSnapshot::of(status))) {
        return std::unexpected(ItemChanged{});
    }
    ValidatedTarget target;
    target.location = CheckedLocation{*folderPath, name, folder->identity()};
    target.url = target.location.path();
    target.item = FileIdentity::of(status);
    auto moved = trash.trashItem(target, beforeMove);
    if (!moved) {
        return std::unexpected(
            operationFailure(OperationError::of(moved.error()), path, isApplicationBundle));
    }
    return *moved;
}

namespace {

OperationFailure mountInside(const std::string& trashPath, const std::string& mountPath)
{
    const std::string shown =
        mountPath.empty() ? std::string(lastPathComponent(trashPath)) : mountPath;
    return OperationFailure{
        OperationFailureKind::validationFailed, std::string(OperationError::posixDomain), EBUSY,
        localized("Another disk or folder is mounted at %@ inside this item, so Korvane deleted "
                  "none of it. It is still in the Trash.",
                  "Why a staged item was not deleted for good; the place inside the item where "
                  "something is mounted",
                  {shown}),
        localized("Unmount it, then delete the item from the Trash.",
                  "How to delete an item with something mounted inside it")};
}

} // namespace

StagedDeletion deleteStagedItem(JournalledRun& run, OperationItem& item,
                                const FileSnapshot& staged, bool isApplicationBundle,
                                const OperationFailure& stagedChanged)
{
    const std::string& trashPath = *item.trashPath;
    const auto folderPath = platform::realPath(parentPath(trashPath));
    if (!folderPath) {
        item.failure = stagedChanged;
        return StagedDeletion::refused;
    }
    item.deletionBegun = true;
    if (!run.persist()) {
        item.deletionBegun = false; // nothing was deleted
        return StagedDeletion::unrecorded;
    }
    const std::string name = std::string(lastPathComponent(trashPath));
    auto deleted = deleteTrashItem(*folderPath, name, ItemExpectation{staged, true});
    if (!deleted) {
        const ItemDeletionFailure& failure = deleted.error();
        if (const auto* error = std::get_if<ItemDeletionError>(&failure.reason)) {
            item.failure = *error == ItemDeletionError::mountInside
                               ? mountInside(trashPath, failure.mountPath)
                               : stagedChanged;
        } else {
            item.failure = operationFailure(OperationError::posix(std::get<int>(failure.reason)),
                                            trashPath, isApplicationBundle);
        }
        // Written with the run's end; a kill before that leaves the intent,
        // from which the launch repair finds the same.
        if (failure.deletedSome) {
            item.state = OperationItem::State::partlyDeleted;
        } else {
            item.deletionBegun = false;
        }
        return StagedDeletion::refused;
    }
    item.state = OperationItem::State::permanentlyDeleted;
    item.failure.reset();
    return run.persist() ? StagedDeletion::deleted : StagedDeletion::unrecorded;
}

void deleteStagedItems(JournalledRun& run, const std::map<std::string, FileSnapshot>& staged,
                       const OperationFailure& noTrashPlace, const OperationFailure& stagedChanged,
                       const StagedDeletionCheck& refusal)
{
    for (OperationItem& item : run.record().items) {
        if (!item.trashPath) {
            item.failure = noTrashPlace;
            return;
        }
        const auto snapshot = staged.find(item.id.text());
        if (snapshot == staged.end()) {
            item.failure = stagedChanged;
            return;
        }
        if (refusal) {
            if (auto refused = refusal(snapshot->second)) {
                item.failure = std::move(refused);
                return;
            }
        }
        if (deleteStagedItem(run, item, snapshot->second, false, stagedChanged) !=
            StagedDeletion::deleted) {
            return;
        }
    }
}

} // namespace korvane::internal
