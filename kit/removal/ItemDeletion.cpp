#include "removal/ItemDeletion.h"

#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/MountSurvey.h"
#include "platform/MountTable.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/UniqueFd.h"
#include "records/Uuid.h"
#include "safety/OpenedFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

using platform::EntryMount;
using platform::UniqueFd;
using DeletionReason = std::variant<int, ItemDeletionError>;

std::unexpected<ItemDeletionFailure> deletionFailed(DeletionReason reason, bool deletedSome = false,
                                                    std::string mountPath = {})
{
    return std::unexpected(ItemDeletionFailure{reason, deletedSome, std::move(mountPath)});
}

std::string below(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "/" + name;
}

// Opens the folder `name` of `folder`, found there as `seen`, for listing
// and deleting; it must be that very folder, in the mount `seen` lies in.
std::expected<UniqueFd, ItemDeletionFailure> openFolderSeen(int folder, const std::string& name,
                                                            const EntryMount& seen,
                                                            const std::string& path,
                                                            bool deletedSome)
{
    auto child = platform::openSeenFolder(folder, name, seen);
    if (child) {
        return std::move(*child);
    }
    switch (child.error().kind) {
    case platform::SeenFolderFailure::Kind::changed:
        return deletionFailed(ItemDeletionError::changed, deletedSome);
    case platform::SeenFolderFailure::Kind::anotherMount:
        return deletionFailed(ItemDeletionError::mountInside, deletedSome, path);
    case platform::SeenFolderFailure::Kind::failed:
        break;
    }
    return deletionFailed(child.error().error, deletedSome);
}

