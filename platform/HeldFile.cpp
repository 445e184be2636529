#include "platform/HeldFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

// Locks `fd` without waiting; then the file must still have a name, or its
// holder removed it meanwhile.
std::expected<void, int> lockNamed(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return std::unexpected(errno);
        }
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::unexpected(errno);
    }
    if (status.st_nlink == 0) {
        return std::unexpected(ENOENT);
    }
    return {};
}

} // namespace

HeldFile::HeldFile(UniqueFd fd, std::string path)
    : m_fd(std::move(fd))
    , m_path(std::move(path))
{
}

std::expected<HeldFile, int> HeldFile::make(const std::string& path, int access)
{
    UniqueFd fd(::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        return std::unexpected(errno);
    }
    if (auto locked = lockNamed(fd.get()); !locked) {
        if (locked.error() != ENOENT) {
            ::unlink(path.c_str());
        }
        return std::unexpected(locked.error());
    }
    return HeldFile(std::move(fd), path);
}

std::expected<HeldFile, int> HeldFile::claim(const std::string& path, int access,
                                             bool makeWhenMissing)
{
    UniqueFd fd(::open(path.c_str(),
                       access | O_NOFOLLOW | O_CLOEXEC | (makeWhenMissing ? O_CREAT : 0), 0600));
    if (!fd) {
        return std::unexpected(errno);
    }
    if (auto locked = lockNamed(fd.get()); !locked) {
        return std::unexpected(locked.error());
    }
    return HeldFile(std::move(fd), path);
}

void HeldFile::remove()
{
    if (m_fd) {
        ::unlink(m_path.c_str());
        m_fd.reset();
    }
}

} // namespace korvane::platform
