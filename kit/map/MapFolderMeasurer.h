#pragma once

// Measures the direct contents of one folder inside the home folder on
// demand, for the storage map's levels below what the scan measured.
//
// The folder is reached from a descriptor of the home folder, one component
// at a time with openat(O_NOFOLLOW | O_DIRECTORY), each step checked to lie
// in the home folder's mount (platform/EntryMount.h); its entries are listed from
// that descriptor and read with fstatat relative to it. No path text is
// resolved again, so a symbolic link anywhere on the way (or swapped in
// while the measurement runs) is never followed, and no step, at any depth,
// crosses into another mount. The folder is then walked once, from
// that descriptor, with the project's directory walker: its entries are
// the level, and each visible subfolder's tree, and the rest of the folder
// (its files and hidden subfolders), is counted as the directory sizer
// counts a folder (with `sizer`'s settings: a hard-linked file once per
// tree, nothing mounted or bound inside), the trees shared out among the
// walk's threads.
//
// Blocking; shares nothing, so measurements of different folders may run at
// the same time on different threads.

#include "map/MeasuredFolder.h"
#include "sizing/DirectorySizer.h"

#include <expected>
#include <stop_token>
#include <string>

namespace korvane {

struct MapFolderMeasurer {
    std::string home; // the user's home folder, absolute
    DirectorySizer sizer;

    // The contents of `path`, relative to home.
    //
    // Fails with notFound when the path is empty, begins with "/", has a "."
    // or ".." component or a NUL byte, passes a symbolic link or something
    // that is not a folder, leaves the home folder's mount, or the home
    // folder itself cannot be opened; with accessDenied when the folder
    // cannot be listed. Doubled "/" are ignored.
    //
    // Inside the folder nothing fails: symbolic links are skipped (counted
    // nowhere), subfolders in another mount are skipped, and entries
    // or subfolders that cannot be read or measured add to `unreadable`.
    //
    // When `stop` is requested, throws CancellationError before the walk or
    // at its next check (every sizer.cancellationCheckInterval entries) and
    // returns nothing.
    std::expected<MeasuredFolder, SizerError> measure(const std::string& path,
                                                      std::stop_token stop = {}) const;
};

} // namespace korvane
