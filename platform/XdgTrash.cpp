#include "platform/XdgTrash.h"

#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/RealPath.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

// `path` without repeated or trailing slashes ("/" stays "/").
std::string withoutExtraSlashes(std::string_view path)
{
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !result.empty() && result.back() == '/') {
            continue;
        }
        result.push_back(c);
    }
    if (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

// The mount of `path`, or of its nearest ancestor that exists: the mount
// where a folder not made yet will be made.
std::optional<EntryMount> mountOfNearestExisting(std::string path)
{
    for (;;) {
        struct statx status {};
        if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, entryMountFields, &status) == 0) {
            return EntryMount::of(status);
        }
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || path == "/") {
            return std::nullopt;
        }
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

bool isUsersRealFolder(const std::string& path, uid_t userID)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == userID;
}

std::string homeFromPasswordEntry(uid_t userID)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(userID, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return {};
    }
    return found->pw_dir;
}

} // namespace

XdgTrash::Environment XdgTrash::liveEnvironment()
{
    Environment environment;
    environment.userID = ::getuid();
    const char* home = std::getenv("HOME");
    environment.home = home && home[0] == '/' ? home : homeFromPasswordEntry(environment.userID);
    if (auto real = realPath(environment.home)) {
        environment.home = *real;
    }
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string data = dataHome && dataHome[0] == '/'
                           ? std::string(dataHome)
                           : withoutExtraSlashes(environment.home) + "/.local/share";
    environment.dataHome = realPath(data).value_or(data);
    environment.readMounts = [] { return readMountTable(); };
    return environment;
}

XdgTrash::XdgTrash(Environment environment)
    : m_environment(std::move(environment))
    , m_perUserName(".Trash-" + std::to_string(m_environment.userID))
    , m_userIDText(std::to_string(m_environment.userID))
{
    const bool usesDataHome = m_environment.dataHome && m_environment.dataHome->starts_with('/');
    const std::string dataHome =
        usesDataHome ? withoutExtraSlashes(*m_environment.dataHome)
                     : pathInFolder(withoutExtraSlashes(m_environment.home), ".local/share");
    m_homeTrash = TrashFolder{pathInFolder(dataHome, "Trash"), {}};
    if (!m_environment.readMounts) {
        m_fixedMounts = tidied(std::move(m_environment.mounts));
    }
}

XdgTrash::Mounts XdgTrash::tidied(std::vector<MountPoint> table)
{
    // Mount paths are compared as texts on every lookup.
    Mounts mounts;
    for (MountPoint& mount : table) {
        mount.path = withoutExtraSlashes(mount.path);
        if (!isVirtualFileSystem(mount.fileSystemType)) {
            mounts.paths.insert(mount.path);
        }
    }
    mounts.all = std::move(table);
    return mounts;
}

std::expected<XdgTrash::Mounts, int> XdgTrash::currentMounts() const
{
    if (!m_environment.readMounts) {
        return m_fixedMounts;
    }
    auto table = m_environment.readMounts();
    if (!table) {
        return std::unexpected(table.error());
    }
    return tidied(std::move(*table));
}

TrashFolder XdgTrash::homeTrash() const
{
    return m_homeTrash;
}

const MountPoint* XdgTrash::mountHolding(const Mounts& mounts, std::string_view path)
{
    const MountPoint* best = nullptr;
    std::size_t bestLength = 0;
    for (const MountPoint& mount : mounts.all) {
        const std::string& top = mount.path;
        const bool holds = isAtOrBelow(path, top);
        // A later entry on the same path is mounted over an earlier one.
        if (holds && (!best || top.size() >= bestLength)) {
            best = &mount;
            bestLength = top.size();
        }
    }
    return best;
}

