#pragma once

// Which parts of a file the file system keeps in extents it shares with
// other files: reflinked copies (`cp --reflink`), deduplicated ranges and
// snapshots on btrfs, XFS and bcachefs. Removing such a file frees only what
// it does not share.
//
// Asked with FS_IOC_FIEMAP, which reads the file's extent map, never its
// content: the file is opened read-only, without following a link, without
// changing its access time where the caller may say so, and without waiting
// (a pipe or device put at its name since it was listed is never waited on,
// and is told apart by its identity before anything is asked of it). Only
// file systems that can share extents are asked (sharesExtents): on the
// others no file shares anything and opening every file would only cost.

#include <cstdint>
#include <functional>
#include <string>

namespace korvane::platform {

// One extent the file system marks shared: where its data lies on the
// device and how many bytes of the file it holds.
struct SharedExtent {
    std::uint64_t physical = 0;
    std::int64_t length = 0;

    bool operator==(const SharedExtent&) const = default;
};

// Files of fewer allocated bytes are not asked: opening a file and reading
// its map costs about three times what reading its status costs, most
// files of a home are small while most of its bytes lie in large ones, and a
// small file can share at most its few blocks. A walk that asks only files
// of this size or more stays within half again the time of one that asks
// none, on a tree of small files beside a tenth of larger ones.
inline constexpr std::int64_t smallestFileAsked = 64 * 1024;

// Whether the file system holding the open descriptor `fd` can share extents
// between files: btrfs, XFS or bcachefs, by statfs type.
bool sharesExtents(int fd);

// Reads the extent map (whatever its size) of the regular file `name` in the open folder
// `folderFd` (or of the path `name` when `folderFd` is AT_FDCWD), which must
// still be the file of `device` and `inode`, and gives each shared extent
// to `shared`, in file order. False, with nothing given, when the file
// cannot be opened (permission refused, gone), is no longer that file, or
// its map cannot be read (a file system that keeps none, such as one
// holding the file inline in its metadata, answers with no extents and
// true).
bool readSharedExtents(int folderFd, const std::string& name, std::uint64_t device,
                       std::uint64_t inode, const std::function<void(const SharedExtent&)>& shared);

// readSharedExtents() of the file at `path` (a final link not followed),
// asked only of a regular file of at least smallestFileAsked allocated bytes
// where its file system can share extents: false, without opening it for
// reading, for any other.
bool readSharedExtentsAtPath(const std::string& path, std::uint64_t device, std::uint64_t inode,
                             const std::function<void(const SharedExtent&)>& shared);

} // namespace korvane::platform
