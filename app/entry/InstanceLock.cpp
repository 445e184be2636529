#include "entry/InstanceLock.h"

#include "platform/PrivateTempFolder.h"

#include <QStandardPaths>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace korvane::app {

namespace {

constexpr const char* fileName = "app.korvane.Korvane.lock";

} // namespace

std::string InstanceLock::defaultPath()
{
    if (const auto runtime = platform::currentPrivateTempFolder()) {
        return *runtime + "/" + fileName;
    }
    const std::string folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString() +
        "/Korvane";
    // The cache folder itself may not exist yet in a new home.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
    ::mkdir(folder.c_str(), 0700);
    return folder + "/" + fileName;
}

std::optional<InstanceLock> InstanceLock::hold(const std::string& path)
{
    platform::UniqueFd fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!fd || ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
        return std::nullopt;
    }
    return InstanceLock(std::move(fd), path);
}

InstanceLock::InstanceLock(platform::UniqueFd fd, std::string path)
    : m_fd(std::move(fd))
    , m_path(std::move(path))
{
}

} // namespace korvane::app
