/*
 * Makes a btrfs home with a reflinked folder and measures from extent maps how much space its
 * files share. fileExtents reads the map of one file, and both measuring functions build on it:
 * sharedExtentBytes adds up what is flagged as shared, while bytesSharedWith compares physical
 * ranges between two trees. The maps are read without asking for a flush, so data must be written
 * out beforehand.
 */
#include "testing/ReflinkedCopies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

std::string makeHomeWithReflinkedCopy(const std::string& image, const std::string& home)
{
    // The first sync puts the originals on the device before they are cloned, the second does so
    // for the rewritten part. conv=notrunc keeps the rest of clip.mov, so 1048576 - 262144 =
    // 786432 of its bytes stay shared.
    const std::string script =
        "set -e; truncate -s 300M '" + image + "'; mkfs.btrfs -q '" + image + "'; mkdir -p '" +
        home + "'; mount -o loop '" + image + "' '" + home + "'; cd '" + home +
        "'; mkdir Videos Own; head -c 3145728 /dev/urandom > Videos/trip.mov; "
        "head -c 1048576 /dev/urandom > Videos/clip.mov; head -c 100 /dev/urandom > "
        "Videos/note.txt; head -c 2097152 /dev/urandom > Own/film.mov; sync; "
        "cp -a --reflink=always Videos Videos-copy; "
        "dd if=/dev/urandom of=Videos-copy/clip.mov bs=262144 count=1 conv=notrunc status=none; "
        "sync";
    return std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0
               ? std::string()
               : "could not make the home with a reflinked copy: " + script;
}

std::vector<FileExtent> fileExtents(const std::string& path)
{
    std::vector<FileExtent> extents;
    // O_NOFOLLOW makes a symbolic link fail to open, so a link gives no extents rather than those
    // of its target.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return extents;
    }
    constexpr std::uint32_t room = 512;
    // The extent records follow the header directly in memory, so one buffer holds both. It starts
    // zeroed, which leaves fm_flags at 0; at most the first 512 extents are returned.
    std::vector<unsigned char> buffer(sizeof(struct fiemap) + room * sizeof(struct fiemap_extent));
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = room;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            extents.push_back({extent.fe_physical, static_cast<std::int64_t>(extent.fe_length),
                               (extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0});
        }
    }
    ::close(fd);
    return extents;
}

std::int64_t sharedExtentBytes(const std::string& path)
{
    std::int64_t total = 0;
    const auto count = [&total](const std::filesystem::path& file) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
        std::int64_t shared = 0;
        for (const FileExtent& extent : fileExtents(file)) {
            shared += extent.shared ? extent.length : 0;
        }
        // st_blocks counts units of 512 bytes whatever the file system's block size. With 1048576
        // shared bytes and 1024 blocks, the file adds 524288.
        total += std::min<std::int64_t>(shared, status.st_blocks * 512);
    };
    // The link itself is examined, so a symbolic link to a folder is not walked; count() then
    // skips it and the total is 0.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
        count(path);
        return total;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        count(entry.path());
    }
    return total;
}

std::int64_t bytesSharedWith(const std::string& original, const std::string& copy)
{
    std::int64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const auto relative = std::filesystem::relative(entry.path(), copy);
        // A file with no counterpart below the original gives an empty list here and adds nothing.
        const auto kept = fileExtents((std::filesystem::path(original) / relative).string());
        for (const FileExtent& copied : fileExtents(entry.path().string())) {
            for (const FileExtent& extent : kept) {
                // A copied extent at 262144 of length 786432 against a kept one at 0 of length
                // 1048576 overlaps from 262144 to 1048576, which adds 786432.
                const std::uint64_t from = std::max(copied.physical, extent.physical);
                const std::uint64_t to =
                    std::min(copied.physical + static_cast<std::uint64_t>(copied.length),
                             extent.physical + static_cast<std::uint64_t>(extent.length));
                // The values are unsigned, so to > from must hold before the subtraction; ranges
                // that don't meet would wrap around.
                if (copied.shared && extent.shared && to > from) {
                    bytes += static_cast<std::int64_t>(to - from);
                }
            }
        }
    }
    return bytes;
}

} // namespace korvane::testing
