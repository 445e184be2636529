#include "platform/RenameWithoutReplacing.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes `name` in `folder` exclusively, a folder when `asFolder`, else an
// empty file: 0 and its status, or the errno (EEXIST when the name is taken).
int makePlaceholder(int folder, const std::string& name, bool asFolder, struct stat& made)
{
    if (asFolder) {
        if (::mkdirat(folder, name.c_str(), 0700) != 0) {
            return errno;
        }
        return ::fstatat(folder, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    }
    const UniqueFd file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) {
        return errno;
    }
    return ::fstat(file.get(), &made) == 0 ? 0 : errno;
}

// Removes the placeholder `made` at `name` when it is still there.
void removePlaceholder(int folder, const std::string& name, bool asFolder, const struct stat& made)
{
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, made)) {
        ::unlinkat(folder, name.c_str(), asFolder ? AT_REMOVEDIR : 0);
    }
}

int renameOverPlaceholder(int fromFolder, const std::string& fromName, int toFolder,
                          const std::string& toName)
{
    struct stat item {};
    if (::fstatat(fromFolder, fromName.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    const bool asFolder = S_ISDIR(item.st_mode);
    struct stat made {};
    if (const int error = makePlaceholder(toFolder, toName, asFolder, made); error != 0) {
        return error;
    }
    // Only the placeholder made right now may be replaced: something else at
    // the name means another took it meanwhile.
    struct stat now {};
    if (::fstatat(toFolder, toName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameEntry(now, made)) {
        return EEXIST;
    }
    if (::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) != 0) {
        const int error = errno;
        removePlaceholder(toFolder, toName, asFolder, made);
        return error;
    }
    return 0;
}

} // namespace

int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder,
                           const std::string& toName, RenameDestination destination)
{
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) ==
        0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    // EINVAL is also the answer to a folder moved into itself; the plain
    // rename below then gives it again.
    if (destination == RenameDestination::outOfFolderOfItsOwn) {
        struct stat item {};
        if (::fstatat(fromFolder, fromName.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno;
        }
        if (!S_ISDIR(item.st_mode)) {
            if (::linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) == 0) {
                if (::unlinkat(fromFolder, fromName.c_str(), 0) == 0) {
                    return 0;
                }
                // Never two names where one move was asked for.
                const int error = errno;
                ::unlinkat(toFolder, toName.c_str(), 0);
                return error;
            }
            if (errno == EEXIST || errno == ENOENT) {
                return errno;
            }
            // No hard links here (protected, or a FUSE file system without
            // them): a created placeholder instead.
        }
    }
    if (destination != RenameDestination::folderOfItsOwn) {
        return renameOverPlaceholder(fromFolder, fromName, toFolder, toName);
    }
    struct stat taken {};
    if (::fstatat(toFolder, toName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
}

} // namespace korvane::platform
