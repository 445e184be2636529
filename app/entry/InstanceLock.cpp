#include "entry/InstanceLock.h"

#include "platform/HeldFile.h"
#include "services/HistoryLocation.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

constexpr const char* fileName = "app.korvane.Korvane.lock";

// A note longer than any path the socket can have is no note of this program.
constexpr std::size_t longestNote = 4096;

} // namespace

std::string InstanceLock::defaultPath()
{
    // Beside the history's folder, not inside it: the earlier product's
    // folder moves into place only while no folder of that name exists.
    const std::string folder =
        std::filesystem::path(historyDatabaseLocation()).parent_path().parent_path().string();
    // The data folder itself may not exist yet in a new home.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
    ::mkdir(folder.c_str(), 0700);
    return folder + "/" + fileName;
}

std::expected<InstanceLock, int> InstanceLock::hold(const std::string& path)
{
    auto held = platform::HeldFile::claim(path, O_RDWR, true);
    if (!held) {
        return std::unexpected(held.error());
    }
    return InstanceLock(std::move(*held));
}

InstanceLock::InstanceLock(platform::HeldFile file)
    : m_file(std::move(file))
{
}

std::expected<void, int> InstanceLock::writeNote(const std::string& note)
{
    const int fd = m_file.descriptor();
    if (::ftruncate(fd, 0) != 0) {
        return std::unexpected(errno);
    }
    std::size_t written = 0;
    while (written < note.size()) {
        const ssize_t wrote =
            ::pwrite(fd, note.data() + written, note.size() - written, static_cast<off_t>(written));
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno);
        }
        written += static_cast<std::size_t>(wrote);
    }
    return {};
}

std::string InstanceLock::readNote(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat status {};
    std::string note;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
        std::array<char, longestNote + 1> buffer{};
        std::size_t total = 0;
        while (total < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + total, buffer.size() - total);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            total += static_cast<std::size_t>(got);
        }
        if (total <= longestNote) {
            note.assign(buffer.data(), total);
        }
    }
    ::close(fd);
    return note;
}

} // namespace korvane::app