// Looks through the whole open folder `folder` (the item, in the mount
// `mount`) before anything is deleted: the first place where a mount begins,
// or the first folder that cannot be listed or is not open to deleting its
// entries, fails it.
std::expected<void, ItemDeletionFailure> survey(int folder, const EntryMount& mount)
{
    platform::MountSurvey survey;
    survey.checkFolder = [](int open) {
        return ::faccessat(open, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    };
    const auto surveyed = survey.run(folder, mount);
    if (surveyed) {
        return {};
    }
    const platform::MountSurveyFailure& failure = surveyed.error();
    switch (failure.kind) {
    case platform::MountSurveyFailure::Kind::mountInside:
        return deletionFailed(ItemDeletionError::mountInside, false, failure.path);
    case platform::MountSurveyFailure::Kind::changed:
        return deletionFailed(ItemDeletionError::changed);
    case platform::MountSurveyFailure::Kind::unreadable:
        break;
    }
    return deletionFailed(failure.error);
}

// Looks in the mount table for mounts at or below the item `name` of the
// open folder `folder` before the survey walks it: the table shows a mount
// below a folder no walk may list, and one made through another path to the
// same folders (a bind of them), where the walk sees a plain folder.
std::expected<void, ItemDeletionFailure> surveyMountTable(int folder, const std::string& name)
{
    const auto table = platform::readMountTable();
    if (!table) {
        return deletionFailed(table.error());
    }
    const auto mounts = platform::mountsAtOrBelow(folder, name, *table);
    if (!mounts) {
        return deletionFailed(mounts.error());
    }
    if (!mounts->empty()) {
        return deletionFailed(ItemDeletionError::mountInside, false, mounts->front());
    }
    return {};
}

// Removes everything in the open folder `folder`, depth first, checking each
// entry again as the survey did: a mount that appeared since stops it.
std::expected<void, ItemDeletionFailure> emptyFolder(int folder, const EntryMount& mount,
                                                     const std::string& path, bool& deletedSome)
{
    const auto names = platform::folderEntryNames(folder);
    if (!names) {
        return deletionFailed(names.error(), deletedSome);
    }
    for (const std::string& name : *names) {
        const auto entry = platform::entryMount(folder, name);
        if (!entry) {
            if (entry.error() == ENOENT) {
                continue;
            }
            return deletionFailed(entry.error(), deletedSome);
        }
        if (entry->beginsMountBelow(mount)) {
            return deletionFailed(ItemDeletionError::mountInside, deletedSome, below(path, name));
        }
        int flags = 0;
        if (S_ISDIR(entry->mode)) {
            auto child = openFolderSeen(folder, name, *entry, below(path, name), deletedSome);
            if (!child) {
                return std::unexpected(child.error());
            }
            if (auto emptied = emptyFolder(child->get(), mount, below(path, name), deletedSome);
                !emptied) {
                return emptied;
            }
            flags = AT_REMOVEDIR;
        }
        if (::unlinkat(folder, name.c_str(), flags) != 0 && errno != ENOENT) {
            return deletionFailed(errno, deletedSome);
        }
        deletedSome = true;
    }
    return {};
}

// A folder made for one deletion beside the item, empty and the process's
// own: the item's name is moved into it in one step, so that what is then
// deleted there is known to be the item (moveApart). Removed again when it
// is empty at the end; anything left in it stays, for the launch repair to
// settle (settleDeletionFolders).
class DeletionFolder {
public:
    static std::expected<DeletionFolder, int> make(int folder)
    {
        for (int attempt = 0;; ++attempt) {
            std::string name = std::string(deletionFolderPrefix) + Uuid::random().text();
            if (::mkdirat(folder, name.c_str(), 0700) != 0) {
                if (errno == EEXIST && attempt < 3) {
                    continue;
                }
                return std::unexpected(errno);
            }
            UniqueFd opened(
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!opened) {
                const int error = errno;
                ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
                return std::unexpected(error);
            }
            return DeletionFolder(folder, std::move(name), std::move(opened));
        }
    }

    DeletionFolder(DeletionFolder&&) = default;
    DeletionFolder& operator=(DeletionFolder&&) = delete;
    ~DeletionFolder()
    {
        if (m_fd) {
            m_fd.reset();
            ::unlinkat(m_holder, m_name.c_str(), AT_REMOVEDIR);
        }
    }

    int descriptor() const { return m_fd.get(); }

private:
    DeletionFolder(int holder, std::string name, UniqueFd fd)
        : m_holder(holder)
        , m_name(std::move(name))
        , m_fd(std::move(fd))
    {
    }

    int m_holder;
    std::string m_name;
    UniqueFd m_fd;
};

platform::EntryIdentity entryIdentityOf(const FileSnapshot& snapshot)
{
    return platform::EntryIdentity{static_cast<std::uint64_t>(snapshot.device), snapshot.inode};
}

bool isOnOverlay(int fd)
{
    struct statfs fileSystem {};
    return ::fstatfs(fd, &fileSystem) == 0 &&
           static_cast<unsigned long>(fileSystem.f_type) == OVERLAYFS_SUPER_MAGIC;
}

// Moves `name` of the deletion's folder `apart` back to its name in
// `folder`, never replacing anything there; 0 or the errno. A file goes by
// link() where the file system has no RENAME_NOREPLACE, its name in the
// deletion's folder removed after; a folder by the checked move
// (platform::renameWithoutReplacing).
int putBack(int apart, const std::string& apartName, int folder, const std::string& name)
{
    if (::renameat2(apart, apartName.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    const auto entry = platform::freshEntry(apart, apartName);
    if (!entry) {
        return entry.error();
    }
    if (!S_ISDIR(entry->mode)) {
        if (::linkat(apart, apartName.c_str(), folder, name.c_str(), 0) == 0) {
            if (::unlinkat(apart, apartName.c_str(), 0) == 0) {
                return 0;
            }
            // Never two names where one move was asked for.
            const int error = errno;
            ::unlinkat(folder, name.c_str(), 0);
            return error;
        }
        if (errno == EEXIST || errno == ENOENT) {
            return errno;
        }
    }
    return platform::renameWithoutReplacing(apart, apartName, folder, name);
}

int putBack(int apart, const std::string& name, int folder)
{
    return putBack(apart, name, folder, name);
}

// A file's name into the deletion's folder: its old name goes in one rename,
// which takes whatever the name holds at that instant and which a second
// name made first (link()) could not promise, another client being able to
// change the old name between the link and its removal. Where the file
// system has no RENAME_NOREPLACE, the file gets a name in the deletion's
// folder that no one knows (deletionEntryPrefix and a random part), which
// exists only once the rename made it, so nothing another program put there
// can be replaced. What arrived is then compared with what the first look
// found, as the file system tells it; anything else goes back. The name the
// file has in the deletion's folder.
std::expected<std::string, ItemDeletionFailure>
moveFileApart(int folder, const std::string& name, int pinned, const FileSnapshot& looked,
              int apart, bool onOverlay, platform::EntryIdentity& arrivedAs)
{
    std::string apartName = name;
    if (::renameat2(folder, name.c_str(), apart, name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL) {
            return deletionFailed(errno == ENOENT ? DeletionReason(ItemDeletionError::changed)
                                                  : DeletionReason(errno));
        }
        apartName = std::string(deletionEntryPrefix) + Uuid::random().text();
        if (::renameat(folder, name.c_str(), apart, apartName.c_str()) != 0) {
            return deletionFailed(errno == ENOENT ? DeletionReason(ItemDeletionError::changed)
                                                  : DeletionReason(errno));
        }
    }
    const auto arrived = platform::freshEntry(apart, apartName);
    const auto item = platform::freshEntry(pinned, "");
    if (!arrived || !item || item->identity != arrived->identity ||
        (arrived->identity != entryIdentityOf(looked) && !onOverlay)) {
        putBack(apart, apartName, folder, name);
        return deletionFailed(ItemDeletionError::changed);
    }
    arrivedAs = arrived->identity;
    return apartName;
}

// Moves the name `name` of `folder` into the deletion's folder `apart` when
// it is the item held open as `pinned`, found as `looked` at the first look.
// A look at the name followed by a deletion by that name could take away
// another file put there in between, so the name is first moved, by a move
// that never replaces and moves nothing but the item: its identity is asked
// of the file system itself right before and after (a FUSE or NFS client's
// cache can still show the old entry of a name another client changed), and
// anything else that arrived goes back to its name, the item counting as
// changed; should that name have been taken again meanwhile, it stays whole
// in the deletion's folder rather than replace anything. An overlay's
// lower-layer file is copied up by its first rename, taking a new inode the
// pinned item then shows too: there the pinned item's identity after the
// move is the item's.
std::expected<std::string, ItemDeletionFailure>
moveApart(int folder, const std::string& name, int pinned, const FileSnapshot& looked, int apart,
          platform::EntryIdentity& arrivedAs)
{
    const bool onOverlay = isOnOverlay(pinned);
    arrivedAs = entryIdentityOf(looked);
    if (!S_ISDIR(looked.mode)) {
        return moveFileApart(folder, name, pinned, looked, apart, onOverlay, arrivedAs);
    }
    const auto moved =
        platform::moveEntry(folder, name, apart, name, entryIdentityOf(looked),
                            [&](const platform::EntryIdentity& arrived) {
                                const auto item = platform::freshEntry(pinned, "");
                                return onOverlay && item && item->identity == arrived;
                            });
    if (!moved) {
        const int error = moved.error().error;
        return deletionFailed(error == ENOENT || error == ESTALE
                                  ? DeletionReason(ItemDeletionError::changed)
                                  : DeletionReason(error));
    }
    return name;
}

// Removes the name `name` of `folder` when it is the item held open as
// `pinned`: moved into a folder made for this deletion alone in `apartIn`
// (moveApart), then unlinked there.
std::expected<void, ItemDeletionFailure> removeName(int folder, const std::string& name, int pinned,
                                                    const FileSnapshot& looked, int apartIn)
{
    auto apart = DeletionFolder::make(apartIn);
    if (!apart) {
        return deletionFailed(apart.error());
    }
    platform::EntryIdentity arrivedAs;
    const auto moved = moveApart(folder, name, pinned, looked, apart->descriptor(), arrivedAs);
    if (!moved) {
        return std::unexpected(moved.error());
    }
    // Unlinked as it is found once its name is taken away once more
    // (platform::unlinkIfStill): another client that learnt the name in the
    // deletion's folder and put its own file there has that file sent back.
    // What is found is compared with the identity the item arrived with, not
    // with the held item: a FUSE server that serves by path (bindfs) answers
    // for a descriptor with whatever its path holds now.
    std::uint64_t linksBefore = 0;
    const int removed =
        platform::unlinkIfStill(apart->descriptor(), *moved, [&](const platform::FreshEntry& found) {
            linksBefore = found.links;
            return found.identity == arrivedAs;
        });
    if (removed != 0) {
        putBack(apart->descriptor(), *moved, folder, name);
        return deletionFailed(removed == ESTALE || removed == ENOENT
                                  ? DeletionReason(ItemDeletionError::changed)
                                  : DeletionReason(removed));
    }
    // The item lost a name, as the file system tells it: otherwise what went
    // was another client's, put there after the last look.
    if (const auto after = platform::freshEntry(pinned, "");
        after && after->links + 1 != linksBefore) {
        return deletionFailed(ItemDeletionError::changed);
    }
    return {};
}

// Deletes the folder `name` of `folder`, held open as `pinned` and open for
// listing as `opened`, surveyed whole: it is moved into a folder made for
// this deletion alone in `apartIn` first (moveApart), emptied there, and
// removed. A deletion that stops part way tells `whenPartlyDeleted`, then
// what is left goes back to its name; a stop before anything was deleted
// puts the folder back whole.
std::expected<void, ItemDeletionFailure>
removeFolder(int folder, const std::string& name, int pinned, const FileSnapshot& looked,
             int opened, const EntryMount& mount, int apartIn,
             const std::function<void()>& whenPartlyDeleted)
{
    auto apart = DeletionFolder::make(apartIn);
    if (!apart) {
        return deletionFailed(apart.error());
    }
    platform::EntryIdentity arrivedAs;
    if (auto moved = moveApart(folder, name, pinned, looked, apart->descriptor(), arrivedAs);
        !moved) {
        return std::unexpected(moved.error());
    }
    bool deletedSome = false;
    auto emptied = emptyFolder(opened, mount, "", deletedSome);
    if (emptied && ::unlinkat(apart->descriptor(), name.c_str(), AT_REMOVEDIR) != 0) {
        emptied = deletionFailed(errno, deletedSome);
    }
    if (emptied) {
        return {};
    }
    if (deletedSome && whenPartlyDeleted) {
        whenPartlyDeleted();
    }
    putBack(apart->descriptor(), name, folder);
    return emptied;
}

} // namespace

bool ItemExpectation::isMetBy(const FileSnapshot& found) const
{
    if (exact) {
        return found == snapshot;
    }
    return found.device == snapshot.device && found.inode == snapshot.inode &&
           (found.mode & S_IFMT) == (snapshot.mode & S_IFMT);
}

std::expected<void, ItemDeletionFailure> deleteItem(const std::string& folderPath,
                                                    const std::string& name,
                                                    const ItemExpectation& expected,
                                                    const DeletionSteps& steps)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return deletionFailed(EINVAL);
    }
    auto folder = OpenedFolder::open(folderPath);
    if (!folder) {
        return deletionFailed(ItemDeletionError::missing);
    }
    const int fd = folder->descriptor();
    std::optional<OpenedFolder> apartFolder;
    if (!steps.apartIn.empty()) {
        auto opened = OpenedFolder::open(steps.apartIn);
        if (!opened) {
            return deletionFailed(ENOENT);
        }
        apartFolder = std::move(*opened);
    }
    const int apartIn = apartFolder ? apartFolder->descriptor() : fd;
    const auto holder = platform::entryMount(fd, "");
    if (!holder) {
        return deletionFailed(holder.error());
    }
    // Held from the first look to the end, so the last checks are made on
    // this very item.
    const UniqueFd pinned(::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!pinned) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return deletionFailed(ItemDeletionError::missing);
        }
        return deletionFailed(errno);
    }
    const auto item = platform::entryMount(pinned.get(), "");
    if (!item) {
        return deletionFailed(item.error());
    }
    const auto found = FileSnapshot::ofDescriptor(pinned.get());
    if (!found || !expected.isMetBy(*found)) {
        return deletionFailed(ItemDeletionError::changed);
    }
    if (item->beginsMountBelow(*holder)) {
        return deletionFailed(ItemDeletionError::mountInside, false, "");
    }
    if (!S_ISDIR(found->mode)) {
        return removeName(fd, name, pinned.get(), *found, apartIn);
    }
    if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return deletionFailed(errno); // the folder could not be moved apart
    }
    auto opened = openFolderSeen(fd, name, *item, "", false);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    if (auto listed = surveyMountTable(fd, name); !listed) {
        return listed;
    }
    if (auto surveyed = survey(opened->get(), *item); !surveyed) {
        return surveyed;
    }
    return removeFolder(fd, name, pinned.get(), *found, opened->get(), *item, apartIn,
                        steps.whenPartlyDeleted);
}

