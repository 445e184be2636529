#include "removal/internal/FileRemoval.h"

#include "operations/OperationError.h"
#include "operations/OperationFailureMapping.h"
#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "removal/ItemDeletion.h"
#include "safety/OpenedFolder.h"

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

std::expected<void, std::variant<ItemChanged, OperationFailure>>
deleteStagedItem(const std::string& trashPath, const ItemExpectation& staged,
                 bool isApplicationBundle)
{
    const auto folderPath = platform::realPath(parentPath(trashPath));
    if (!folderPath) {
        return std::unexpected(ItemChanged{});
    }
    const std::string name = std::string(lastPathComponent(trashPath));
    auto deleted = deleteItem(*folderPath, name, staged);
    if (!deleted) {
        if (std::holds_alternative<ItemDeletionError>(deleted.error())) {
            return std::unexpected(ItemChanged{});
        }
        return std::unexpected(operationFailure(
            OperationError::posix(std::get<int>(deleted.error())), trashPath, isApplicationBundle));
    }
    removeTrashRecord(*folderPath, name);
    return {};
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
        if (snapshot == staged.end() || FileSnapshot::ofPath(*item.trashPath) != snapshot->second) {
            item.failure = stagedChanged;
            return;
        }
        if (refusal) {
            if (auto refused = refusal(snapshot->second)) {
                item.failure = std::move(refused);
                return;
            }
        }
        auto deleted = deleteStagedItem(*item.trashPath, ItemExpectation{snapshot->second, true});
        if (!deleted) {
            item.failure = std::holds_alternative<ItemChanged>(deleted.error())
                               ? stagedChanged
                               : std::get<OperationFailure>(deleted.error());
            return;
        }
        item.state = OperationItem::State::permanentlyDeleted;
        item.failure.reset();
        if (!run.persist()) {
            return;
        }
    }
}

} // namespace korvane::internal
