#include "map/MapFolderMeasurer.h"

#include "map/MapPaths.h"
#include "platform/DirectoryWalker.h"
#include "platform/UniqueFd.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korvane {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The checked components of a relative path, or none when it is not one the
// measurer may enter.
std::optional<std::vector<std::string>> checkedComponents(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> result;
    for (std::string_view component : MapPaths::components(path)) {
        if (component == "." || component == "..") {
            return std::nullopt;
        }
        result.emplace_back(component);
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

// How the sizer reaches a subfolder of the listed folder. The sizer takes a
// path, so the path goes through the listed folder's descriptor in /proc
// (the kernel resolves it to that very folder, no path text is walked
// again); only when /proc is not there does it fall back to the folder's
// path below home.
class SubfolderPaths {
public:
    SubfolderPaths(int folder, const struct stat& folderStatus, std::string fallback)
    {
        const std::string anchored = "/proc/self/fd/" + std::to_string(folder);
        struct stat status {};
        if (::stat(anchored.c_str(), &status) == 0 && sameFile(status, folderStatus)) {
            m_prefix = anchored + "/";
        } else {
            m_prefix = std::move(fallback) + "/";
        }
    }
    std::string of(std::string_view name) const { return m_prefix + std::string(name); }

private:
    std::string m_prefix;
};

} // namespace

std::expected<MeasuredFolder, SizerError> MapFolderMeasurer::measure(const std::string& path,
                                                                     std::stop_token stop) const
{
    const auto components = checkedComponents(path);
    if (!components) {
        return std::unexpected(SizerError::notFound);
    }

    // The home folder itself is the user's own setting and may be reached
    // through a link; everything below it may not.
    platform::UniqueFd folder(::open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat homeStatus {};
    if (folder.get() < 0 || ::fstat(folder.get(), &homeStatus) != 0) {
        return std::unexpected(SizerError::notFound);
    }
    struct stat folderStatus = homeStatus;
    for (std::size_t i = 0; i < components->size(); ++i) {
        const bool last = i + 1 == components->size();
        // The folder to list is opened for reading; those on the way only as
        // a place to continue from, which needs no read permission.
        const int flags = (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        platform::UniqueFd next(::openat(folder.get(), (*components)[i].c_str(), flags));
        if (next.get() < 0) {
            const bool denied = errno == EACCES || errno == EPERM;
            return std::unexpected(last && denied ? SizerError::accessDenied
                                                  : SizerError::notFound);
        }
        if (::fstat(next.get(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) ||
            folderStatus.st_dev != homeStatus.st_dev) {
            return std::unexpected(SizerError::notFound);
        }
        folder = std::move(next);
    }

    MeasuredFolder result;
    result.path = MapPaths::normalized(path);
    const int folderFd = folder.get();
    std::unique_ptr<DIR, DirectoryCloser> listing(::fdopendir(folderFd));
    if (!listing) {
        return std::unexpected(SizerError::accessDenied);
    }
    folder.release(); // the listing owns it now
    const SubfolderPaths subfolders(folderFd, folderStatus, home + "/" + result.path);
    const std::string keyPrefix = result.path + "/";

    for (errno = 0; const dirent* entry = ::readdir(listing.get()); errno = 0) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        throwIfCancelled(stop);
        struct stat status {};
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            ++result.unreadable;
            continue;
        }
        const bool hidden = name.front() == '.';
        if (S_ISLNK(status.st_mode)) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (status.st_dev != homeStatus.st_dev) {
                continue; // a mount point: another file system's space
            }
            const auto measurement = sizer.measure(subfolders.of(name), stop);
            if (!measurement) {
                ++result.unreadable;
                continue;
            }
            result.unreadable = saturatingAdd(result.unreadable, measurement->unreadableCount);
            if (hidden) {
                result.files = saturatingAdd(result.files, measurement->allocatedBytes);
                continue;
            }
            std::string key = keyPrefix + std::string(name);
            if (measurement->cloudOnlyBytes.value_or(0) > 0) {
                result.cloudOnly[key] = *measurement->cloudOnlyBytes;
            }
            if (MapPaths::isPackagePath(name)) {
                result.packages.insert(key);
            }
            result.folders[std::move(key)] = measurement->allocatedBytes;
            continue;
        }
        const std::int64_t size = platform::allocatedBytesOf(status);
        result.files = saturatingAdd(result.files, size);
        if (!hidden && size >= 1) {
            result.fileSizes[keyPrefix + std::string(name)] = size;
        }
    }
    if (errno != 0) {
        // The listing broke off: what was gathered is not the whole folder.
        return std::unexpected(SizerError::accessDenied);
    }
    return result;
}

} // namespace korvane
