#include "entry/InstanceLock.h"

#include "platform/HeldFile.h"
#include "platform/PrivateTempFolder.h"

#include <QStandardPaths>
#include <filesystem>
#include <fcntl.h>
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

} // namespace korvane::app
