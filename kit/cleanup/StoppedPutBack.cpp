#include "cleanup/StoppedPutBack.h"

#include "helper-core/TrashPlacement.h"
#include "paths/PathText.h"
#include "platform/RealPath.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <span>
#include <sys/stat.h>

namespace korvane {

namespace {

// What the file system itself says is at `path` (its folder's links
// resolved first, when `resolveFolder`), a final link not followed.
std::optional<platform::FreshEntry> entryAt(const std::string& path, bool resolveFolder,
                                            std::string* resolved = nullptr)
{
    const std::string trimmed = trimmingTrailingSlashes(path);
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos || slash + 1 == trimmed.size()) {
        return std::nullopt;
    }
    std::string folder = slash == 0 ? "/" : trimmed.substr(0, slash);
    const std::string name = trimmed.substr(slash + 1);
    if (name == "." || name == "..") {
        return std::nullopt;
    }
    if (resolveFolder) {
        folder = platform::realPath(folder).value_or(folder);
    }
    if (resolved) {
        *resolved = (folder == "/" ? "" : folder) + "/" + name;
    }
    const platform::UniqueFd opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened) {
        return std::nullopt;
    }
    const auto entry = platform::freshEntry(opened.get(), name);
    return entry ? std::optional(*entry) : std::nullopt;
}

bool isIdentity(const platform::FreshEntry& entry, const ItemIdentity& identity)
{
    return entry.identity == trash_placement::entryIdentity(identity);
}

} // namespace

bool isBackAfterStoppedPutBack(const TrashOperating& trash, const std::string& trashPath,
                               const std::string& originalPath,
                               const std::optional<ItemIdentity>& moved)
{
    std::string place;
    const auto atPlace = entryAt(originalPath, true, &place);
    if (!atPlace) {
        return false;
    }
    if (!trash.itemExists(trashPath)) {
        // Back by its one name, its record left.
        if (!moved || !isIdentity(*atPlace, *moved)) {
            return false;
        }
        trash.removeUnusedRecords(std::span(&place, 1));
        return true;
    }
    // One file by two names: the one in the Trash is the second.
    const auto inTrash = entryAt(trashPath, false);
    if (!inTrash || S_ISDIR(inTrash->mode) || inTrash->identity != atPlace->identity ||
        (moved && !isIdentity(*inTrash, *moved))) {
        return false;
    }
    trash.removeUnusedRecords(std::span(&place, 1));
    return !trash.itemExists(trashPath);
}

} // namespace korvane
