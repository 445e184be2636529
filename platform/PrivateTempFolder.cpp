#include "platform/PrivateTempFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

bool sameDirectory(const struct stat& status, const char* other)
{
    struct stat otherStatus {};
    return ::stat(other, &otherStatus) == 0 && otherStatus.st_dev == status.st_dev &&
           otherStatus.st_ino == status.st_ino;
}

} // namespace

std::optional<std::string> privateTempFolder(std::optional<std::string_view> runtimeDirectory,
                                             uid_t userID)
{
    if (!runtimeDirectory || !runtimeDirectory->starts_with('/') ||
        runtimeDirectory->find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // A trailing slash would make lstat follow a final symbolic link, so the
    // slashes go before the examination, not after.
    std::string path(*runtimeDirectory);
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }

    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    if (status.st_uid != userID || (status.st_mode & 07777) != 0700) {
        return std::nullopt;
    }
    if (sameDirectory(status, "/") || sameDirectory(status, "/tmp")) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> currentPrivateTempFolder()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    return privateTempFolder(value ? std::optional<std::string_view>(value) : std::nullopt,
                             ::getuid());
}

} // namespace korvane::platform
