#include "helper-core/SpotlightIndexSize.h"

#include "helper-core/FolderUsage.h"

#include <cerrno>
#include <sys/stat.h>

namespace korvane::SpotlightIndexSize {

std::expected<std::int64_t, int> measure(const std::string& folder)
{
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        return std::unexpected(errno != 0 ? errno : EIO);
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::unexpected(ENOTDIR);
    }
    const auto usage = measureFolderUsage(folder);
    if (!usage) {
        return std::unexpected(usage.error());
    }
    return usage->allocatedBytes;
}

} // namespace korvane::SpotlightIndexSize
