#include "removal/ItemDeletion.h"

#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/MountSurvey.h"
#include "platform/MountTable.h"
#include "platform/UniqueFd.h"
#include "records/Uuid.h"
#include "safety/OpenedFolder.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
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
                                                     const std::string& path, bool& deletedSome,
                                                     const std::function<void()>& beforeFirst)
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
            if (auto emptied =
                    emptyFolder(child->get(), mount, below(path, name), deletedSome, beforeFirst);
                !emptied) {
                return emptied;
            }
            flags = AT_REMOVEDIR;
        }
        if (!deletedSome && beforeFirst) {
            beforeFirst();
        }
        if (::unlinkat(folder, name.c_str(), flags) != 0 && errno != ENOENT) {
            return deletionFailed(errno, deletedSome);
        }
        deletedSome = true;
    }
    return {};
}

// The path the kernel gives the open item `fd` now: " (deleted)" ends it
// once the name it was opened by is removed. None without /proc.
std::optional<std::string> descriptorPath(int fd)
{
    std::string path(PATH_MAX + 16, '\0');
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return std::nullopt;
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
}

bool isOnOverlay(int fd)
{
    struct statfs fileSystem {};
    return ::fstatfs(fd, &fileSystem) == 0 &&
           static_cast<unsigned long>(fileSystem.f_type) == OVERLAYFS_SUPER_MAGIC;
}

// A folder made for one deletion beside the item, empty and the process's
// own: the item's name is moved into it in one step, so that what is then
// unlinked there is known to be the item (removeName). Removed again when it
// is empty at the end; anything left in it stays.
class DeletionFolder {
public:
    static std::expected<DeletionFolder, int> make(int folder)
    {
        for (int attempt = 0;; ++attempt) {
            std::string name = ".korvane-deleting-" + Uuid::random().text();
            if (::mkdirat(folder, name.c_str(), 0700) != 0) {
                if (errno == EEXIST && attempt < 3) {
                    continue;
                }
                return std::unexpected(errno);
            }
            UniqueFd opened(::openat(folder, name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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

bool sameItem(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the name `name` of `folder` on an overlay when it is the item held
// open as `pinned`. There a rename would copy a lower layer's file up (a new
// file, so the identity check after it fails) and is refused for a lower
// layer's folder, so the name is unlinked in place after a look at it; the
// item's own link count, or for a lower layer's item (which keeps that
// layer's count when a whiteout hides its name) the kernel's mark on the
// open item's path, then tells whether its name was the one removed.
std::expected<void, ItemDeletionFailure> removeOverlayName(int folder, const std::string& name,
                                                           int pinned, int flags,
                                                           bool deletedSome)
{
    struct stat before {};
    struct stat now {};
    if (::fstat(pinned, &before) != 0) {
        return deletionFailed(errno, deletedSome);
    }
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameItem(now, before)) {
        return deletionFailed(ItemDeletionError::changed, deletedSome);
    }
    const std::optional<std::string> named = descriptorPath(pinned);
    if (::unlinkat(folder, name.c_str(), flags) != 0) {
        return deletionFailed(errno, deletedSome);
    }
    struct stat after {};
    const nlink_t left =
        (flags & AT_REMOVEDIR) != 0 || before.st_nlink == 0 ? 0 : before.st_nlink - 1;
    if (::fstat(pinned, &after) != 0) {
        return deletionFailed(ItemDeletionError::changed, deletedSome);
    }
    if (after.st_nlink == left) {
        return {};
    }
    if (named && descriptorPath(pinned) == *named + " (deleted)") {
        return {};
    }
    // Another file took the item's name between the look and the unlink,
    // and lost that name instead: the item is still there.
    return deletionFailed(ItemDeletionError::changed, deletedSome);
}

// Removes the name `name` of `folder` when it is the item held open as
// `pinned`, by way of a folder of its own made in `apartIn`. A look at the
// name followed by an unlink of the name could take away the name of another
// file put there in between, so the name is first moved, in one rename that
// never replaces, into a folder made for this deletion alone; the item is
// checked there and unlinked only when it is the pinned one. Anything else
// found there goes back to its name and the item counts as changed. On an
// overlay, see removeOverlayName.
std::expected<void, ItemDeletionFailure> removeName(int folder, const std::string& name,
                                                    int pinned, int flags, bool deletedSome,
                                                    int apartIn)
{
    if (isOnOverlay(pinned)) {
        return removeOverlayName(folder, name, pinned, flags, deletedSome);
    }
    struct stat item {};
    if (::fstat(pinned, &item) != 0) {
        return deletionFailed(errno, deletedSome);
    }
    auto apart = DeletionFolder::make(apartIn);
    if (!apart) {
        return deletionFailed(apart.error(), deletedSome);
    }
    if (::renameat2(folder, name.c_str(), apart->descriptor(), name.c_str(), RENAME_NOREPLACE) !=
        0) {
        return deletionFailed(errno == ENOENT ? DeletionReason(ItemDeletionError::changed)
                                              : DeletionReason(errno),
                              deletedSome);
    }
    struct stat moved {};
    if (::fstatat(apart->descriptor(), name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameItem(moved, item)) {
        // Another file took the item's name between the look and the move.
        // It goes back; should its name have been taken again meanwhile, it
        // stays whole in the deletion's folder rather than replace anything.
        ::renameat2(apart->descriptor(), name.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
        return deletionFailed(ItemDeletionError::changed, deletedSome);
    }
    if (::unlinkat(apart->descriptor(), name.c_str(), flags) != 0) {
        const int error = errno;
        ::renameat2(apart->descriptor(), name.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
        return deletionFailed(error, deletedSome);
    }
    return {};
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
        return removeName(fd, name, pinned.get(), 0, false, apartIn);
    }
    if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return deletionFailed(errno); // the emptied folder could not be removed at the end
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
    bool deletedSome = false;
    if (auto emptied = emptyFolder(opened->get(), *item, "", deletedSome, steps.beforeEmptying);
        !emptied) {
        return emptied;
    }
    return removeName(fd, name, pinned.get(), AT_REMOVEDIR, deletedSome, apartIn);
}

std::expected<void, ItemDeletionFailure>
deleteTrashItem(const std::string& filesFolder, const std::string& name,
                const ItemExpectation& expected)
{
    const std::size_t slash = filesFolder.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return deletionFailed(EINVAL);
    }
    DeletionSteps steps;
    steps.apartIn = filesFolder.substr(0, slash);
    steps.beforeEmptying = [&] { removeTrashRecord(filesFolder, name); };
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

} // namespace korvane
