#include "platform/DirectoryWalker.h"

#include "platform/EntryMount.h"
#include "platform/SharedExtents.h"
#include "platform/UniqueFd.h"
#include "support/CancellationError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvane::platform {

namespace {

// Open folders beyond this many (shared out among the threads of a walk) are
// closed, shallowest first, and reopened when the walk comes back to them.
// Well under the usual limit of 1024.
constexpr std::size_t maximumOpenFolders = 64;
// More threads than this add contention in the file system, not speed.
constexpr int maximumThreads = 8;
// While a walk waits on the device (its listings and statuses are not in the
// cache yet), each thread spends most of its time asleep on one read: this
// many times the walk's threads, at most maximumReadingThreads, keep more
// reads in flight than there are cores.
constexpr int readingThreadsPerThread = 4;
constexpr int maximumReadingThreads = 32;
// A walk shares its work once it has met this many entries (or reached its
// first checkpoint, if sooner): below that, starting a thread costs more
// than it saves.
constexpr std::int64_t entriesBeforeSharing = 256;
constexpr std::size_t listingBufferSize = 64 * 1024;
constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The fields of an entry's status a walk reports and the mount it lies in,
// and nothing else: a file system may then leave out what it would have to
// fetch for the rest. The mount id costs nothing: the kernel has it at hand.
constexpr unsigned entryStatusFields =
    entryMountFields | STATX_NLINK | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;

std::uint64_t deviceOf(const struct statx& status)
{
    return static_cast<std::uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor));
}

// What identifies an opened folder, read in one call: its device and inode,
// and the mount it lies in (EntryMount.h): a bind mount of a folder of the
// same file system has the walk's device number, so only the mount tells it
// apart; walked, it would count that folder's files twice (and a bind of an
// ancestor would loop until the identity check caught it).
std::optional<EntryMount> readOpenedFolder(int fd)
{
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, entryMountFields, &status) != 0) {
        return std::nullopt;
    }
    return EntryMount::of(status);
}

// The bytes this thread has had read from a block device so far: metadata
// not in the cache yet is read by the thread that asks for it.
std::int64_t deviceBytesReadByThisThread()
{
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(usage.ru_inblock);
}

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

