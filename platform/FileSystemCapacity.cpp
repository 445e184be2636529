#include "platform/FileSystemCapacity.h"

#include "support/CheckedNumber.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace korvane::platform {

std::expected<FileSystemCapacity, int> fileSystemCapacity(const std::string& path)
{
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) {
        return std::unexpected(errno);
    }
    const auto bytes = [&](std::uint64_t blocks) {
        return clampedCast<std::int64_t>(
            saturatingMultiply(blocks, static_cast<std::uint64_t>(status.f_frsize)));
    };
    // A file system may report more available than free blocks (some network
    // ones do); nothing is then reserved.
    const std::uint64_t reserved =
        status.f_bfree > status.f_bavail ? status.f_bfree - status.f_bavail : 0;
    return FileSystemCapacity{bytes(status.f_blocks), bytes(status.f_bavail), bytes(reserved)};
}

} // namespace korvane::platform
