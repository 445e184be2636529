#pragma once

// The one measurement of a file or a folder tree behind every size shown:
// logical and allocated bytes, files counted, hard links counted once, the
// newest and oldest modification, unreadable entries and cloud-only bytes.
//
// It never follows a symbolic link and never reads a file's content. A folder is walked
// with platform::DirectoryWalker, so it stays in the mount of the measured
// folder (as `du -x` stays on its file system), never enters a folder mounted
// inside and never counts a file bound inside from elsewhere (or from inside:
// the file is counted once, in its own place).
//
// Files that share their space with copies (reflinks, deduplicated ranges,
// snapshots): on a file system that can share extents (btrfs, XFS,
// bcachefs) each regular file of at least 64 KiB allocated
// (platform::smallestFileAsked: smaller ones cost more to ask than they can
// share) is opened read-only and its extent map read
// (platform/SharedExtents.h); the bytes of its shared extents, at most its
// allocated ones, add to cloneCandidateBytes. A file whose map cannot be
// read (one the user may not open) adds nothing there.
// Elsewhere no file is opened and cloneCandidateBytes is 0.
//
// What Linux cannot tell, stated here once:
// - Cloud-only files: Linux has none. isCloudOnly is asked only for files
//   with no allocated space but a positive size (sparse files, on Linux); the
//   default (empty) test says no for every file, and tests inject their own.

#include "records/SizeMeasurement.h"
#include "sizing/LinkedFileBytes.h"
#include "sizing/SharedExtentBytes.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <stop_token>
#include <string>

namespace korvane {

namespace platform {
class DirectoryWalker;
}

// Why a measurement could not start; it carries no text, its callers turn it
// into the status of what they measured.
enum class SizerError { accessDenied, notFound };

struct DirectorySizer {
    // Every this many entries, counting every entry met from 1, the sizer
    // checks for cancellation and reports progress. Every caller uses 2048;
    // values below 1 count as 1.
    std::int64_t cancellationCheckInterval = 2048;

    // Whether the file at a path is cloud-only; empty: no file is. Called
    // from any of the walk's threads, one call at a time per thread.
    std::function<bool(const std::string& path)> isCloudOnly;

    // The threads one measurement walks its tree on; 0: the walker's default
    // (the hardware's threads, at most 8). The result is the same on any
    // number.
    int threadCount = 0;

    // Whether a plain btrfs subvolume in the tree is measured with it (see
    // platform/DirectoryWalker.h); false leaves every subvolume out, for a
    // caller that names each subvolume apart.
    bool entersSubvolumes = true;

    // Whether shared extents are read (see above); false leaves
    // cloneCandidateBytes 0 and opens no file, for a caller that shows no
    // figure of them (and for timing the walk without them).
    bool readsSharedExtents = true;

    // Given each folder of a measured tree, open, before it is listed (the
    // measured folder first); from any of the walk's threads, one call at a
    // time per thread. Empty: not called. The home-folder measurement uses it
    // to follow changes to the folders it walks in that same walk.
    std::function<void(int folderFd, const std::string& path)> folderListed;

    // Measures the file or folder at `path`:
    // - a symbolic link, device, socket or pipe: the zero measurement;
    // - a regular file: that file alone;
    // - a folder: every regular file below it on its file system, each hard
    //   linked file (more than one link) once per (device, inode), the rest
    //   counted in hardLinksSkipped, and the allocated blocks of the folder
    //   and of each folder below it (at least 4 KiB each on ext4), as `du`
    //   counts them; itemCount and logicalBytes stay the files'.
    // Fails with notFound when nothing is at `path` or its status cannot be
    // read, accessDenied when permission is refused for it or, for a folder,
    // for listing it. Below the folder nothing fails: unreadable entries and
    // subfolders add to unreadableCount and the walk goes on.
    //
    // `progress`, if given, receives the allocated bytes counted so far at
    // every check, one call at a time but from any of the walk's threads.
    // When `stop` is requested, the next check throws CancellationError and
    // no measurement is returned.
    //
    // Synchronous; a sizer keeps no state between calls, so several
    // measurements may run at once on different threads.
    std::expected<SizeMeasurement, SizerError>
    measure(const std::string& path, std::stop_token stop = {},
            const std::function<void(std::int64_t allocatedBytes)>& progress = {}) const;

    // measure(), also handing back in `hardLinks` the files with more than
    // one link it counted (each once), for a caller that adds the sizes of
    // several measured trees together. Left as it was when the measurement
    // fails.
    std::expected<SizeMeasurement, SizerError>
    measure(const std::string& path, LinkedFileBytes& hardLinks, std::stop_token stop = {},
            const std::function<void(std::int64_t allocatedBytes)>& progress = {}) const;

    // measure() with hard links as above, also noting in `sharedExtents`
    // each shared extent it counted, for a caller that adds several measured
    // trees together and says how much their sum counts more than once.
    std::expected<SizeMeasurement, SizerError>
    measure(const std::string& path, LinkedFileBytes& hardLinks, SharedExtentBytes& sharedExtents,
            std::stop_token stop = {},
            const std::function<void(std::int64_t allocatedBytes)>& progress = {}) const;

    // Measures the open folder `folderFd` (the caller keeps it) like a folder
    // at a path; `path` only names its entries (for isCloudOnly). Fails with
    // notFound when it is not a folder, accessDenied when it cannot be listed.
    std::expected<SizeMeasurement, SizerError>
    measureFolder(int folderFd, const std::string& path, std::stop_token stop = {},
                  const std::function<void(std::int64_t allocatedBytes)>& progress = {}) const;

private:
    platform::DirectoryWalker walker() const;
    std::expected<SizeMeasurement, SizerError>
    measure(const std::string& path, LinkedFileBytes& hardLinks, SharedExtentBytes* sharedExtents,
            std::stop_token stop, const std::function<void(std::int64_t)>& progress) const;
};

} // namespace korvane
