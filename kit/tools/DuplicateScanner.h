#pragma once

// Finds sets of files with identical content below chosen folders.
//
// One walk of each folder (platform::DirectoryWalker, on several threads:
// descriptor-relative, never following a link, staying on the folder's file
// system) collects every regular file of at least minimumFileSize bytes,
// each file once however many names it has. Files whose size occurs more
// than once are read. The files of a size shared by a few (at most 16) are
// read once, side by side: chunk by chunk, the first chunk no larger than
// 64 KiB, each compared with the first file of the set it still agrees with,
// a file left alone no longer read, and each set of equal files hashed as it
// goes for its id. Of a size shared by more, every file's opening bytes are
// read first, which sets most of them apart cheaply; a few that still agree
// are then read side by side, more are read whole for a SHA-256 digest and
// every set of equal digests is confirmed byte for byte before it is
// reported.
// Reading, hashing and comparing run on a few worker threads, each with one
// buffer of one chunk (shared out among the files it reads side by side), so
// memory stays at one chunk per worker whatever the files' sizes.
//
// Nothing fails a scan but cancellation: folders and files that cannot be
// read, and files that change while they are read, are counted in
// unreadableCount and left out of every set.

#include "records/StorageToolProgress.h"
#include "tools/DuplicateScanResult.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

class ScanPauseGate;

class DuplicateScanner {
public:
    // The verdict of comparing a candidate file with the first file of a set.
    struct ByteComparison {
        enum class Verdict { unreadable, equal, different };
        Verdict verdict = Verdict::different;
        std::string url; // unreadable: which of the two files

        bool operator==(const ByteComparison&) const = default;
    };

    using Progress = std::function<void(const StorageToolProgress&)>;

    // The application's scanner: files of at least 1,000,000 bytes, progress
    // every 256 entries, 1 MiB chunks, the default system folders.
    DuplicateScanner();
    // Values are clamped: minimumFileSize and cancellationCheckInterval to at
    // least 1, readChunkSize to at least 4,096.
    DuplicateScanner(std::int64_t minimumFileSize, std::int64_t cancellationCheckInterval,
                     std::int64_t readChunkSize, std::vector<std::string> macOSFolders);

    // The system folders a walk does not enter (see scan()).
    static const std::vector<std::string>& defaultMacOSFolders();

    std::int64_t minimumFileSize() const { return m_minimumFileSize; }
    std::int64_t cancellationCheckInterval() const { return m_cancellationCheckInterval; }
    std::int64_t readChunkSize() const { return m_readChunkSize; }
    const std::vector<std::string>& macOSFolders() const { return m_macOSFolders; }

    // Called with (candidate, first file of its set) just before each byte
    // comparison, on the thread that compares; empty in the application.
    std::function<void(const std::string& candidate, const std::string& representative)>
        beforeByteComparisonForTesting;
    // Threads that walk the folders, and that read and compare files; 0: the
    // hardware's, at most 8. The result is the same on any number.
    std::size_t workerCount = 0;

    // Scans `roots` after StorageFileSupport::normalizedRoots(). Below each
    // root, the system folders of macOSFolders() that exist inside it (each
    // resolved with realpath) are not entered, unless the root lies in one.
    //
    // Groups: files of equal content, by path; a group's id is the SHA-256
    // digest of the content in lower-case hexadecimal, followed by "-" and
    // the index of the byte-equal subset when files of one digest split into
    // several. Groups are ordered by repeated bytes, most first, then by id.
    //
    // filesScanned counts the files checked (internal::CheckedFiles): every
    // regular file the walk met outside the left-out folders, small ones
    // too; no folder. `progress` is called one call at a time: "Finding
    // candidates" with the files checked so far every
    // cancellationCheckInterval entries of the walk, from any of the walk's
    // threads, then "Comparing file contents" with all of them and the bytes
    // examined while files are read, on the calling thread.
    //
    // `pauseGate` is waited on at every entry of the walk and before every
    // chunk read; a pause stops reading within one chunk on every thread.
    // Throws CancellationError when the gate is cancelled or `stop` is
    // requested: every thread has stopped and every file is closed by then,
    // and nothing is returned.
    DuplicateScanResult scan(const std::vector<std::string>& roots, const Progress& progress = {},
                             ScanPauseGate* pauseGate = nullptr, std::stop_token stop = {}) const;

    // The SHA-256 digest of `file`'s content in 64 lower-case hexadecimal
    // digits, read `readChunkSize` bytes at a time (waiting on the gate before
    // each); none when the file cannot be opened or read, or when its size or
    // modification date no longer match `file` once read. Throws only
    // CancellationError.
    static std::optional<std::string> contentHash(const DuplicateFileItem& file,
                                                  ScanPauseGate* pauseGate,
                                                  std::int64_t readChunkSize,
                                                  std::stop_token stop = {});

private:
    std::int64_t m_minimumFileSize;
    std::int64_t m_cancellationCheckInterval;
    std::int64_t m_readChunkSize;
    std::vector<std::string> m_macOSFolders;
};

} // namespace korvane
