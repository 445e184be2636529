#include "platform/DirectoryWalker.h"

#include "support/CancellationError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace korvane::platform {

namespace {

// Open folders beyond this many are closed, shallowest first, and reopened
// when the walk comes back to them. Well under the usual limit of 1024.
constexpr std::size_t maximumOpenFolders = 64;
constexpr std::size_t listingBufferSize = 64 * 1024;
constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct LinuxDirent64 {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short recordLength;
    unsigned char type;
    char name[1];
};

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode)) {
        return FileKind::regularFile;
    }
    if (S_ISDIR(mode)) {
        return FileKind::directory;
    }
    if (S_ISLNK(mode)) {
        return FileKind::symbolicLink;
    }
    return FileKind::other;
}

FileStatus fileStatusFrom(const struct stat& status)
{
    return FileStatus{
        .kind = kindOf(status.st_mode),
        .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .linkCount = static_cast<std::uint64_t>(status.st_nlink),
        .logicalBytes = static_cast<std::int64_t>(status.st_size),
        .allocatedBytes = allocatedBytesOf(status),
        .modification = Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                                   status.st_mtim.tv_nsec / 1e9),
    };
}

} // namespace

std::int64_t allocatedBytesOf(const struct stat& status)
{
    std::int64_t bytes = 0;
    if (status.st_blocks < 0) {
        return 0;
    }
    if (__builtin_mul_overflow(static_cast<std::int64_t>(status.st_blocks), std::int64_t{512},
                               &bytes)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return bytes;
}

namespace {

WalkError errorFromErrno(int error)
{
    return error == EACCES || error == EPERM ? WalkError::accessDenied : WalkError::notFound;
}

void closeDescriptor(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

struct FolderIdentity {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
    std::size_t operator()(const FolderIdentity& identity) const
    {
        return std::hash<std::uint64_t>()(identity.inode * 31 + identity.device);
    }
};

} // namespace

namespace internal {

// The state of one walk: the folders from the start down to the one being
// listed, each with the subfolders still to visit.
class WalkState {
public:
    WalkState(std::string rootPath, int rootFd, const struct stat& rootStatus,
              std::int64_t checkInterval, WalkVisitor& visitor, std::stop_token stop)
        : m_rootPath(std::move(rootPath))
        , m_rootDevice(rootStatus.st_dev)
        , m_checkInterval(checkInterval)
        , m_visitor(visitor)
        , m_stop(std::move(stop))
        , m_buffer(new char[listingBufferSize])
    {
        m_folders.push_back(Folder{rootFd, 0, {}, rootStatus.st_ino, {}, 0});
        m_onStack.insert({static_cast<std::uint64_t>(rootStatus.st_dev),
                          static_cast<std::uint64_t>(rootStatus.st_ino)});
    }

    ~WalkState()
    {
        for (Folder& folder : m_folders) {
            closeDescriptor(folder.fd);
        }
    }

    WalkState(const WalkState&) = delete;
    WalkState& operator=(const WalkState&) = delete;

    WalkSummary run()
    {
        list(0);
        while (!m_folders.empty()) {
            const std::size_t current = m_folders.size() - 1;
            Folder& folder = m_folders[current];
            if (folder.nextChild == folder.children.size()) {
                closeFolder(current);
                m_onStack.erase({static_cast<std::uint64_t>(m_rootDevice), folder.inode});
                m_folders.pop_back();
                m_firstMaybeOpen = std::min(m_firstMaybeOpen, m_folders.size());
                continue;
            }
            Subfolder child = std::move(folder.children[folder.nextChild++]);
            const bool wasLast = folder.nextChild == folder.children.size();
            if (wasLast) {
                folder.children.clear();
                folder.children.shrink_to_fit();
                folder.nextChild = 0;
            }
            enter(current, std::move(child), wasLast);
        }
        return m_summary;
    }

    std::string pathOf(std::size_t folder, std::string_view name) const
    {
        std::string path = m_rootPath;
        for (std::size_t i = 1; i <= folder; ++i) {
            path += '/';
            path += m_folders[i].name;
        }
        path += '/';
        path += name;
        return path;
    }

private:
    struct Subfolder {
        std::string name;
        std::uint64_t inode = 0;
    };
    struct Folder {
        int fd = -1; // -1 when closed to save descriptors, or when no longer needed
        std::size_t parent = 0;
        std::string name; // the name in its parent; empty for the start
        std::uint64_t inode = 0;
        std::vector<Subfolder> children; // subfolders to visit
        std::size_t nextChild = 0;
    };

    // Opens `child` of folder `parent` and lists it. When `parentDone`, the
    // parent's descriptor is not needed again and is closed at once.
    void enter(std::size_t parent, Subfolder child, bool parentDone)
    {
        const int parentFd = descriptorOf(parent);
        if (parentFd < 0) {
            ++m_summary.unreadableCount;
            return;
        }
        const int fd = ::openat(parentFd, child.name.c_str(), folderOpenFlags);
        const int openError = errno;
        if (parentDone && parent != 0) {
            closeFolder(parent);
        }
        if (fd < 0) {
            // A folder that vanished or became a file or link since it was
            // listed is no longer part of the tree; anything else is unreadable.
            if (openError != ENOENT && openError != ENOTDIR && openError != ELOOP) {
                ++m_summary.unreadableCount;
            }
            return;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            ++m_summary.unreadableCount;
            return;
        }
        // A file system mounted there since it was listed is not entered, and
        // a folder already being walked (a bind mount of an ancestor) is not
        // walked again.
        const FolderIdentity identity{static_cast<std::uint64_t>(status.st_dev),
                                      static_cast<std::uint64_t>(status.st_ino)};
        if (status.st_dev != m_rootDevice || m_onStack.contains(identity)) {
            ::close(fd);
            return;
        }
        m_onStack.insert(identity);
        m_folders.push_back(Folder{fd, parent, std::move(child.name), identity.inode, {}, 0});
        ++m_openCount;
        limitOpenDescriptors();
        list(m_folders.size() - 1);
    }

    // The descriptor of folder `index`, reopening it from its nearest open
    // ancestor when it was closed; -1 when that fails or the folder on the way
    // is no longer the one listed.
    int descriptorOf(std::size_t index)
    {
        if (m_folders[index].fd >= 0) {
            return m_folders[index].fd;
        }
        std::size_t ancestor = m_folders[index].parent;
        std::vector<std::size_t> chain{index};
        while (m_folders[ancestor].fd < 0) {
            chain.push_back(ancestor);
            ancestor = m_folders[ancestor].parent;
        }
        int fd = m_folders[ancestor].fd;
        bool ownsFd = false;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Folder& folder = m_folders[*it];
            const int next = ::openat(fd, folder.name.c_str(), folderOpenFlags);
            if (ownsFd) {
                ::close(fd);
            }
            if (next < 0) {
                return -1;
            }
            struct stat status {};
            if (::fstat(next, &status) != 0 || status.st_dev != m_rootDevice ||
                status.st_ino != folder.inode) {
                ::close(next);
                return -1;
            }
            fd = next;
            ownsFd = true;
        }
        m_folders[index].fd = fd;
        ++m_openCount;
        m_firstMaybeOpen = std::min(m_firstMaybeOpen, index);
        limitOpenDescriptors();
        return fd;
    }

    void closeFolder(std::size_t index)
    {
        if (m_folders[index].fd >= 0) {
            closeDescriptor(m_folders[index].fd);
            --m_openCount;
        }
    }

    // Closes the shallowest open folders until at most maximumOpenFolders are
    // open. The start stays open, and so does the deepest folder, being listed.
    void limitOpenDescriptors()
    {
        m_firstMaybeOpen = std::max<std::size_t>(m_firstMaybeOpen, 1);
        while (m_openCount > maximumOpenFolders && m_firstMaybeOpen + 1 < m_folders.size()) {
            closeFolder(m_firstMaybeOpen++);
        }
    }

    void list(std::size_t index)
    {
        const int fd = m_folders[index].fd;
        for (;;) {
            const long count = ::syscall(SYS_getdents64, fd, m_buffer.get(), listingBufferSize);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ++m_summary.unreadableCount;
                return;
            }
            if (count == 0) {
                return;
            }
            for (long offset = 0; offset < count;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(m_buffer.get() + offset);
                offset += entry->recordLength;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                    continue;
                }
                meet(index, fd, name);
            }
        }
    }

    void meet(std::size_t index, int fd, const char* name)
    {
        ++m_summary.entryCount;
        if (m_summary.entryCount % m_checkInterval == 0) {
            throwIfCancelled(m_stop);
            m_visitor.checkpoint(m_summary.entryCount);
        }
        struct stat status {};
        if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            ++m_summary.unreadableCount;
            return;
        }
        const FileStatus fileStatus = fileStatusFrom(status);
        const bool otherFileSystem = status.st_dev != m_rootDevice;
        const std::string_view nameView(name);
        m_visitor.visit(WalkEntry(fileStatus, otherFileSystem, nameView, *this, index));
        if (fileStatus.kind == FileKind::directory && !otherFileSystem) {
            m_folders[index].children.push_back(
                Subfolder{std::string(nameView), static_cast<std::uint64_t>(status.st_ino)});
        }
    }

    std::string m_rootPath;
    dev_t m_rootDevice;
    std::int64_t m_checkInterval;
    WalkVisitor& m_visitor;
    std::stop_token m_stop;
    std::unique_ptr<char[]> m_buffer;
    std::vector<Folder> m_folders;
    std::unordered_set<FolderIdentity, FolderIdentityHash> m_onStack;
    std::size_t m_openCount = 1;      // descriptors held in m_folders
    std::size_t m_firstMaybeOpen = 1; // no folder in [1, this) holds a descriptor
    WalkSummary m_summary;
};

} // namespace internal