std::expected<TrashFolder, TrashError> XdgTrash::trashFor(const std::string& path) const
{
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, entryMountFields,
                &status) != 0) {
        return std::unexpected(errno == EACCES || errno == EPERM ? TrashError::accessDenied
                                                                 : TrashError::notFound);
    }
    // The home Trash serves what lies in its mount: an item moves only within
    // its mount, and an overlay's files report their layer's device.
    const EntryMount item = EntryMount::of(status);
    if (const auto home = mountOfNearestExisting(m_homeTrash.path);
        home && item.liesInMountOf(*home)) {
        return m_homeTrash;
    }
    // The item's own name stays as it is: a symbolic link is trashed itself,
    // on the file system of the folder that holds it.
    std::string resolved = withoutExtraSlashes(path);
    const std::size_t slash = resolved.rfind('/');
    if (slash != std::string::npos && resolved != "/") {
        const std::string folder = slash == 0 ? "/" : resolved.substr(0, slash);
        if (auto real = realPath(folder)) {
            resolved = pathInFolder(*real, resolved.substr(slash + 1));
        }
    }
    const Mounts mounts = currentMounts().value_or(Mounts{});
    const MountPoint* mount = mountHolding(mounts, resolved);
    if (!mount || isVirtualFileSystem(mount->fileSystemType)) {
        return std::unexpected(TrashError::noTrash);
    }
    return TrashFolder{pathInFolder(mount->path, m_perUserName), mount->path};
}

std::vector<TrashFolder>
XdgTrash::mountTrashes(const Mounts& mounts,
                       const std::function<bool(const std::string&)>& accepts) const
{
    std::vector<TrashFolder> folders;
    std::set<std::string> seen{m_homeTrash.path};
    for (const std::string& top : mounts.paths) {
        const std::string perUser = pathInFolder(top, m_perUserName);
        if (!seen.contains(perUser) && accepts(perUser)) {
            folders.push_back(TrashFolder{perUser, top});
            seen.insert(perUser);
        }
        // The shared form counts only when the shared folder is a real,
        // sticky folder, so that no other user can replace the user's part.
        const std::string shared = pathInFolder(top, ".Trash");
        struct stat status {};
        if (::lstat(shared.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            (status.st_mode & S_ISVTX) == 0) {
            continue;
        }
        const std::string sharedPart = pathInFolder(shared, m_userIDText);
        if (!seen.contains(sharedPart) && accepts(sharedPart)) {
            folders.push_back(TrashFolder{sharedPart, top});
            seen.insert(sharedPart);
        }
    }
    return folders;
}

std::vector<TrashFolder> XdgTrash::trashFolders() const
{
    std::vector<TrashFolder> folders{m_homeTrash};
    const auto mounts = currentMounts();
    if (mounts) {
        std::ranges::move(mountTrashes(*mounts,
                                       [this](const std::string& path) {
                                           return isUsersRealFolder(path, m_environment.userID);
                                       }),
                          std::back_inserter(folders));
    }
    return folders;
}

std::expected<std::vector<TrashFolder>, int> XdgTrash::trashFolderCandidates() const
{
    const auto mounts = currentMounts();
    if (!mounts) {
        return std::unexpected(mounts.error());
    }
    return mountTrashes(*mounts, [](const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0;
    });
}

TrashPlacement XdgTrash::placement(std::string_view rawPath) const
{
    const Mounts mounts = currentMounts().value_or(Mounts{});
    const std::string path = withoutExtraSlashes(rawPath);
    const std::string& home = m_homeTrash.path;
    if (path == home || path == m_homeTrash.filesPath() || path == m_homeTrash.infoPath()) {
        return TrashPlacement::trashFolder;
    }
    if (isBelow(path, home)) {
        return TrashPlacement::insideTrash;
    }
    // A per-mount Trash: a component ".Trash-<uid>" or ".Trash" directly in
    // the top directory of a mount.
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::size_t end = std::min(path.find('/', slash + 1), path.size());
        const std::string_view name = std::string_view(path).substr(slash + 1, end - slash - 1);
        const bool perUser = name == m_perUserName;
        if (!perUser && name != ".Trash") {
            continue;
        }
        const std::string top = slash == 0 ? "/" : path.substr(0, slash);
        if (!mounts.paths.contains(top)) {
            continue;
        }
        const std::string_view rest = std::string_view(path).substr(end);
        if (perUser) {
            return rest.empty() || rest == "/files" || rest == "/info"
                       ? TrashPlacement::trashFolder
                       : TrashPlacement::insideTrash;
        }
        const std::string own = "/" + m_userIDText;
        return rest.empty() || rest == own || rest == own + "/files" || rest == own + "/info"
                   ? TrashPlacement::trashFolder
                   : TrashPlacement::insideTrash;
    }
    return TrashPlacement::outside;
}

} // namespace korvane::platform
