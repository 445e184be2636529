#pragma once

// What `du` reports, for comparing the kit's sizes with the system's own tool.

#include <cstdint>
#include <filesystem>

namespace korvane::testing {

// What `du` reports for the regular files at or below `path` (or the file at
// `path`): their allocated bytes, each hard-linked file once. The folders' own
// blocks, which du adds and the kit's sizer leaves out by design, are not
// part of it. 0 when nothing is there; throws std::runtime_error when du
// can't be run or answers in an unexpected form.
std::int64_t duFilesBytes(const std::filesystem::path& path);

// What `du -sB1` reports for `path`: the allocated bytes of everything at or
// below it, the folders' own blocks included, each hard-linked file once
// (a btrfs subvolume inside counted like any folder, and so is a mount
// inside: give it a tree without one). Throws std::runtime_error when du
// can't be run or answers in an unexpected form.
std::int64_t duBytes(const std::filesystem::path& path);

// Makes a file of `bytes` bytes at `path` (its folders too) whose blocks are
// all allocated (posix_fallocate), so that du counts the size at once; an
// existing file is replaced. Whether it was made.
bool allocateFile(const std::filesystem::path& path, std::int64_t bytes);

} // namespace korvane::testing
