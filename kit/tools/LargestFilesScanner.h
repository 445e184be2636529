#pragma once

// Finds the regular files that take the most space on disk below chosen
// folders: one walk of each folder (platform::DirectoryWalker: descriptor-
// relative, never following a link, staying on the folder's file system)
// keeps the largest files by allocated size, so a sparse file ranks by the
// blocks it really has. No file is opened.
//
// The walk runs on several threads; each part of it keeps its own list and
// the parts are merged in the order one thread meets them, so the result is
// the same on any number of threads.
//
// Nothing fails a scan but cancellation: folders and entries that cannot be
// read are counted in unreadableCount and the scan returns what it could see.

#include "records/StorageToolProgress.h"
#include "tools/LargestFilesResult.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

class ScanPauseGate;

class LargestFilesScanner {
public:
    using Progress = std::function<void(const StorageToolProgress&)>;

    // The application's scanner: 200 files of at least 1,000,000 allocated
    // bytes, progress every 512 entries.
    LargestFilesScanner();
    // Values are clamped: resultLimit and cancellationCheckInterval to at
    // least 1, minimumAllocatedBytes and threadCount to at least 0. The walk
    // runs on threadCount threads, 0 meaning the walker's default (the
    // hardware's, at most 8).
    LargestFilesScanner(std::int64_t resultLimit, std::int64_t minimumAllocatedBytes,
                        std::int64_t cancellationCheckInterval, int threadCount = 0);

    std::int64_t resultLimit() const { return m_resultLimit; }
    std::int64_t minimumAllocatedBytes() const { return m_minimumAllocatedBytes; }
    std::int64_t cancellationCheckInterval() const { return m_cancellationCheckInterval; }
    int threadCount() const { return m_threadCount; }

    // Scans `roots` after StorageFileSupport::normalizedRoots(); a root that
    // is a regular file is considered by itself. Every regular file of at
    // least minimumAllocatedBytes allocated is considered once per (device,
    // inode), under the name met first — further names of a file with
    // several links count in hardLinksSkipped — and the resultLimit largest
    // are kept: of files of equal size, those met first (roots in their
    // normalised order, each walked as on one thread). Files come back by
    // allocated size, largest first, equal sizes by path.
    //
    // filesScanned counts the files checked (internal::CheckedFiles): the
    // regular files of the walks and every root that is a single file; no
    // folder. `progress` is called every cancellationCheckInterval entries
    // with the walked root's own name, the files checked so far over all
    // roots and 0 bytes examined, one call at a time but from any of the
    // walk's threads. `pauseGate` is waited on at every root and, on every thread of
    // the walk, at every entry.
    // Throws CancellationError when the gate is cancelled or `stop` is
    // requested; nothing is returned then.
    LargestFilesResult scan(const std::vector<std::string>& roots, const Progress& progress = {},
                            ScanPauseGate* pauseGate = nullptr, std::stop_token stop = {}) const;

private:
    std::int64_t m_resultLimit;
    std::int64_t m_minimumAllocatedBytes;
    std::int64_t m_cancellationCheckInterval;
    int m_threadCount;
};

} // namespace korvane
