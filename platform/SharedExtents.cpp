#include "platform/SharedExtents.h"

#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace korvane::platform {

namespace {

// Not in every version of linux/magic.h.
constexpr unsigned long xfsMagic = 0x58465342;
constexpr unsigned long bcachefsMagic = 0xca451a4e;

// Extents asked for in one call: most files have a handful, and a file of
// many is read in several calls.
constexpr std::size_t extentsPerCall = 64;

constexpr int fileOpenFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// O_NOATIME is allowed only to the file's owner (or a holder of
// CAP_FOWNER); anyone else opens the file as a reader does.
int openWithoutTouching(int folderFd, const char* name)
{
    int fd = ::openat(folderFd, name, fileOpenFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::openat(folderFd, name, fileOpenFlags);
    }
    return fd;
}

// A fiemap header followed by room for extentsPerCall extents, aligned as
// the header.
constexpr std::size_t requestBytes =
    sizeof(struct fiemap) + extentsPerCall * sizeof(struct fiemap_extent);

} // namespace

bool sharesExtents(int fd)
{
    struct statfs fileSystem {};
    if (::fstatfs(fd, &fileSystem) != 0) {
        return false;
    }
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    return type == BTRFS_SUPER_MAGIC || type == xfsMagic || type == bcachefsMagic;
}

bool readSharedExtents(int folderFd, const std::string& name, std::uint64_t device,
                       std::uint64_t inode, const std::function<void(const SharedExtent&)>& shared)
{
    const UniqueFd file(openWithoutTouching(folderFd, name.c_str()));
    if (!file) {
        return false;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_dev) != device ||
        static_cast<std::uint64_t>(status.st_ino) != inode) {
        return false;
    }
    alignas(struct fiemap) std::array<unsigned char, requestBytes> buffer{};
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    std::uint64_t start = 0;
    for (;;) {
        std::memset(buffer.data(), 0, buffer.size());
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = extentsPerCall;
        if (::ioctl(file.get(), FS_IOC_FIEMAP, map) != 0) {
            return false;
        }
        const std::uint32_t count = map->fm_mapped_extents;
        if (count == 0) {
            return true;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0) {
                shared(SharedExtent{extent.fe_physical,
                                    static_cast<std::int64_t>(extent.fe_length)});
            }
            if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
                return true;
            }
        }
        const struct fiemap_extent& last = map->fm_extents[count - 1];
        const std::uint64_t next = last.fe_logical + last.fe_length;
        if (next <= start) {
            return true;
        }
        start = next;
    }
}

bool readSharedExtentsAtPath(const std::string& path, std::uint64_t device, std::uint64_t inode,
                             const std::function<void(const SharedExtent&)>& shared)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_blocks * 512 < smallestFileAsked) {
        return false;
    }
    const UniqueFd where(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return where && sharesExtents(where.get()) &&
           readSharedExtents(AT_FDCWD, path, device, inode, shared);
}

} // namespace korvane::platform
