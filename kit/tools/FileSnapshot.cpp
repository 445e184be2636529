#include "tools/FileSnapshot.h"

#include <sys/stat.h>

namespace korvane {

FileSnapshot FileSnapshot::of(const struct stat& status)
{
    return FileSnapshot{
        .device = static_cast<std::int64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::int64_t>(status.st_size),
        .modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec),
        .modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec),
        .mode = static_cast<std::uint32_t>(status.st_mode),
        .owner = static_cast<std::uint32_t>(status.st_uid),
    };
}

std::optional<FileSnapshot> FileSnapshot::ofDescriptor(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return of(status);
}

std::optional<FileSnapshot> FileSnapshot::ofPath(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return of(status);
}

} // namespace korvane
