#include "inventory/ApplicationBundleFinder.h"

#include "inventory/AppImage.h"
#include "inventory/internal/PathText.h"
#include "platform/FolderEntries.h"
#include "platform/PackageFolder.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

using internal::lowercasedAscii;
using internal::pathExtension;
using internal::resolvedPath;
using internal::standardisedPath;

// What a listing reads of one entry, without following it.
struct EntryValues {
    bool isDirectory = false;
    bool isSymbolicLink = false;
    bool isPackage = false;
    bool isRegularFile = false;
};

struct Entry {
    std::string path;
    std::optional<EntryValues> values; // none when they could not be read
};

// The entries of the folder at `path` (a link there is followed, as listing
// a folder by its path does), hidden ones left out; none when it cannot be
// listed or its listing is cut short.
std::optional<std::vector<Entry>> listFolder(const std::string& path)
{
    const auto names = platform::folderEntryNames(path);
    if (!names) {
        return std::nullopt;
    }
    const platform::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (const std::string& name : *names) {
        if (name.starts_with('.')) {
            continue;
        }
        Entry item{path == "/" ? "/" + name : path + "/" + name, {}};
        struct stat status {};
        if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            const bool isDirectory = S_ISDIR(status.st_mode);
            item.values = EntryValues{isDirectory, S_ISLNK(status.st_mode),
                                      isDirectory && platform::hasPackageExtension(name),
                                      S_ISREG(status.st_mode)};
        }
        entries.push_back(std::move(item));
    }
    return entries;
}

class Search {
public:
    Search(const ApplicationBundleFinder& finder)
        : m_finder(finder)
    {
    }

    ApplicationBundleSearch run()
    {
        for (const std::string& root : m_finder.roots) {
            m_rootPaths.insert(resolvedPath(standardisedPath(root)));
        }
        ApplicationBundleSearch result;
        for (const std::string& root : m_finder.roots) {
            const std::string path = standardisedPath(root);
            std::string resolved = resolvedPath(path);
            if (m_visited.contains(resolved)) {
                continue;
            }
            struct stat status {};
            if (!walk(path, std::move(resolved), 0) && ::stat(path.c_str(), &status) == 0) {
                ++result.unreadableRootCount;
            }
        }
        for (auto& [resolved, bundle] : m_found) {
            result.applications.push_back(std::move(bundle.path));
        }
        std::sort(result.applications.begin(), result.applications.end());
        for (auto& [resolved, image] : m_images) {
            result.images.push_back(std::move(image));
        }
        std::sort(result.images.begin(), result.images.end());
        return result;
    }

private:
    struct Found {
        std::string path;
        bool isSymbolicLink = false; // read successfully as true
    };

    // Lists the folder at `path`, whose real path is `resolved` (depth
    // `depth` below its root); false when it cannot be listed.
    bool walk(const std::string& path, std::string resolved, int depth)
    {
        if (!m_visited.insert(std::move(resolved)).second) {
            return true;
        }
        const auto entries = listFolder(path);
        if (!entries) {
            return false;
        }
        for (const Entry& entry : *entries) {
            if (lowercasedAscii(pathExtension(entry.path)) == "app") {
                record(entry, depth);
            } else if (entry.values && entry.values->isRegularFile) {
                if (AppImage::hasMagic(entry.path)) {
                    // Keyed by the real path: a folder reached twice
                    // through links lists its images once.
                    m_images.emplace(resolvedPath(entry.path), entry.path);
                }
            } else if (depth < m_finder.folderDepth && entry.values && entry.values->isDirectory &&
                       !entry.values->isSymbolicLink && !entry.values->isPackage) {
                std::string resolved = resolvedPath(entry.path);
                if (!m_rootPaths.contains(resolved)) {
                    walk(entry.path, std::move(resolved), depth + 1);
                }
            }
        }
        return true;
    }

    void record(const Entry& entry, int depth)
    {
        const bool isLink = entry.values && entry.values->isSymbolicLink;
        // Below the top of a root a link to a bundle is a shortcut, not an
        // installation; directly in a root it stands for the bundle.
        if (depth >= 1 && isLink) {
            return;
        }
        const std::string key = resolvedPath(entry.path);
        const auto held = m_found.find(key);
        if (held == m_found.end()) {
            m_found.emplace(key, Found{entry.path, isLink});
        } else if (held->second.isSymbolicLink && !isLink) {
            // The bundle's real location wins over a link to it.
            held->second = Found{entry.path, false};
        }
    }

    const ApplicationBundleFinder& m_finder;
    std::set<std::string> m_rootPaths;
    std::set<std::string> m_visited;
    std::map<std::string, Found> m_found;
    std::map<std::string, std::string> m_images; // real path → path as met
};

} // namespace

ApplicationBundleSearch ApplicationBundleFinder::applicationBundles() const
{
    return Search(*this).run();
}

} // namespace korvane
