#include "platform/TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

std::optional<std::string> readTextFile(const std::string& path, std::size_t limit)
{
    // O_NONBLOCK: a pipe put in the file's place must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> contents;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string text;
        char buffer[8192];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 || text.size() + static_cast<std::size_t>(count) > limit) {
                break;
            }
            if (count == 0) {
                contents = std::move(text);
                break;
            }
            text.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return contents;
}

} // namespace korvane::platform
