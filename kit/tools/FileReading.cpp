#include "tools/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

std::expected<platform::UniqueFd, int> openFileForReading(const std::string& path)
{
    struct stat status {};
    return openFileForReading(path, status);
}

std::expected<platform::UniqueFd, int> openFileForReading(const std::string& path,
                                                          struct stat& status)
{
    platform::UniqueFd fd(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        return std::unexpected(errno);
    }
    if (::fstat(fd.get(), &status) != 0) {
        return std::unexpected(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(EINVAL);
    }
    return fd;
}

void closeQuietly(platform::UniqueFd& file)
{
    file.reset();
}

namespace {

// Fills `buffer` up to the end of the file, calling readSome(at, size,
// filled so far) until it is full or reads nothing, so that two files read
// side by side stay in step chunk for chunk even where a read returns less.
template <class ReadSome>
std::expected<std::span<const unsigned char>, int> filledChunk(std::span<unsigned char> buffer,
                                                               ReadSome readSome)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = readSome(buffer.data() + filled, buffer.size() - filled, filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    return std::span<const unsigned char>(buffer.data(), filled);
}

} // namespace

std::expected<std::span<const unsigned char>, int> readChunk(int fd,
                                                             std::span<unsigned char> buffer)
{
    return filledChunk(buffer, [fd](unsigned char* at, std::size_t size, std::size_t) {
        return ::read(fd, at, size);
    });
}

std::expected<std::span<const unsigned char>, int>
readChunkAt(int fd, std::span<unsigned char> buffer, std::int64_t offset)
{
    return filledChunk(buffer, [fd, offset](unsigned char* at, std::size_t size, std::size_t done) {
        return ::pread(fd, at, size, static_cast<off_t>(offset) + static_cast<off_t>(done));
    });
}

bool chunksEqual(std::optional<std::span<const unsigned char>> first,
                 std::optional<std::span<const unsigned char>> second)
{
    const std::span<const unsigned char> a = first.value_or(std::span<const unsigned char>{});
    const std::span<const unsigned char> b = second.value_or(std::span<const unsigned char>{});
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace korvane
