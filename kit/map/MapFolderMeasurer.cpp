#include "map/MapFolderMeasurer.h"

#include "map/MapPaths.h"
#include "platform/DirectoryWalker.h"
#include "platform/UniqueFd.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvane {

namespace {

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

// What one walk of the measured folder gathers: the entries directly in it,
// and the regular files of each subfolder's tree by that subfolder, counted
// as the directory sizer counts a folder (each hard-linked file once per
// subfolder). Parts walked on other threads share the hard links met.
class LevelTally final : public platform::WalkVisitor {
public:
    struct Subfolder {
        std::int64_t bytes = 0;
        std::int64_t cloudOnly = 0;
    };
    struct Shared {
        std::mutex hardLinksMutex;
        std::unordered_set<std::string> hardLinks; // subfolder name, NUL, device and inode
    };

    LevelTally(const DirectorySizer& sizer, std::shared_ptr<Shared> shared)
        : m_sizer(sizer)
        , m_shared(std::move(shared))
    {
    }

    void visit(const platform::WalkEntry& entry) override
    {
        const platform::FileStatus& status = entry.status();
        const std::string_view top = entry.topFolder();
        if (top.empty()) {
            visitDirect(entry);
            return;
        }
        if (status.kind != platform::FileKind::regularFile || entry.isOnOtherFileSystem()) {
            return;
        }
        if (status.linkCount > 1) {
            std::string key(top);
            key += '\0';
            key.append(reinterpret_cast<const char*>(&status.device), sizeof status.device);
            key.append(reinterpret_cast<const char*>(&status.inode), sizeof status.inode);
            const std::lock_guard lock(m_shared->hardLinksMutex);
            if (!m_shared->hardLinks.insert(std::move(key)).second) {
                return;
            }
        }
        Subfolder& subfolder = subfolderNamed(top);
        subfolder.bytes = saturatingAdd(subfolder.bytes, status.allocatedBytes);
        if (status.allocatedBytes == 0 && status.logicalBytes > 0 && m_sizer.isCloudOnly &&
            m_sizer.isCloudOnly(entry.path())) {
            subfolder.cloudOnly = saturatingAdd(subfolder.cloudOnly, status.logicalBytes);
        }
    }

    std::unique_ptr<platform::WalkVisitor> split() override
    {
        return std::make_unique<LevelTally>(m_sizer, m_shared);
    }

    void merge(platform::WalkVisitor& visitor) override
    {
        auto& part = static_cast<LevelTally&>(visitor);
        for (const auto& [name, measured] : part.subfolders) {
            Subfolder& subfolder = subfolderNamed(name);
            subfolder.bytes = saturatingAdd(subfolder.bytes, measured.bytes);
            subfolder.cloudOnly = saturatingAdd(subfolder.cloudOnly, measured.cloudOnly);
        }
    }

    // Subfolders directly in the folder on its file system, by name, with
    // what their trees hold.
    std::map<std::string, Subfolder, std::less<>> subfolders;
    std::int64_t files = 0;                        // files directly in the folder
    std::map<std::string, std::int64_t> fileSizes; // visible ones, by name

private:
    void visitDirect(const platform::WalkEntry& entry)
    {
        const platform::FileStatus& status = entry.status();
        if (status.kind == platform::FileKind::symbolicLink) {
            return;
        }
        if (status.kind == platform::FileKind::directory) {
            if (!entry.isOnOtherFileSystem()) { // else a mount point: another file system's space
                subfolderNamed(entry.name());
            }
            return;
        }
        files = saturatingAdd(files, status.allocatedBytes);
        if (!entry.name().starts_with('.') && status.allocatedBytes >= 1) {
            fileSizes[std::string(entry.name())] = status.allocatedBytes;
        }
    }

    Subfolder& subfolderNamed(std::string_view name)
    {
        const auto found = subfolders.find(name);
        if (found != subfolders.end()) {
            return found->second;
        }
        return subfolders.emplace(std::string(name), Subfolder{}).first->second;
    }

    const DirectorySizer& m_sizer;
    std::shared_ptr<Shared> m_shared;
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

    throwIfCancelled(stop);
    MeasuredFolder result;
    result.path = MapPaths::normalized(path);
    LevelTally tally(sizer, std::make_shared<LevelTally::Shared>());
    // One walk of the whole level, from the descriptor held: its subfolders'
    // trees are shared out among the walk's threads.
    const platform::DirectoryWalker walker =
        sizer.threadCount > 0
            ? platform::DirectoryWalker(sizer.cancellationCheckInterval, sizer.threadCount)
            : platform::DirectoryWalker(sizer.cancellationCheckInterval);
    const auto summary = walker.walkAt(folder.get(), home + "/" + result.path, tally, stop);
    if (!summary) {
        return std::unexpected(SizerError::accessDenied);
    }
    result.unreadable = summary->unreadableCount;
    result.files = tally.files;
    const std::string keyPrefix = result.path + "/";
    for (auto& [name, size] : tally.fileSizes) {
        result.fileSizes[keyPrefix + name] = size;
    }
    for (const auto& [name, measured] : tally.subfolders) {
        // A subfolder the walk could not enter is already counted as
        // unreadable; it has no size to show.
        const platform::UniqueFd subfolder(
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!subfolder) {
            continue;
        }
        if (name.starts_with('.')) {
            result.files = saturatingAdd(result.files, measured.bytes);
            continue;
        }
        std::string key = keyPrefix + name;
        if (measured.cloudOnly > 0) {
            result.cloudOnly[key] = measured.cloudOnly;
        }
        if (MapPaths::isPackagePath(name)) {
            result.packages.insert(key);
        }
        result.folders[std::move(key)] = measured.bytes;
    }
    return result;
}

} // namespace korvane
