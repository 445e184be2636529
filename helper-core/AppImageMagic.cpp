#include "helper-core/AppImageMagic.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace korvane {

bool hasAppImageMagic(int fd)
{
    std::array<unsigned char, 11> bytes{};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F' &&
           bytes[8] == 'A' && bytes[9] == 'I' && bytes[10] == 2;
}

} // namespace korvane
