#include "platform/MountSurvey.h"

#include "platform/FolderEntries.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace korvane::platform {

namespace {

using Kind = MountSurveyFailure::Kind;

std::unexpected<MountSurveyFailure> surveyFailed(Kind kind, int error, std::string path)
{
    return std::unexpected(MountSurveyFailure{kind, error, std::move(path)});
}

std::string below(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "/" + name;
}

// The path the kernel gives the open folder `folder` now, as it writes the
// mount table's paths: from this process's root, through the mount the
// descriptor lies in. ENOENT when the folder is gone (its path then ends in
// " (deleted)" and it has no links left), or when it lies where this
// process's root does not reach.
std::expected<std::string, int> folderPath(int folder)
{
    std::string path(PATH_MAX + 1, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
    if (length < 0) {
        return std::unexpected(errno);
    }
    if (static_cast<std::size_t>(length) >= path.size()) {
        return std::unexpected(ENAMETOOLONG);
    }
    path.resize(static_cast<std::size_t>(length));
    if (!path.starts_with('/')) {
        return std::unexpected(ENOENT);
    }
    // A folder removed keeps a descriptor whose path the kernel marks so;
    // a folder may also be named so, and then still has its links.
    constexpr std::string_view removedMark = " (deleted)";
    if (path.ends_with(removedMark)) {
        struct stat status {};
        if (::fstat(folder, &status) != 0) {
            return std::unexpected(errno);
        }
        if (status.st_nlink == 0) {
            return std::unexpected(ENOENT);
        }
    }
    return path;
}

// Where `path` lies below `folder`, relative to it ("" for the folder
// itself); none when it does not.
std::optional<std::string> placeBelow(std::string_view path, std::string_view folder)
{
    if (!isAtOrBelow(path, folder)) {
        return std::nullopt;
    }
    if (path.size() == folder.size()) {
        return std::string();
    }
    return std::string(path.substr(folder == "/" ? 1 : folder.size() + 1));
}

// The path, within the file system mounted at `mount`, of `path`, a place
// seen through that mount: the folder of the file system mounted there (its
// root in the table) followed by what follows the mount point. None when the
// root names no folder the file system still has (a bind of something
// removed, a namespace file, a place above this process's cgroup namespace)
// or `path` does not lie in the mount.
std::optional<std::string> pathInFileSystem(std::string_view path, const MountPoint& mount)
{
    const std::string_view root = mount.root;
    if (!root.starts_with('/') || root.ends_with("//deleted") || root == "/.." ||
        root.starts_with("/../")) {
        return std::nullopt;
    }
    const auto rest = placeBelow(path, mount.path);
    if (!rest) {
        return std::nullopt;
    }
    if (rest->empty()) {
        return std::string(root);
    }
    return (root == "/" ? "" : std::string(root)) + "/" + *rest;
}

} // namespace

std::expected<void, MountSurveyFailure> MountSurvey::run(int folder,
                                                         const EntryMount& folderMount) const
{
    return surveyFolder(folder, folderMount, "");
}

std::expected<void, MountSurveyFailure>
MountSurvey::surveyFolder(int folder, const EntryMount& folderMount, const std::string& path) const
{
    if (checkFolder) {
        if (const int refused = checkFolder(folder); refused != 0) {
            return surveyFailed(Kind::unreadable, refused, path);
        }
    }
    const auto names = folderEntryNames(folder);
    if (!names) {
        return surveyFailed(Kind::unreadable, names.error(), path);
    }
    for (const std::string& name : *names) {
        const auto entry = entryMount(folder, name);
        if (!entry) {
            if (entry.error() == ENOENT) {
                continue;
            }
            return surveyFailed(Kind::unreadable, entry.error(), below(path, name));
        }
        if (entry->beginsMountBelow(folderMount)) {
            return surveyFailed(Kind::mountInside, 0, below(path, name));
        }
        if (!S_ISDIR(entry->mode)) {
            continue;
        }
        auto child = openSeenFolder(folder, name, *entry);
        if (!child) {
            const SeenFolderFailure& failure = child.error();
            switch (failure.kind) {
            case SeenFolderFailure::Kind::anotherMount:
                return surveyFailed(Kind::mountInside, 0, below(path, name));
            case SeenFolderFailure::Kind::changed:
                return surveyFailed(Kind::changed, 0, below(path, name));
            case SeenFolderFailure::Kind::failed:
                return surveyFailed(Kind::unreadable, failure.error, below(path, name));
            }
        }
        if (auto inside = surveyFolder(child->get(), folderMount, below(path, name)); !inside) {
            return inside;
        }
    }
    return {};
}

std::expected<std::vector<std::string>, int> mountsAtOrBelow(int folder, const std::string& name,
                                                             std::span<const MountPoint> table)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::unexpected(EINVAL);
    }
    const auto holder = entryMount(folder, "");
    if (!holder) {
        return std::unexpected(holder.error());
    }
    const auto holderPath = folderPath(folder);
    if (!holderPath) {
        return std::unexpected(holderPath.error());
    }
    const std::string entryPath = (*holderPath == "/" ? "" : *holderPath) + "/" + name;

    std::vector<std::string> found;
    const auto add = [&](const std::optional<std::string>& place) {
        if (place) {
            found.push_back(*place);
        }
    };
    if (!holder->mountID) {
        for (const MountPoint& mount : table) {
            add(placeBelow(mount.path, entryPath));
        }
    } else {
        std::unordered_map<std::uint32_t, const MountPoint*> byID;
        for (const MountPoint& mount : table) {
            byID.emplace(mount.mountID, &mount);
        }
        const MountPoint* holderEntry = mountOf(*holder, table);
        if (!holderEntry) {
            return std::unexpected(ENOENT);
        }
        const MountPoint& holderMount = *holderEntry;
        const std::optional<std::string> entryInFileSystem =
            pathInFileSystem(entryPath, holderMount);
        for (const MountPoint& mount : table) {
            const auto parent = byID.find(mount.parentID);
            if (&mount == &holderMount || parent == byID.end() || parent->second == &mount) {
                continue;
            }
            const MountPoint& sitsIn = *parent->second;
            if (&sitsIn == &holderMount) {
                add(placeBelow(mount.path, entryPath));
            } else if (entryInFileSystem && sitsIn.device == holderMount.device) {
                // The table's device of a mount names its file system (one
                // per super block), which is all it is asked here.
                if (const auto place = pathInFileSystem(mount.path, sitsIn)) {
                    add(placeBelow(*place, *entryInFileSystem));
                }
            }
        }
    }
    std::ranges::sort(found);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::expected<EntryMount, MountSurveyFailure> surveyForMove(int folder, const std::string& name,
                                                            std::span<const MountPoint> table)
{
    const auto holder = entryMount(folder, "");
    if (!holder) {
        return surveyFailed(Kind::unreadable, holder.error(), "");
    }
    const auto item = entryMount(folder, name);
    if (!item) {
        return surveyFailed(Kind::unreadable, item.error(), "");
    }
    if (item->beginsMountBelow(*holder)) {
        return surveyFailed(Kind::mountInside, 0, "");
    }
    const auto mounts = mountsAtOrBelow(folder, name, table);
    if (!mounts) {
        return surveyFailed(Kind::unreadable, mounts.error(), "");
    }
    if (!mounts->empty()) {
        return surveyFailed(Kind::mountInside, 0, mounts->front());
    }
    return *item;
}

std::expected<EntryMount, MountSurveyFailure> surveyForMove(int folder, const std::string& name)
{
    const auto table = readMountTable();
    if (!table) {
        return surveyFailed(Kind::unreadable, table.error(), "");
    }
    return surveyForMove(folder, name, *table);
}

} // namespace korvane::platform
