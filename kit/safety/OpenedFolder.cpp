#include "safety/OpenedFolder.h"

#include "paths/PathText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvane {

namespace {

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

OpenedFolder::FolderStatus folderStatus(const struct stat& status)
{
    return OpenedFolder::FolderStatus{FileIdentity::of(status),
                                      static_cast<unsigned>(status.st_uid),
                                      static_cast<unsigned>(status.st_mode)};
}

// Why `name` in `folder` could not be opened as a folder: a link is reported
// as such with its path (`path`), anything else (missing, a file, no
// permission) as missing.
PathValidationError failureAt(int folder, const std::string& name, std::string path)
{
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        return PathValidationError::linkedFolder(std::move(path));
    }
    return PathValidationError{PathValidationError::Kind::doesNotExist};
}

} // namespace

OpenedFolder::OpenedFolder(int descriptor, std::vector<FolderStatus> walked)
    : m_descriptor(descriptor)
    , m_identity(walked.back().identity)
    , m_walked(std::move(walked))
{
}

OpenedFolder::OpenedFolder(OpenedFolder&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_identity(other.m_identity)
    , m_walked(std::move(other.m_walked))
{
}

OpenedFolder& OpenedFolder::operator=(OpenedFolder&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_identity = other.m_identity;
        m_walked = std::move(other.m_walked);
    }
    return *this;
}

OpenedFolder::~OpenedFolder()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

std::expected<OpenedFolder, PathValidationError> OpenedFolder::open(std::string_view absolutePath)
{
    using Kind = PathValidationError::Kind;
    if (!absolutePath.starts_with('/')) {
        return std::unexpected(PathValidationError{Kind::notAbsolute});
    }
    if (absolutePath.find('\0') != std::string_view::npos) {
        return std::unexpected(PathValidationError{Kind::containsNullByte});
    }
    const std::vector<std::string> components = pathComponents(absolutePath);
    for (const std::string& component : components) {
        if (component == "..") {
            return std::unexpected(PathValidationError{Kind::containsRelativeComponents});
        }
    }

    int current = ::open("/", folderFlags);
    if (current < 0) {
        return std::unexpected(PathValidationError{Kind::doesNotExist});
    }
    std::vector<FolderStatus> walked;
    struct stat status {};
    if (::fstat(current, &status) != 0) {
        ::close(current);
        return std::unexpected(PathValidationError{Kind::doesNotExist});
    }
    walked.push_back(folderStatus(status));

    std::string walkedPath;
    for (const std::string& component : components) {
        if (component == ".") {
            continue;
        }
        walkedPath += "/" + component;
        const int next = ::openat(current, component.c_str(), folderFlags);
        if (next < 0) {
            PathValidationError error = failureAt(current, component, walkedPath);
            ::close(current);
            return std::unexpected(std::move(error));
        }
        ::close(current);
        current = next;
        if (::fstat(current, &status) != 0) {
            ::close(current);
            return std::unexpected(PathValidationError{Kind::doesNotExist});
        }
        walked.push_back(folderStatus(status));
    }
    return OpenedFolder(current, std::move(walked));
}

std::expected<OpenedFolder, PathValidationError> OpenedFolder::open(const CheckedLocation& location)
{
    auto opened = open(location.folderPath);
    if (opened && opened->identity() != location.folder) {
        return std::unexpected(
            PathValidationError{PathValidationError::Kind::changedSinceValidation});
    }
    return opened;
}

std::optional<FileIdentity> OpenedFolder::identityOf(const std::string& name) const
{
    struct stat status {};
    if (::fstatat(m_descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return FileIdentity::of(status);
}

} // namespace korvane