std::expected<void, ItemDeletionFailure> deleteTrashItem(const std::string& filesFolder,
                                                         const std::string& name,
                                                         const ItemExpectation& expected)
{
    const std::size_t slash = filesFolder.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return deletionFailed(EINVAL);
    }
    DeletionSteps steps;
    steps.apartIn = filesFolder.substr(0, slash);
    steps.whenPartlyDeleted = [&] { removeTrashRecord(filesFolder, name); };
    auto deleted = deleteItem(filesFolder, name, expected, steps);
    if (deleted) {
        removeTrashRecord(filesFolder, name);
    }
    return deleted;
}

void removeTrashRecord(const std::string& filesFolder, const std::string& name)
{
    const std::size_t slash = filesFolder.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    auto info = OpenedFolder::open(filesFolder.substr(0, slash == 0 ? 1 : slash) + "/info");
    if (info) {
        ::unlinkat(info->descriptor(), (name + ".trashinfo").c_str(), 0);
    }
}

void settleDeletionFolders(std::span<const OperationItem> items)
{
    // The items by the Trash folder that holds their place, <Trash>/files/<name>.
    std::map<std::string, std::vector<const OperationItem*>> byTrash;
    for (const OperationItem& item : items) {
        if (!item.trashPath) {
            continue;
        }
        const std::size_t slash = item.trashPath->rfind('/');
        const std::string files =
            slash == std::string::npos ? "" : item.trashPath->substr(0, slash);
        const std::size_t filesSlash = files.rfind('/');
        if (filesSlash == std::string::npos || filesSlash == 0 ||
            files.substr(filesSlash + 1) != "files") {
            continue;
        }
        byTrash[files.substr(0, filesSlash)].push_back(&item);
    }
    for (const auto& [trashPath, owners] : byTrash) {
        const std::string filesPath = trashPath + "/files";
        auto trash = OpenedFolder::open(trashPath);
        auto files = OpenedFolder::open(filesPath);
        if (!trash || !files) {
            continue;
        }
        const auto names = platform::folderEntryNames(trash->descriptor());
        if (!names) {
            continue;
        }
        for (const std::string& folderName : *names) {
            if (!folderName.starts_with(deletionFolderPrefix)) {
                continue;
            }
            const std::string apartPath = trashPath + "/" + folderName;
            const UniqueFd apart(::openat(trash->descriptor(), folderName.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!apart) {
                continue;
            }
            for (const std::string& name :
                 platform::folderEntryNames(apart.get()).value_or(std::vector<std::string>{})) {
                struct stat status {};
                const auto fresh = platform::freshEntry(apart.get(), name);
                if (!fresh ||
                    ::fstatat(apart.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                const ItemIdentity found{static_cast<std::int64_t>(fresh->identity.device),
                                         fresh->identity.inode};
                // A file under a name no one knew (the one the deletion gave
                // it, or one it took right before its unlink) is its item's
                // by identity.
                std::string itemName = name;
                if (name.starts_with(deletionEntryPrefix) || platform::isAsideName(name)) {
                    const auto owner = std::ranges::find_if(owners, [&](const OperationItem* item) {
                        return item->movedIdentity == found &&
                               item->trashPath->starts_with(filesPath + "/");
                    });
                    if (owner == owners.end()) {
                        continue; // whose it is cannot be told: it stays
                    }
                    itemName = (*owner)->trashPath->substr(filesPath.size() + 1);
                }
                // Only the item its record names by identity is deleted: a
                // record without one cannot tell it from another program's
                // entry, which goes back to files/ instead.
                const bool beingDeleted =
                    std::ranges::any_of(owners, [&](const OperationItem* item) {
                        return item->deletionBegun &&
                               *item->trashPath == filesPath + "/" + itemName &&
                               item->movedIdentity && *item->movedIdentity == found;
                    });
                if (beingDeleted) {
                    DeletionSteps steps;
                    steps.apartIn = trashPath;
                    const auto deleted = deleteItem(
                        apartPath, name, ItemExpectation{FileSnapshot::of(status), true}, steps);
                    const auto* reason =
                        deleted ? nullptr : std::get_if<ItemDeletionError>(&deleted.error().reason);
                    if (deleted || (reason && *reason == ItemDeletionError::missing)) {
                        removeTrashRecord(filesPath, itemName);
                        continue;
                    }
                    if (S_ISDIR(status.st_mode)) {
                        removeTrashRecord(filesPath, itemName);
                    }
                }
                if (putBack(apart.get(), name, files->descriptor(), itemName) == EEXIST &&
                    S_ISDIR(fresh->mode)) {
                    // An empty folder whose name files/ holds again: the
                    // folder a move of the item made for it to be renamed
                    // over where the file system has no RENAME_NOREPLACE,
                    // the item itself having stayed in files/. A folder goes
                    // only while empty.
                    ::unlinkat(apart.get(), name.c_str(), AT_REMOVEDIR);
                }
            }
            ::unlinkat(trash->descriptor(), folderName.c_str(), AT_REMOVEDIR);
        }
    }
}

} // namespace korvane