FileStatus fileStatusFrom(const struct statx& status)
{
    const std::int64_t blocks = static_cast<std::int64_t>(status.stx_blocks);
    std::int64_t allocated = 0;
    if (blocks < 0) {
        allocated = 0;
    } else if (__builtin_mul_overflow(blocks, std::int64_t{512}, &allocated)) {
        allocated = std::numeric_limits<std::int64_t>::max();
    }
    return FileStatus{
        .kind = kindOf(status.stx_mode),
        .device = deviceOf(status),
        .inode = static_cast<std::uint64_t>(status.stx_ino),
        .linkCount = static_cast<std::uint64_t>(status.stx_nlink),
        .logicalBytes = static_cast<std::int64_t>(status.stx_size),
        .allocatedBytes = allocated,
        .modification = Date::fromSecondsSince1970(static_cast<double>(status.stx_mtime.tv_sec) +
                                                   status.stx_mtime.tv_nsec / 1e9),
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

class WalkState;

// A subtree handed from one thread to another: its top folder, already
// opened and checked, and what its walk gathered.
struct WalkTask {
    UniqueFd fd;                            // the top folder, until a thread takes it
    std::string path;                       // the top folder's path
    std::string topFolder;                  // see WalkEntry::topFolder; empty for the start
    FolderIdentity identity{};              // the top folder's
    std::vector<FolderIdentity> ancestors;  // the folders above it, for loops
    std::unique_ptr<WalkVisitor> ownedPart; // none for the whole walk's task
    WalkVisitor* visitor = nullptr;
    WalkTask* parent = nullptr; // the task it was handed out of
    // Subtrees handed out of this one, in the order handed out. Each was the
    // last of what this task still had to walk, so a walk on one thread
    // meets them after this task's own entries, in reverse order.
    std::vector<std::unique_ptr<WalkTask>> handedOut;
    std::int64_t unreadable = 0;
    bool walked = false;   // its own entries are all met
    bool complete = false; // ... and every part handed out merged into it
};

// Thrown inside a thread's walk when another thread ended the walk.
struct WalkAborted {};

// What the threads of one walk share: the queue of handed-out subtrees, the
// count of entries met, and how the walk ends.
class SharedWalk {
public:
    SharedWalk(const EntryMount& rootMount, bool sharesExtents, std::int64_t checkInterval,
               int threads, bool entersSubvolumes, std::stop_token stop)
        : rootMount(rootMount)
        , sharesExtents(sharesExtents)
        , entersSubvolumes(entersSubvolumes)
        , checkInterval(checkInterval)
        , threads(static_cast<std::size_t>(threads))
        , readingThreads(threads > 1 ? static_cast<std::size_t>(
                                           std::min(threads * readingThreadsPerThread,
                                                    std::max(threads, maximumReadingThreads)))
                                     : 1)
        , batch(batchFor(checkInterval))
        , sharingFrom(std::min<std::int64_t>(checkInterval, entriesBeforeSharing))
        , m_stop(std::move(stop))
    {
    }

    SharedWalk(const SharedWalk&) = delete;
    SharedWalk& operator=(const SharedWalk&) = delete;

    // Walks `root` and everything handed out of it, on the calling thread and
    // the helpers it starts; rethrows the first failure.
    void run(WalkTask& root)
    {
        m_queue.push_back(&root);
        std::unique_ptr<char[]> buffer(new char[listingBufferSize]);
        work(buffer.get());
        std::vector<std::thread> helpers;
        {
            const std::lock_guard lock(m_mutex);
            helpers = std::move(m_helpers);
        }
        for (std::thread& helper : helpers) {
            helper.join();
        }
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

    std::int64_t entryCount() const { return m_entries.load(std::memory_order_relaxed); }

    bool aborted() const { return m_aborted.load(std::memory_order_relaxed); }

    // Tells the other threads to stop at their next entry, before a failure
    // leaves this thread: unwinding takes long enough on a loaded machine for
    // them to walk hundreds of entries more. The failure itself is recorded
    // once it reaches work().
    void abandon() { m_aborted.store(true, std::memory_order_relaxed); }

    // Whether a thread would take a subtree now.
    bool wantsWork() const { return m_wantsWork.load(std::memory_order_relaxed); }

    // Whether the walk may still take on threads for reading the device.
    bool mayAddReadingThreads() const
    {
        return readingThreads > threads && !m_readingDevice.load(std::memory_order_relaxed);
    }

    // The open folders each thread may keep: the walk's bound shared out
    // among the threads it may run on now.
    std::size_t folderLimit() const { return m_folderLimit.load(std::memory_order_relaxed); }

    // Whether work is shared yet.
    bool sharing() const { return m_started.load(std::memory_order_relaxed); }

    // A thread of the walk waited on the device: from now on the walk runs
    // on up to readingThreads threads, so that reads overlap, and shares its
    // work at once: a thread costs far less than the reads it overlaps.
    void deviceIsRead()
    {
        if (m_readingDevice.exchange(true)) {
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_threadLimit = readingThreads;
        m_folderLimit = folderLimitFor(readingThreads);
        m_started = true;
        updateWants();
    }

    // Adds `count` entries met by one thread; at a crossed checkpoint checks
    // for cancellation (throwing) and tells `visitor`.
    void addEntries(std::int64_t count, WalkVisitor& visitor)
    {
        const std::int64_t before = m_entries.fetch_add(count, std::memory_order_relaxed);
        const std::int64_t after = before + count;
        if (after / checkInterval != before / checkInterval) {
            const std::lock_guard lock(m_checkpointMutex);
            if (m_stop.stop_requested()) {
                abandon();
                throw CancellationError();
            }
            visitor.checkpoint(after);
        }
        if (after >= sharingFrom && !m_started.load(std::memory_order_relaxed) &&
            !m_started.exchange(true)) {
            const std::lock_guard lock(m_mutex);
            updateWants();
        }
    }

    // Reserves a place in the queue for a subtree about to be handed out,
    // unless no thread would take it any more. Every reservation ends with
    // handOut() or unreserve(). Queued and reserved subtrees never outnumber
    // the threads that would take them, so the descriptors they hold stay
    // within the walk's bound.
    bool reserve()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_wantsWork.load(std::memory_order_relaxed)) {
            return false;
        }
        ++m_reserved;
        updateWants();
        return true;
    }

    void unreserve()
    {
        const std::lock_guard lock(m_mutex);
        --m_reserved;
        updateWants();
    }

    // A part for a subtree of `from`'s; none when the visitor cannot split,
    // and then nothing is handed out again.
    std::unique_ptr<WalkVisitor> split(WalkVisitor& from)
    {
        auto part = from.split();
        if (!part) {
            const std::lock_guard lock(m_mutex);
            m_splittable = false;
            updateWants();
        }
        return part;
    }

    // Queues `task`, handed out of `from` under a reservation, for another
    // thread.
    void handOut(WalkTask& from, std::unique_ptr<WalkTask> task)
    {
        const std::lock_guard lock(m_mutex);
        --m_reserved;
        if (m_aborted) {
            return;
        }
        task->parent = &from;
        m_queue.push_back(task.get());
        from.handedOut.push_back(std::move(task));
        if (m_idle > 0) {
            m_wake.notify_one();
        } else if (m_helpers.size() + 1 < m_threadLimit) {
            try {
                m_helpers.emplace_back([this] {
                    std::unique_ptr<char[]> buffer(new char[listingBufferSize]);
                    work(buffer.get());
                });
            } catch (const std::system_error&) {
                // No thread to spare: the queued subtree waits for one of ours.
            }
        }
        updateWants();
    }

    const EntryMount rootMount;  // the starting folder's: the walk stays in its mount
    const bool sharesExtents;    // its file system can share extents between files
    const bool entersSubvolumes; // plain subvolumes are walked (see DirectoryWalker.h)
    const std::int64_t checkInterval;
    const std::size_t threads;        // while the cache answers
    const std::size_t readingThreads; // while the walk waits on the device
    const std::int64_t batch;         // entries a thread counts before adding them up
    // Work is shared (and threads started) only once the walk has met this
    // many entries, so that small trees never pay for a thread.
    const std::int64_t sharingFrom;

private:
    static std::size_t folderLimitFor(std::size_t threads)
    {
        return std::max<std::size_t>(maximumOpenFolders / threads, 2);
    }

    // The largest count up to 64 that divides the interval: a thread alone
    // then reaches every checkpoint exactly.
    static std::int64_t batchFor(std::int64_t interval)
    {
        for (std::int64_t batch = std::min<std::int64_t>(interval, 64); batch > 1; --batch) {
            if (interval % batch == 0) {
                return batch;
            }
        }
        return 1;
    }

    void work(char* buffer);

    WalkTask* take()
    {
        std::unique_lock lock(m_mutex);
        while (!m_aborted && m_queue.empty() && m_running > 0) {
            ++m_idle;
            updateWants();
            m_wake.wait(lock);
            --m_idle;
            updateWants();
        }
        if (m_aborted || m_queue.empty()) {
            m_wake.notify_all();
            return nullptr;
        }
        WalkTask* task = m_queue.front();
        m_queue.pop_front();
        ++m_running;
        updateWants();
        return task;
    }

    void finish(WalkTask& task)
    {
        const std::lock_guard lock(m_mutex);
        --m_running;
        task.walked = true;
        absorb(&task);
        if (m_running == 0 && m_queue.empty()) {
            m_wake.notify_all();
        }
    }

    void fail(std::exception_ptr failure)
    {
        const std::lock_guard lock(m_mutex);
        failLocked(std::move(failure));
    }

    // Requires m_mutex.
    void failLocked(std::exception_ptr failure)
    {
        if (!m_failure) {
            m_failure = std::move(failure);
        }
        m_aborted = true;
        updateWants();
        m_wake.notify_all();
    }

    // Requires m_mutex. Merges into `task` every part handed out of it that
    // is complete, in walk order, and so on upwards.
    void absorb(WalkTask* task)
    {
        while (task != nullptr && task->walked && !m_aborted) {
            while (!task->handedOut.empty() && task->handedOut.back()->complete) {
                const std::unique_ptr<WalkTask> part = std::move(task->handedOut.back());
                task->handedOut.pop_back();
                try {
                    task->visitor->merge(*part->visitor);
                } catch (...) {
                    failLocked(std::current_exception());
                    return;
                }
                task->unreadable += part->unreadable;
            }
            if (!task->handedOut.empty()) {
                return;
            }
            task->complete = true;
            task = task->parent;
        }
    }

    // Requires m_mutex.
    void updateWants()
    {
        const std::size_t takers = m_idle + (m_threadLimit - 1 - m_helpers.size());
        m_wantsWork.store(m_started && m_splittable && !m_aborted &&
                              m_queue.size() + m_reserved < takers,
                          std::memory_order_relaxed);
    }

    std::stop_token m_stop;
    std::atomic<std::int64_t> m_entries{0};
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_wantsWork{false};
    // Work is shared: sharingFrom entries were met, or the device was read.
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_readingDevice{false};
    std::mutex m_checkpointMutex;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<WalkTask*> m_queue;
    std::vector<std::thread> m_helpers;
    std::size_t m_threadLimit = threads; // threads, or readingThreads once the device is read
    // Of m_threadLimit; a thread over it closes folders at its next open.
    std::atomic<std::size_t> m_folderLimit{folderLimitFor(threads)};
    std::size_t m_idle = 0;
    std::size_t m_running = 0;
    std::size_t m_reserved = 0;
    bool m_splittable = true;
    std::exception_ptr m_failure;
};

// One thread's walk of one task: the folders from the task's top down to the
// one being listed, each with the subfolders still to visit.
class WalkState {
public:
    WalkState(SharedWalk& shared, WalkTask& task, char* buffer)
        : m_shared(shared)
        , m_task(task)
        , m_buffer(buffer)
    {
        m_folders.push_back(Folder{task.fd.release(), 0, {}, task.identity, {}, 0});
        m_onStack.insert(task.ancestors.begin(), task.ancestors.end());
        m_onStack.insert(task.identity);
        m_wantsFolders = task.visitor->wantsFolders();
        m_wantsLinks = task.visitor->wantsLinks();
        m_watchesDevice = m_shared.mayAddReadingThreads();
        if (m_watchesDevice) {
            m_deviceBytesRead = deviceBytesReadByThisThread();
        }
    }

    ~WalkState()
    {
        for (Folder& folder : m_folders) {
            closeDescriptor(folder.fd);
        }
    }

    WalkState(const WalkState&) = delete;
    WalkState& operator=(const WalkState&) = delete;

    void run()
    {
        list(0);
        while (!m_folders.empty()) {
            if (m_shared.wantsWork()) {
                handOutWork();
            }
            const std::size_t current = m_folders.size() - 1;
            Folder& folder = m_folders[current];
            if (folder.nextChild == folder.children.size()) {
                closeFolder(current);
                m_onStack.erase(folder.identity);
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
        if (m_pendingEntries > 0) {
            m_shared.addEntries(std::exchange(m_pendingEntries, 0), *m_task.visitor);
        }
    }

    std::string_view topFolderOf(std::size_t folder) const
    {
        if (!m_task.topFolder.empty() || folder == 0) {
            return m_task.topFolder;
        }
        return m_folders[1].name;
    }

    std::string pathOf(std::size_t folder, std::string_view name) const
    {
        std::string path = m_task.path;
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
        std::string name; // the name in its parent; empty for the task's top
        // Its device and inode: a folder of the walk's mount may have a device
        // of its own (a btrfs subvolume).
        FolderIdentity identity{};
        std::vector<Subfolder> children; // subfolders to visit
        std::size_t nextChild = 0;
    };

    // What a folder of the walk is to the entries in it: the starting
    // folder's mount, with the folder's own device (inside a subvolume, the
    // subvolume's).
    EntryMount holderOf(std::size_t folder) const
    {
        EntryMount holder = m_shared.rootMount;
        holder.device = m_folders[folder].identity.device;
        return holder;
    }

    // Opens `child` of folder `parent` and checks it is still a folder of
    // the walk's mount that is not being walked already; -1 when not,
    // counting what could not be read. When `parentDone`, the parent's
    // descriptor is not needed again and is closed at once.
    int open(std::size_t parent, const Subfolder& child, bool parentDone, FolderIdentity& identity)
    {
        const int parentFd = descriptorOf(parent);
        if (parentFd < 0) {
            ++m_task.unreadable;
            return -1;
        }
        const int fd = ::openat(parentFd, child.name.c_str(), folderOpenFlags);
        const int openError = errno;
        if (parentDone && parent != 0) {
            closeFolder(parent);
        }
        limitOpenDescriptors();
        if (fd < 0) {
            // A folder that vanished or became a file or link since it was
            // listed is no longer part of the tree; anything else is unreadable.
            if (openError != ENOENT && openError != ENOTDIR && openError != ELOOP) {
                ++m_task.unreadable;
            }
            return -1;
        }
        const auto opened = readOpenedFolder(fd);
        if (!opened) {
            ::close(fd);
            ++m_task.unreadable;
            return -1;
        }
        // A mount is never entered: another file system (mounted there since
        // it was listed) or a folder bound there, of this file system or not;
        // nor is a subvolume other than a plain one. A folder already being
        // walked is not walked again either.
        identity = FolderIdentity{opened->device, opened->inode};
        if (!opened->walksWith(holderOf(parent), m_shared.entersSubvolumes ? fd : -1) ||
            m_onStack.contains(identity)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Opens `child` of folder `parent` and lists it.
    void enter(std::size_t parent, Subfolder child, bool parentDone)
    {
        FolderIdentity identity{};
        const int fd = open(parent, child, parentDone, identity);
        if (fd < 0) {
            return;
        }
        m_onStack.insert(identity);
        m_folders.push_back(Folder{fd, parent, std::move(child.name), identity, {}, 0});
        ++m_openCount;
        limitOpenDescriptors();
        list(m_folders.size() - 1);
    }

    // Hands the last subfolder still to visit of the shallowest folder that
    // has one to another thread, unless it is all this thread has left. A
    // walk on one thread would meet it after everything else this task
    // still holds.
    void handOutWork()
    {
        std::size_t shallowest = m_folders.size();
        std::size_t waiting = 0;
        for (std::size_t i = 0; i < m_folders.size() && waiting < 2; ++i) {
            const std::size_t count = m_folders[i].children.size() - m_folders[i].nextChild;
            if (count > 0 && shallowest == m_folders.size()) {
                shallowest = i;
            }
            waiting += count;
        }
        if (waiting < 2 || !m_shared.reserve()) {
            return;
        }
        auto part = m_shared.split(*m_task.visitor);
        if (!part) {
            m_shared.unreserve();
            return;
        }
        Folder& folder = m_folders[shallowest];
        const Subfolder child = std::move(folder.children.back());
        folder.children.pop_back();
        FolderIdentity identity{};
        UniqueFd fd(open(shallowest, child, false, identity));
        if (!fd) {
            m_shared.unreserve();
            return;
        }
        auto task = std::make_unique<WalkTask>();
        task->fd = std::move(fd);
        task->path = pathOf(shallowest, child.name);
        task->topFolder =
            std::string(m_task.topFolder.empty() && shallowest == 0 ? std::string_view(child.name)
                                                                    : topFolderOf(shallowest));
        task->identity = identity;
        task->ancestors = m_task.ancestors;
        task->ancestors.push_back(m_task.identity);
        for (std::size_t i = 1; i <= shallowest; ++i) {
            task->ancestors.push_back(m_folders[i].identity);
        }
        task->visitor = part.get();
        task->ownedPart = std::move(part);
        m_shared.handOut(m_task, std::move(task));
    }

    // The descriptor of folder `index`, reopening it from its nearest open
    // ancestor when it was closed (which may put one descriptor over the
    // bound); -1 when that fails or the folder on the way is no longer the
    // one listed.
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
            const auto opened = readOpenedFolder(next);
            if (!opened || FolderIdentity{opened->device, opened->inode} != folder.identity ||
                opened->beginsMountBelow(m_shared.rootMount)) {
                ::close(next);
                return -1;
            }
            fd = next;
            ownsFd = true;
        }
        // Brought back within the bound by the caller once it is done with
        // it: the folder may be the shallowest open one, closed first.
        m_folders[index].fd = fd;
        ++m_openCount;
        m_firstMaybeOpen = std::min(m_firstMaybeOpen, index);
        return fd;
    }

    void closeFolder(std::size_t index)
    {
        if (m_folders[index].fd >= 0) {
            closeDescriptor(m_folders[index].fd);
            --m_openCount;
        }
    }

    // Closes the shallowest open folders until at most this thread's share
    // of open folders are open. The task's top stays open, and so does the
    // deepest folder, being listed.
    void limitOpenDescriptors()
    {
        m_firstMaybeOpen = std::max<std::size_t>(m_firstMaybeOpen, 1);
        const std::size_t limit = m_shared.folderLimit();
        while (m_openCount > limit && m_firstMaybeOpen + 1 < m_folders.size()) {
            closeFolder(m_firstMaybeOpen++);
        }
    }

    // The path of folder `index` itself.
    std::string folderPath(std::size_t index) const
    {
        std::string path = m_task.path;
        for (std::size_t i = 1; i <= index; ++i) {
            path += '/';
            path += m_folders[i].name;
        }
        return path.empty() ? std::string("/") : path;
    }

    void list(std::size_t index)
    {
        const int fd = m_folders[index].fd;
        if (m_wantsFolders) {
            m_task.visitor->listingFolder(fd, folderPath(index));
        }
        for (;;) {
            const long count = ::syscall(SYS_getdents64, fd, m_buffer, listingBufferSize);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ++m_task.unreadable;
                return;
            }
            if (count == 0) {
                break;
            }
            for (long offset = 0; offset < count;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(m_buffer + offset);
                offset += entry->recordLength;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                    continue;
                }
                if (entry->type == DT_LNK && !m_wantsLinks) {
                    countEntry();
                    continue;
                }
                meet(index, fd, name);
            }
        }
        // Until the walk shares its work, each listing may have waited on
        // the device (a cold cache): then sharing need not wait for the
        // entries that would make it worth a thread.
        if (m_watchesDevice && !m_shared.sharing()) {
            watchDevice();
        }
    }

    // Counts an entry met, checking for the walk's end and cancellation at
    // every batch.
    void countEntry()
    {
        if (m_shared.aborted()) {
            throw WalkAborted{};
        }
        if (++m_pendingEntries == m_shared.batch) {
            m_shared.addEntries(std::exchange(m_pendingEntries, 0), *m_task.visitor);
            if (m_watchesDevice) {
                watchDevice();
            }
        }
    }

    void meet(std::size_t index, int fd, const char* name)
    {
        countEntry();
        // Synchronised as stat is: on FUSE, NFS and 9p a cached status may
        // still give a file's size or blocks from before its last writes.
        struct statx status {};
        if (::statx(fd, name, AT_SYMLINK_NOFOLLOW, entryStatusFields, &status) != 0) {
            ++m_task.unreadable;
            return;
        }
        const FileStatus fileStatus = fileStatusFrom(status);
        // The root of a mount, file or folder, belongs to that mount: another
        // file system, or a file or folder bound here from elsewhere, whose
        // device is the walk's own when it comes from the same file system.
        // Counted here, a bound file would be counted twice (and met as
        // its own duplicate). A plain subvolume is part of the tree, as its
        // files are the user's like any other (`du` counts them); a snapshot
        // is left to its own figures, as it shares its blocks with others. A
        // device of its own makes nothing else another mount: an overlay's
        // file reports its layer's device.
        const EntryMount mount = EntryMount::of(status);
        const EntryMount holder = holderOf(index);
        bool anotherMount = mount.beginsMountBelow(m_shared.rootMount);
        if (!anotherMount && mount.beginsSubvolumeBelow(holder)) {
            const int subvolume =
                m_shared.entersSubvolumes ? ::openat(fd, name, folderOpenFlags) : -1;
            const int openError = errno;
            // A subvolume this user may not open cannot be told plain or a
            // snapshot, and is no other mount: like any folder that cannot
            // be opened, it is part of the tree and unreadable (entering it
            // fails again and counts it).
            const bool refused =
                subvolume < 0 && m_shared.entersSubvolumes &&
                (openError == EACCES || openError == EPERM);
            anotherMount = !refused && !mount.walksWith(holder, subvolume);
            if (subvolume >= 0) {
                ::close(subvolume);
            }
        }
        const std::string_view nameView(name);
        try {
            m_task.visitor->visit(WalkEntry(fileStatus, anotherMount, nameView, *this, index, fd,
                                            m_shared.sharesExtents));
        } catch (...) {
            m_shared.abandon();
            throw;
        }
        if (fileStatus.kind == FileKind::directory && !anotherMount) {
            m_folders[index].children.push_back(Subfolder{std::string(nameView), fileStatus.inode});
        }
    }

    // Lets the walk take on more threads once this one has had to wait for
    // the device; asked once per batch of entries until the walk knows.
    void watchDevice()
    {
        if (!m_shared.mayAddReadingThreads()) {
            m_watchesDevice = false;
            return;
        }
        const std::int64_t read = deviceBytesReadByThisThread();
        if (read > m_deviceBytesRead) {
            m_shared.deviceIsRead();
            m_watchesDevice = false;
        }
        m_deviceBytesRead = read;
    }

    SharedWalk& m_shared;
    WalkTask& m_task;
    char* m_buffer;
    std::vector<Folder> m_folders;
    std::unordered_set<FolderIdentity, FolderIdentityHash> m_onStack;
    std::size_t m_openCount = 1;       // descriptors held in m_folders
    std::size_t m_firstMaybeOpen = 1;  // no folder in [1, this) holds a descriptor
    std::int64_t m_pendingEntries = 0; // met, not yet added to the shared count
    bool m_wantsFolders = false;
    bool m_wantsLinks = true;
    bool m_watchesDevice = false;       // see watchDevice()
    std::int64_t m_deviceBytesRead = 0; // by this thread, at the last look
};

void SharedWalk::work(char* buffer)
{
    while (WalkTask* task = take()) {
        try {
            WalkState state(*this, *task, buffer);
            state.run();
        } catch (const WalkAborted&) {
        } catch (...) {
            fail(std::current_exception());
        }
        finish(*task);
    }
}

} // namespace internal

std::string WalkEntry::path() const
{
    return m_state->pathOf(m_folder, m_name);
}

std::string_view WalkEntry::topFolder() const
{
    return m_state->topFolderOf(m_folder);
}

bool WalkEntry::readSharedExtents(
    const std::function<void(std::uint64_t physical, std::int64_t length)>& shared) const
{
    if (!m_sharesExtents || m_isOnAnotherMount || m_status->kind != FileKind::regularFile ||
        m_status->allocatedBytes < smallestFileAsked) {
        return false;
    }
    return platform::readSharedExtents(m_folderFd, std::string(m_name), m_status->device,
                                       m_status->inode, [&shared](const SharedExtent& extent) {
                                           shared(extent.physical, extent.length);
                                       });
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

DirectoryWalker::DirectoryWalker(std::int64_t checkInterval, int threadCount)
    : m_checkInterval(std::max<std::int64_t>(checkInterval, 1))
    , m_threadCount(std::clamp(threadCount, 1, maximumThreads))
{
}

int DirectoryWalker::defaultThreadCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    int count = 0;
    if (::sched_getaffinity(0, sizeof(cpus), &cpus) == 0) {
        count = CPU_COUNT(&cpus);
    } else {
        count = static_cast<int>(std::thread::hardware_concurrency());
    }
    return std::clamp(count, 1, maximumThreads);
}

std::expected<WalkSummary, WalkError>
DirectoryWalker::walk(const std::string& path, WalkVisitor& visitor, std::stop_token stop) const
{
    const UniqueFd fd(::open(path.c_str(), folderOpenFlags));
    if (!fd) {
        const int error = errno;
        if (error == ENOTDIR || error == ELOOP) {
            return std::unexpected(WalkError::notAFolder);
        }
        return std::unexpected(errorFromErrno(error));
    }
    std::string rootPath = path;
    while (rootPath.size() > 1 && rootPath.back() == '/') {
        rootPath.pop_back();
    }
    if (rootPath == "/") {
        rootPath.clear(); // entries below are "/" + name
    }
    return walkAt(fd.get(), rootPath, visitor, std::move(stop));
}

std::expected<WalkSummary, WalkError> DirectoryWalker::walkAt(int folderFd, const std::string& path,
                                                              WalkVisitor& visitor,
                                                              std::stop_token stop) const
{
    struct stat given {};
    if (::fstat(folderFd, &given) != 0) {
        return std::unexpected(errorFromErrno(errno));
    }
    if (!S_ISDIR(given.st_mode)) {
        return std::unexpected(WalkError::notAFolder);
    }
    // A descriptor of our own that can be listed, of the very same folder.
    UniqueFd fd(::openat(folderFd, ".", folderOpenFlags));
    if (!fd) {
        return std::unexpected(errorFromErrno(errno));
    }
    const auto opened = entryMount(fd.get(), "");
    if (!opened) {
        return std::unexpected(errorFromErrno(opened.error()));
    }
    if (opened->device != static_cast<std::uint64_t>(given.st_dev) ||
        opened->inode != static_cast<std::uint64_t>(given.st_ino)) {
        return std::unexpected(WalkError::notFound);
    }
    internal::WalkTask root;
    root.fd = std::move(fd);
    root.path = path;
    root.identity = {opened->device, opened->inode};
    root.visitor = &visitor;
    internal::SharedWalk shared(*opened, sharesExtents(root.fd.get()), m_checkInterval,
                                m_threadCount, m_entersSubvolumes, std::move(stop));
    shared.run(root);
    return WalkSummary{shared.entryCount(), root.unreadable};
}

} // namespace korvane::platform
