#pragma once

// Reading files chunk by chunk for the duplicate finder and the duplicate
// remover's re-check: opening a file safely, and comparing two chunks.

#include "platform/UniqueFd.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

struct stat;

namespace korvane {

// A file that cannot be opened or read; the duplicate remover reports it.
struct UnreadableFile {
    std::string url; // the file's path

    bool operator==(const UnreadableFile&) const = default;
};

// Opens the regular file at `path` for reading. A final symbolic link is not
// followed and opening never blocks (a pipe or device put in the file's place
// is refused), so a file swapped since it was listed cannot hang a scan.
// Fails with the errno: that of open or fstat, or EINVAL for anything that is
// not a regular file.
std::expected<platform::UniqueFd, int> openFileForReading(const std::string& path);
// The same, also giving the status the check was made on (no second fstat
// needed to compare the file with what a walk saw).
std::expected<platform::UniqueFd, int> openFileForReading(const std::string& path,
                                                          struct stat& status);

// Closes the file, ignoring any error.
void closeQuietly(platform::UniqueFd& file);

// Reads until the buffer is full or the file ends, retrying interrupted
// reads: the bytes read (empty at the end of the file), or the errno.
std::expected<std::span<const unsigned char>, int> readChunk(int fd,
                                                             std::span<unsigned char> buffer);
// The same from `offset` on, without moving the file's position.
std::expected<std::span<const unsigned char>, int>
readChunkAt(int fd, std::span<unsigned char> buffer, std::int64_t offset);

// Two chunks as a read of up to N bytes gives them, either possibly missing
// (a read at the end of a file may give nothing): a missing chunk counts as
// empty; otherwise lengths, then bytes, are compared.
bool chunksEqual(std::optional<std::span<const unsigned char>> first,
                 std::optional<std::span<const unsigned char>> second);

} // namespace korvane
