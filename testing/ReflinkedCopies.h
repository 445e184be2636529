#pragma once

// A home on btrfs holding a folder and a reflinked copy of it, as
// `cp -a --reflink` makes one (the default of cp on btrfs), and the extent
// map of a file read here with FS_IOC_FIEMAP, to compare the kit's figures
// of shared space with:
//
//   <top level>                   at `home`
//     Videos/
//       trip.mov                  3 MiB
//       clip.mov                  1 MiB
//       note.txt                  100 bytes, kept inline in btrfs's trees
//     Videos-copy/                cp -a --reflink=always Videos
//       clip.mov                  its first 256 KiB written anew: shares
//                                 only the rest
//     Own/film.mov                2 MiB shared with nothing
//
// Made in a new image file `image` (300 MiB) in a private mount namespace
// as root (runWithPrivateMounts): the loop device goes with the namespace.
// Everything is written out before it returns, so that every extent has its
// place on the device. "" when that worked, else what failed.

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::testing {

std::string makeHomeWithReflinkedCopy(const std::string& image, const std::string& home);

struct FileExtent {
    std::uint64_t physical = 0;
    std::int64_t length = 0;
    bool shared = false;
};

// The extents of the file at `path` as FS_IOC_FIEMAP reports them; empty
// when it cannot be read.
std::vector<FileExtent> fileExtents(const std::string& path);

// The bytes of the shared extents of every regular file at or below
// `path`, each file's at most its allocated bytes, as the sizer counts them.
std::int64_t sharedExtentBytes(const std::string& path);

// What the files below `copy` hold in the same blocks as the files of the
// same names below `original`: the overlap of their shared extents'
// physical ranges, as FS_IOC_FIEMAP reports them.
std::int64_t bytesSharedWith(const std::string& original, const std::string& copy);

} // namespace korvane::testing
