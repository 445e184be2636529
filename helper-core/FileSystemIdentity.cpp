#include "helper-core/FileSystemIdentity.h"

#include "support/Hashing.h"

#include <sys/stat.h>

namespace korvane {

std::optional<FileSystemIdentity> fileSystemIdentity(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileSystemIdentity{static_cast<std::int64_t>(status.st_dev),
                              static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace korvane

std::size_t
std::hash<korvane::ItemIdentity>::operator()(const korvane::ItemIdentity& identity) const noexcept
{
    return korvane::hashFields(identity.device, identity.inode);
}
