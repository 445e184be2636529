#pragma once

// The per-user private temporary folder, the folder that "{tmp}" in recipe paths
// stands for.
//
// Linux has no per-user temporary folder of the file manager's kind; the
// runtime folder $XDG_RUNTIME_DIR is the one place that belongs to the user
// alone. It is accepted only when it is safe to treat as the user's own:
//
//   - the text is an absolute path (anything else, the empty text included, is
//     no folder);
//   - the last component, examined without following it (lstat), is a
//     directory and not a symbolic link;
//   - it is owned by the user and its permission bits are exactly 0700;
//   - it is neither "/" nor "/tmp" (compared by device and inode, so no other
//     spelling of them gets through).
//
// Otherwise there is no such folder, and callers treat "{tmp}" as naming
// nothing. The shared /tmp is never a substitute: items there belong to anyone.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace korvane::platform {

// The folder named by `runtimeDirectory` (the value of $XDG_RUNTIME_DIR, none
// when unset) when it passes the checks above for the user `userID`, with
// trailing slashes removed; otherwise none. Reads the disk at the moment of the
// call; never fails.
std::optional<std::string> privateTempFolder(std::optional<std::string_view> runtimeDirectory,
                                             uid_t userID);

// privateTempFolder() of this process's $XDG_RUNTIME_DIR and real user id.
std::optional<std::string> currentPrivateTempFolder();

} // namespace korvane::platform
