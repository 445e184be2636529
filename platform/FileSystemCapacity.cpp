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
    return FileSystemCapacity{bytes(status.f_blocks), bytes(status.f_bavail)};
}

} // namespace korvane::platform