std::string WalkEntry::path() const
{
    return m_state->pathOf(m_folder, m_name);
}

std::expected<FileStatus, WalkError> readFileStatus(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::unexpected(errorFromErrno(errno));
    }
    return fileStatusFrom(status);
}

FileStatus fileStatusOf(const struct stat& status)
{
    return fileStatusFrom(status);
}

DirectoryWalker::DirectoryWalker(std::int64_t checkInterval)
    : m_checkInterval(std::max<std::int64_t>(checkInterval, 1))
{
}

std::expected<WalkSummary, WalkError>
DirectoryWalker::walk(const std::string& path, WalkVisitor& visitor, std::stop_token stop) const
{
    const int fd = ::open(path.c_str(), folderOpenFlags);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOTDIR || error == ELOOP) {
            return std::unexpected(WalkError::notAFolder);
        }
        return std::unexpected(errorFromErrno(error));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(errorFromErrno(error));
    }
    std::string rootPath = path;
    while (rootPath.size() > 1 && rootPath.back() == '/') {
        rootPath.pop_back();
    }
    if (rootPath == "/") {
        rootPath.clear(); // entries below are "/" + name
    }
    internal::WalkState state(std::move(rootPath), fd, status, m_checkInterval, visitor,
                              std::move(stop));
    return state.run();
}

} // namespace korvane::platform
