#include "platform/FileSystemCapacity.h"

#include "support/CheckedNumber.h"

#include <cerrno>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace korvane::platform {

std::expected<FileSystemCapacity, int> fileSystemCapacity(const std::string& path)
{
    struct statfs status {};
    if (::statfs(path.c_str(), &status) != 0) {
        return std::unexpected(errno);
    }
    // The unit of the block counts, as statvfs takes it.
    const auto unit = static_cast<std::uint64_t>(status.f_frsize > 0 ? status.f_frsize : status.f_bsize);
    const auto bytes = [&](std::uint64_t blocks) {
        return clampedCast<std::int64_t>(saturatingMultiply(blocks, unit));
    };
    // A file system may report more available than free blocks (some network
    // ones do); nothing is then reserved.
    const std::uint64_t reserved =
        status.f_bfree > status.f_bavail ? status.f_bfree - status.f_bavail : 0;
    return FileSystemCapacity{bytes(status.f_blocks), bytes(status.f_bavail), bytes(reserved),
                              static_cast<unsigned long>(status.f_type) == EXT4_SUPER_MAGIC};
}

} // namespace korvane::platform
