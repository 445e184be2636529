#pragma once

// The space a file or a folder tree takes on its file system: the allocated
// bytes of every regular file below it, a file with several names counted
// once, never following a link and never entering another mount inside (a
// file system, or a folder or file bound there: see platform/EntryMount.h),
// as `du -x` stays on its file system. Both programs
// measure with it: the helper the places only root can read, the
// application the same places where it can read them itself.

#include "support/Date.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace korvane {

struct FolderUsage {
    std::int64_t allocatedBytes = 0; // saturates at the 64-bit limit
    // Entries whose status could not be read and folders that could not be
    // listed below the start: the bytes then miss what they hold.
    std::int64_t unreadableCount = 0;
    std::optional<Date> newestModification; // of the files counted and the start itself

    bool isComplete() const { return unreadableCount == 0; }

    bool operator==(const FolderUsage&) const = default;
};

// Measures `path`: a regular file alone, a folder with all it holds; a link,
// device, socket or pipe holds nothing. Fails with an errno: the start's own
// when it cannot be examined (ENOENT, EACCES, ...), EACCES when a folder
// cannot be listed. Throws CancellationError when `stop` is requested during
// a walk.
std::expected<FolderUsage, int> measureFolderUsage(const std::string& path,
                                                   std::stop_token stop = {});

// Which files of a folder count: given a regular file's name and the name of
// the folder directly in the start that holds it (empty for a file directly
// in it). Called from any of the walk's threads.
using FileFilter = std::function<bool(std::string_view name, std::string_view topFolder)>;

// The same, counting only the files `counts` accepts (a file measured alone
// always counts).
std::expected<FolderUsage, int> measureFolderUsage(const std::string& path, const FileFilter& counts,
                                                   std::stop_token stop = {});

} // namespace korvane
