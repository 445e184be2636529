#include "removal/ItemDeletion.h"

#include "platform/UniqueFd.h"
#include "safety/OpenedFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

using Error = std::variant<int, ItemDeletionError>;

// Removes everything in the open folder `fd`, depth first, on its own file
// system only: an entry on another device (a file system mounted inside)
// is never entered nor removed, and stops the deletion with EXDEV, as
// `rm --one-file-system` refuses to cross.
std::expected<void, Error> emptyFolder(int fd)
{
    struct stat self {};
    if (::fstat(fd, &self) != 0) {
        return std::unexpected(Error(errno));
    }
    const int listing = ::dup(fd);
    if (listing < 0) {
        return std::unexpected(Error(errno));
    }
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        const int error = errno;
        ::close(listing);
        return std::unexpected(Error(error));
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        return std::unexpected(Error(readError));
    }
    for (const std::string& name : names) {
        struct stat status {};
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            return std::unexpected(Error(errno));
        }
        if (status.st_dev != self.st_dev) {
            return std::unexpected(Error(EXDEV));
        }
        if (S_ISDIR(status.st_mode)) {
            platform::UniqueFd child(
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child) {
                return std::unexpected(Error(errno));
            }
            struct stat opened {};
            if (::fstat(child.get(), &opened) != 0 || opened.st_dev != status.st_dev ||
                opened.st_ino != status.st_ino) {
                return std::unexpected(Error(ItemDeletionError::changed));
            }
            if (auto emptied = emptyFolder(child.get()); !emptied) {
                return emptied;
            }
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                return std::unexpected(Error(errno));
            }
        } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            return std::unexpected(Error(errno));
        }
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

std::expected<void, std::variant<int, ItemDeletionError>>
deleteItem(const std::string& folderPath, const std::string& name, const ItemExpectation& expected)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::unexpected(Error(EINVAL));
    }
    auto folder = OpenedFolder::open(folderPath);
    if (!folder) {
        return std::unexpected(Error(ItemDeletionError::missing));
    }
    const int fd = folder->descriptor();
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::unexpected(Error(ItemDeletionError::missing));
        }
        return std::unexpected(Error(errno));
    }
    if (!expected.isMetBy(FileSnapshot::of(status))) {
        return std::unexpected(Error(ItemDeletionError::changed));
    }
    if (S_ISDIR(status.st_mode)) {
        platform::UniqueFd item(
            ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!item) {
            return std::unexpected(Error(errno));
        }
        struct stat opened {};
        if (::fstat(item.get(), &opened) != 0 || !expected.isMetBy(FileSnapshot::of(opened))) {
            return std::unexpected(Error(ItemDeletionError::changed));
        }
        if (auto emptied = emptyFolder(item.get()); !emptied) {
            return emptied;
        }
        if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
            return std::unexpected(Error(errno));
        }
        return {};
    }
    // A plain unlink cannot be told which inode to remove: look once more
    // right before it, so only a swap in this instant could slip through, and
    // the caller's item identity check already ran on this folder descriptor.
    struct stat again {};
    if (::fstatat(fd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
        !expected.isMetBy(FileSnapshot::of(again))) {
        return std::unexpected(Error(ItemDeletionError::changed));
    }
    if (::unlinkat(fd, name.c_str(), 0) != 0) {
        return std::unexpected(Error(errno));
    }
    return {};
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
