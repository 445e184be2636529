#pragma once

// Runs a test program from a folder only root can change.
//
// Both sides of the helper's socket trust a peer only when it runs an
// executable that, like every folder above it, only root can change. A build
// tree below a folder others may write (/tmp, where a clean clone often
// lies) holds no such executable, so tests of that trust would have nothing
// to test there. When such a program runs as root, relaunchFromRootOwnedCopy()
// copies it and the companion executables it starts into a fresh private
// folder under /run (root's, mode 0755), runs the copy with the same
// arguments and environment, removes the folder when the copy ends, and ends
// with the copy's exit status. It does nothing when not root, when the
// program and its companions are trusted where they are, and in the copy
// itself.
//
// Call it before anything else runs (from a namespace-scope initializer).

#include <functional>
#include <string>
#include <vector>

namespace korvane::testing {

// `trusted(path)` tells whether `path` may be trusted where it lies.
void relaunchFromRootOwnedCopy(const std::vector<std::string>& companions,
                               const std::function<bool(const std::string&)>& trusted);

// The companion `built` as this process should run it: its copy beside this
// program when it runs from a root-owned copy, else `built` itself.
std::string companionExecutable(const std::string& built);

} // namespace korvane::testing
