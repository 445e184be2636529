#include "map/MapFolderMeasurer.h"

#include "map/MapPaths.h"
#include "platform/DirectoryWalker.h"
#include "platform/EntryMount.h"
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

// What one walk of the measured folder gathers: the regular files of each
// visible subfolder's tree, by that subfolder, and the rest as one set: the
// files lying directly in the folder and the trees of its hidden subfolders.
// Each of these is a measured tree, counted as the directory sizer counts a
// folder: a hard-linked file once, in each tree that holds one of its names.
// Parts walked on other threads share the hard links met.
class LevelTally final : public platform::WalkVisitor {
public:
    struct Subfolder {
        std::int64_t bytes = 0;
        std::int64_t cloudOnly = 0;
    };
    struct Shared {
        std::mutex hardLinksMutex;
        // Visible subfolder's name (empty for the rest), NUL, device and
        // inode; guarded by hardLinksMutex.
        std::unordered_set<std::string> hardLinks;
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
        const bool isFolder = status.kind == platform::FileKind::directory;
        if (entry.isOnAnotherMount() ||
            (!isFolder && status.kind != platform::FileKind::regularFile)) {
            return;
        }
        // A folder's own blocks count in the tree that holds it, as `du`
        // counts them: a visible subfolder's in its own size.
        if (top.empty() && isFolder && !entry.name().starts_with('.')) {
            Subfolder& subfolder = subfolderNamed(entry.name());
            subfolder.bytes = saturatingAdd(subfolder.bytes, status.allocatedBytes);
            return;
        }
        // Hidden subfolders' trees go with the files lying directly here.
        const std::string_view tree = top.starts_with('.') ? std::string_view() : top;
        if (isFolder) {
            if (tree.empty()) {
                files = saturatingAdd(files, status.allocatedBytes);
            } else {
                Subfolder& subfolder = subfolderNamed(tree);
                subfolder.bytes = saturatingAdd(subfolder.bytes, status.allocatedBytes);
            }
            return;
        }
        if (!countsOnceIn(tree, status)) {
            return;
        }
        if (tree.empty()) {
            files = saturatingAdd(files, status.allocatedBytes);
            if (top.empty() && !entry.name().starts_with('.') && status.allocatedBytes >= 1) {
                fileSizes[std::string(entry.name())] = status.allocatedBytes;
            }
            return;
        }
        Subfolder& subfolder = subfolderNamed(tree);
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
        files = saturatingAdd(files, part.files);
        for (const auto& [name, measured] : part.subfolders) {
            Subfolder& subfolder = subfolderNamed(name);
            subfolder.bytes = saturatingAdd(subfolder.bytes, measured.bytes);
            subfolder.cloudOnly = saturatingAdd(subfolder.cloudOnly, measured.cloudOnly);
        }
    }

    // Visible subfolders directly in the folder on its file system, by name,
    // with what their trees hold.
    std::map<std::string, Subfolder, std::less<>> subfolders;
    // The files directly in the folder and its hidden subfolders' trees.
    std::int64_t files = 0;
    std::map<std::string, std::int64_t> fileSizes; // visible files directly in it, by name

private:
    // Whether the file is counted in `tree`: a file with more than one link
    // only at the first of its names there.
    bool countsOnceIn(std::string_view tree, const platform::FileStatus& status)
    {
        if (status.linkCount < 2) {
            return true;
        }
        std::string key(tree);
        key += '\0';
        key.append(reinterpret_cast<const char*>(&status.device), sizeof status.device);
        key.append(reinterpret_cast<const char*>(&status.inode), sizeof status.inode);
        const std::lock_guard lock(m_shared->hardLinksMutex);
        return m_shared->hardLinks.insert(std::move(key)).second;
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
    if (folder.get() < 0) {
        return std::unexpected(SizerError::notFound);
    }
    const auto homeMount = platform::entryMount(folder.get(), "");
    if (!homeMount) {
        return std::unexpected(SizerError::notFound);
    }
    platform::EntryMount holder = *homeMount; // the folder on the way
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
        // Only a folder in the home's mount: another mount or a snapshot on
        // the way is measured as its own; a plain subvolume is the home's
        // (see platform/EntryMount.h).
        const auto opened = platform::entryMount(next.get(), "");
        if (!opened || !S_ISDIR(opened->mode) || !opened->liesInMountOf(*homeMount)) {
            return std::unexpected(SizerError::notFound);
        }
        platform::UniqueFd readable;
        if (opened->beginsSubvolumeBelow(holder)) {
            readable =
                platform::UniqueFd(::openat(next.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        if (!opened->walksWith(holder, readable.get())) {
            return std::unexpected(SizerError::notFound);
        }
        holder = *opened;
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
