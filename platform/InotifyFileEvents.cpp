#include "platform/InotifyFileEvents.h"

#include "platform/EntryMount.h"
#include "platform/FolderEntries.h"
#include "platform/UniqueFd.h"
#include "support/PathNesting.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace korvane::platform {

namespace {

constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_CLOSE_WRITE | IN_ONLYDIR;

// More changed folders than this and the journal forgets the details: every
// followed folder counts as changed recursively from then on. Bounds the
// memory of a long run on a busy disk.
constexpr std::size_t maxRememberedFolders = 500'000;

std::optional<std::string> normalized(std::string_view path)
{
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// The folder a root names, followed through a link (a home folder can be
// one): its identity and its mount. None when it is not a folder.
std::optional<EntryMount> rootFolderAt(const std::string& path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, entryMountFields, &status) != 0 ||
        !S_ISDIR(status.stx_mode)) {
        return std::nullopt;
    }
    return EntryMount::of(status);
}

std::string randomJournalIdentifier()
{
    std::random_device source;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t value = source();
        std::memcpy(bytes.data() + i, &value, 4);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

} // namespace

class InotifyFileEvents::Journal {
public:
    explicit Journal(Options options)
        : m_options(options)
        , m_identifier(randomJournalIdentifier())
        , m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (m_inotify && m_wake && options.reading == Reading::background) {
            m_reader = std::jthread([this](std::stop_token stop) { readEvents(stop); });
        }
    }

    const std::string& identifier() const { return m_identifier; }

    std::optional<FileEventPosition> position(const std::string& requested, std::stop_token stop)
    {
        const auto path = normalized(requested);
        if (!path || !m_inotify) {
            return std::nullopt;
        }
        if (const auto known = positionOfFollowed(*path)) {
            return *known;
        }
        // One folder is taken up at a time; another caller may have taken
        // up this one while we waited.
        const std::lock_guard following(m_followMutex);
        if (const auto known = positionOfFollowed(*path)) {
            return *known;
        }
        return follow(*path, stop);
    }

    std::optional<std::vector<FolderChange>> changesSince(const std::string& requested,
                                                          const FileEventPosition& since)
    {
        const auto folder = normalized(requested);
        if (!folder || !m_inotify) {
            return std::nullopt;
        }
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!lock.try_lock_for(m_options.timeout)) {
            return std::nullopt;
        }
        takeInEvents({});
        if (since.journal != m_identifier || since.eventID > m_counter) {
            return std::nullopt;
        }
        if (!followedRoot(*folder, since.eventID) || !m_watchAt.contains(*folder)) {
            return std::nullopt;
        }

        // A recursive change of the folder or one above covers everything
        // here; nothing below needs naming.
        for (std::string above = *folder;;) {
            const auto found = m_changes.find(above);
            if (found != m_changes.end() && found->second.lastRecursive > since.eventID) {
                return std::vector<FolderChange>{{*folder, true}};
            }
            if (above == "/") {
                break;
            }
            above = above.substr(0, std::max<std::size_t>(above.rfind('/'), 1));
        }

        std::vector<FolderChange> changes;
        const auto add = [&](const std::string& path, const Change& change) {
            if (change.last > since.eventID) {
                changes.push_back({path, change.lastRecursive > since.eventID});
            }
        };
        if (const auto found = m_changes.find(*folder); found != m_changes.end()) {
            add(found->first, found->second);
        }
        // Everything strictly below it, in path order.
        const std::string prefix = *folder == "/" ? "/" : *folder + "/";
        for (auto it = m_changes.lower_bound(prefix);
             it != m_changes.end() && it->first.starts_with(prefix); ++it) {
            if (it->first != *folder) {
                add(it->first, it->second);
            }
        }
        return changes;
    }

    class Following;
    std::unique_ptr<FileEvents::Following> follow(const std::string& requested,
                                                  const std::vector<std::string>& parts,
                                                  std::stop_token stop);

private:
    struct Change {
        std::uint64_t last = 0;          // the event that last changed the folder
        std::uint64_t lastRecursive = 0; // ... and that last changed it recursively
    };

    // A folder that position() was asked for, with everything below it.
    struct Root {
        enum class State { following, usable, broken };

        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
        std::uint64_t since = 0; // answers only for positions from here on
        State state = State::following;
        const void* follower = nullptr; // the Following that takes it up, if any
        EntryMount mount;               // its own: folders below are watched in it only

        bool watched() const { return state != State::broken; }
    };

    enum class Walk { complete, rootUnavailable, limitReached, stopped };
    enum class Step { descend, seenAlready, unwatchable, limitReached };
    enum class TopFolder { root, inside };

    std::optional<FileEventPosition> positionOfFollowed(const std::string& path)
    {
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!lock.try_lock_for(m_options.timeout)) {
            return std::nullopt;
        }
        // What happened before this call is numbered before the position.
        takeInEvents({});
        if (followedRoot(path, m_counter) && m_watchAt.contains(path)) {
            return FileEventPosition{m_counter, m_identifier};
        }
        return std::nullopt;
    }

    // Requires m_mutex. A usable root holding `path` that was followed
    // already at `eventID`. A root whose path now names another folder (a
    // folder above it was renamed, which no watch of ours reports) is broken
    // here.
    const Root* followedRoot(const std::string& path, std::uint64_t eventID)
    {
        for (auto& root : m_roots) {
            if (root.state != Root::State::usable || root.since > eventID ||
                !isAtOrBelow(path, root.path)) {
                continue;
            }
            struct stat status {};
            if (::stat(root.path.c_str(), &status) != 0 || status.st_dev != root.device ||
                status.st_ino != root.inode) {
                breakRoot(root.path);
                continue;
            }
            return &root;
        }
        return nullptr;
    }

    // Requires m_followMutex, not m_mutex.
    std::optional<FileEventPosition> follow(const std::string& path, std::stop_token stop)
    {
        const auto folder = rootFolderAt(path);
        if (!folder) {
            return std::nullopt;
        }
        {
            const std::lock_guard lock(m_mutex);
            std::erase_if(m_roots, [&](const Root& root) { return root.path == path; });
            m_roots.push_back(Root{path, static_cast<dev_t>(folder->device), folder->inode, 0,
                                   Root::State::following, nullptr, *folder});
        }
        std::unordered_set<int> seen;
        const Walk walked = walk(path, *folder, stop, true, seen, TopFolder::root);

        const std::lock_guard lock(m_mutex);
        // What happened during the walk is numbered before the position.
        takeInEvents({});
        const auto root =
            std::ranges::find_if(m_roots, [&](const Root& root) { return root.path == path; });
        // The walk may have been undone meanwhile: the folder moved, a watch
        // was refused, the queue overflowed and the rewalk failed.
        if (walked != Walk::complete || root == m_roots.end() ||
            root->state != Root::State::following || !m_watchAt.contains(path)) {
            if (root != m_roots.end()) {
                root->state = Root::State::broken;
            }
            forgetBelow(path, true);
            return std::nullopt;
        }
        // A number of its own: a position taken before this folder was
        // watched lies before it, even when no event came in between.
        root->state = Root::State::usable;
        root->since = ++m_counter;
        return FileEventPosition{m_counter, m_identifier};
    }

    // Watches `top` and every folder below it in the mount `mount` (another
    // mount below is another file system's, or met in its own place, and a
    // snapshot has figures of its own; a plain subvolume is followed: see
    // EntryMount.h). With `lockEach`
    // the journal is locked around each new watch, so the reader can take in
    // events between them; otherwise the caller holds the lock throughout.
    // `seen` collects the watches of this walk: a folder met twice (through
    // a bind mount, or as a root inside another) is not entered again. A
    // top folder `inside` a root is, like every folder below, entered only
    // when it is a real folder in `mount`.
    Walk walk(const std::string& top, const EntryMount& mount, const std::stop_token& stop,
              bool lockEach, std::unordered_set<int>& seen, TopFolder kind,
              const std::set<std::string>* skip = nullptr)
    {
        struct Frame {
            Directory listing;
            std::string path;
            std::uint64_t device = 0; // the folder's own (a subvolume's inside one)
        };
        std::vector<Frame> stack;

        // Takes over `fd`; pushes a frame when the folder is to be entered.
        const auto enter = [&](int fd, std::string path) -> Step {
            UniqueFd folder(fd);
            Step step = Step::unwatchable;
            {
                std::unique_lock lock(m_mutex, std::defer_lock);
                if (lockEach) {
                    lock.lock();
                }
                step = addWatch(folder.get(), path, seen);
            }
            if (step == Step::descend) {
                Directory listing(::fdopendir(folder.get()));
                if (!listing) {
                    return Step::unwatchable;
                }
                struct stat status {};
                const std::uint64_t device =
                    ::fstat(folder.get(), &status) == 0 ? status.st_dev : mount.device;
                static_cast<void>(folder.release());
                stack.push_back(Frame{std::move(listing), std::move(path), device});
            }
            return step;
        };

        // A root may be a symbolic link to its folder (a home folder can
        // be); a folder inside is taken only as what it is.
        const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                                                  (kind == TopFolder::inside ? O_NOFOLLOW : 0));
        if (topFd < 0) {
            return Walk::rootUnavailable;
        }
        if (const auto opened = entryMount(topFd, "");
            !opened || !opened->liesInMountOf(mount) || opened->beginsSubvolumeBelow(mount)) {
            ::close(topFd);
            return Walk::rootUnavailable;
        }
        switch (enter(topFd, top)) {
        case Step::descend:
            break;
        case Step::seenAlready:
            return Walk::complete;
        case Step::unwatchable:
            return Walk::rootUnavailable;
        case Step::limitReached:
            return Walk::limitReached;
        }

        while (!stack.empty()) {
            if (stop.stop_requested()) {
                return Walk::stopped;
            }
            Frame& frame = stack.back();
            const dirent* entry = ::readdir(frame.listing.get());
            if (entry == nullptr) {
                stack.pop_back();
                continue;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == ".." ||
                (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)) {
                continue;
            }
            if (skip != nullptr && skip->contains(pathInFolder(frame.path, name))) {
                continue; // watched by the caller's own walk
            }
            const int fd = ::openat(::dirfd(frame.listing.get()), entry->d_name,
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors, a folder would silently go unwatched.
                if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
                    return Walk::limitReached;
                }
                continue; // gone, a symbolic link, or not ours to read
            }
            // A plain subvolume is followed like any folder (a walk measures
            // it as one); a snapshot is not (see EntryMount.h).
            EntryMount holder = mount;
            holder.device = frame.device;
            if (const auto opened = entryMount(fd, "");
                !opened || !opened->liesInMountOf(mount) || !opened->walksWith(holder, fd)) {
                ::close(fd);
                continue;
            }
            if (enter(fd, pathInFolder(frame.path, name)) == Step::limitReached) {
                return Walk::limitReached;
            }
        }
        return Walk::complete;
    }

    // Requires m_mutex. Watches the open folder `fd` known as `path`.
    Step addWatch(int fd, const std::string& path, std::unordered_set<int>& seen)
    {
        // Through the descriptor, the watch lands on the folder we opened,
        // whatever happened to its path since.
        const std::string opened = "/proc/self/fd/" + std::to_string(fd);
        const int wd = ::inotify_add_watch(m_inotify.get(), opened.c_str(), watchMask);
        if (wd < 0) {
            return errno == ENOSPC ? Step::limitReached : Step::unwatchable;
        }
        if (!seen.insert(wd).second) {
            return Step::seenAlready;
        }
        if (const auto known = m_pathOf.find(wd);
            known != m_pathOf.end() && known->second != path) {
            // Renamed while its events were lost: it is known by its new path now.
            if (const auto at = m_watchAt.find(known->second);
                at != m_watchAt.end() && at->second == wd) {
                m_watchAt.erase(at);
            }
        }
        m_pathOf[wd] = path;
        m_watchAt[path] = wd;
        return Step::descend;
    }

    // Requires m_mutex.
    void dropWatch(int wd)
    {
        ::inotify_rm_watch(m_inotify.get(), wd);
        forgetWatch(wd);
    }

    // Requires m_mutex. Forgets a watch the kernel already dropped.
    void forgetWatch(int wd)
    {
        const auto known = m_pathOf.find(wd);
        if (known == m_pathOf.end()) {
            return;
        }
        if (const auto at = m_watchAt.find(known->second);
            at != m_watchAt.end() && at->second == wd) {
            m_watchAt.erase(at);
        }
        m_pathOf.erase(known);
    }

    // Requires m_mutex. Drops the watches at and below `path`. With
    // `keepOtherRoots`, watches that a watched root elsewhere still needs
    // stay; without, the folder has gone (moved away, removed) and every root
    // at or below it breaks.
    void forgetBelow(const std::string& path, bool keepOtherRoots)
    {
        if (!keepOtherRoots) {
            for (auto& root : m_roots) {
                if (isAtOrBelow(root.path, path)) {
                    root.state = Root::State::broken;
                }
            }
        }
        std::vector<int> dropped;
        for (auto it = m_watchAt.lower_bound(path);
             it != m_watchAt.end() && it->first.starts_with(path); ++it) {
            if (!isAtOrBelow(it->first, path)) {
                continue;
            }
            const bool needed = keepOtherRoots && std::ranges::any_of(m_roots, [&](const Root& r) {
                                    return r.watched() && isAtOrBelow(it->first, r.path);
                                });
            if (!needed) {
                dropped.push_back(it->second);
            }
        }
        for (const int wd : dropped) {
            dropWatch(wd);
        }
    }

    // Requires m_mutex. The root at `path` can no longer be followed.
    void breakRoot(const std::string& path)
    {
        bool broke = false;
        for (auto& root : m_roots) {
            if (root.watched() && root.path == path) {
                root.state = Root::State::broken;
                broke = true;
            }
        }
        if (broke) {
            forgetBelow(path, true);
        }
    }

    // Requires m_mutex. The roots holding `path` lost a watch they need.
    void breakRootsHolding(const std::string& path)
    {
        std::vector<std::string> holding;
        for (const auto& root : m_roots) {
            if (root.watched() && isAtOrBelow(path, root.path)) {
                holding.push_back(root.path);
            }
        }
        for (const auto& root : holding) {
            breakRoot(root);
        }
    }

    // Requires m_mutex.
    void noteChange(const std::string& path, std::uint64_t eventID, bool recursive)
    {
        auto& change = m_changes[path];
        change.last = eventID;
        if (recursive) {
            change.lastRecursive = eventID;
        }
    }

    // Requires m_mutex. Everything followed changed, recursively.
    void noteEverythingChanged(std::uint64_t eventID)
    {
        for (const auto& root : m_roots) {
            if (root.watched()) {
                noteChange(root.path, eventID, true);
            }
        }
    }

    // Requires m_mutex. Watches a folder that appeared below a watched one.
    void watchNewFolder(const std::string& path, const std::stop_token& stop)
    {
        const auto root = std::ranges::find_if(
            m_roots, [&](const Root& r) { return r.watched() && isAtOrBelow(path, r.path); });
        if (root == m_roots.end()) {
            return;
        }
        const EntryMount mount = root->mount;
        std::unordered_set<int> seen;
        if (walk(path, mount, stop, false, seen, TopFolder::inside) == Walk::limitReached) {
            breakRootsHolding(path);
        }
    }

    // Requires m_mutex. After an overflow, watches every folder afresh:
    // folders that appeared meanwhile get their watches, and watches whose
    // folder left unnoticed are dropped.
    void watchEverythingAgain(const std::stop_token& stop)
    {
        std::unordered_set<int> seen;
        std::vector<std::string> broken;
        std::vector<std::pair<std::string, EntryMount>> roots;
        for (const auto& root : m_roots) {
            if (root.watched()) {
                roots.emplace_back(root.path, root.mount);
            }
        }
        for (const auto& [path, mount] : roots) {
            const Walk walked = walk(path, mount, stop, false, seen, TopFolder::root);
            if (walked == Walk::stopped) {
                return;
            }
            if (walked != Walk::complete) {
                broken.push_back(path);
            }
        }
        std::vector<int> stale;
        for (const auto& [wd, path] : m_pathOf) {
            if (!seen.contains(wd)) {
                stale.push_back(wd);
            }
        }
        for (const int wd : stale) {
            dropWatch(wd);
        }
        for (const auto& path : broken) {
            breakRoot(path);
        }
    }

    // Requires m_mutex. Reads and journals every event the kernel holds.
    void takeInEvents(const std::stop_token& stop)
    {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        bool overflowed = false;
        for (;;) {
            const ssize_t length = ::read(m_inotify.get(), buffer.data(), buffer.size());
            if (length < 0 && errno == EINTR) {
                continue;
            }
            if (length <= 0) {
                break;
            }
            for (ssize_t offset = 0; offset < length;) {
                inotify_event event{};
                std::memcpy(&event, buffer.data() + offset, sizeof event);
                const char* name = buffer.data() + offset + sizeof event;
                offset += static_cast<ssize_t>(sizeof event + event.len);
                const std::string_view entry =
                    event.len > 0 ? std::string_view(name, ::strnlen(name, event.len))
                                  : std::string_view();
                overflowed = takeIn(event.wd, event.mask, entry, stop) || overflowed;
            }
        }
        if (overflowed) {
            watchEverythingAgain(stop);
        }
        if (m_changes.size() > maxRememberedFolders) {
            m_changes.clear();
            noteEverythingChanged(++m_counter);
        }
    }

    // Requires m_mutex. Journals one event; true for a queue overflow.
    bool takeIn(int wd, std::uint32_t mask, std::string_view entry, const std::stop_token& stop)
    {
        const std::uint64_t eventID = ++m_counter;
        if (mask & IN_Q_OVERFLOW) {
            noteEverythingChanged(eventID);
            return true;
        }
        const auto known = m_pathOf.find(wd);
        if (known == m_pathOf.end()) {
            return false; // a watch dropped already
        }
        const std::string folder = known->second;

        if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            const bool isRoot = std::ranges::any_of(
                m_roots, [&](const Root& root) { return root.watched() && root.path == folder; });
            if (isRoot) {
                breakRoot(folder);
            } else if (mask & (IN_DELETE_SELF | IN_UNMOUNT)) {
                noteChange(folder, eventID, true);
            }
            // A folder moved inside the tree is handled by its parent's events.
            if (mask & IN_IGNORED) {
                forgetWatch(wd);
            }
            return false;
        }
        noteChange(folder, eventID, false);
        if (entry.empty() || !(mask & IN_ISDIR)) {
            return false;
        }
        const std::string path = pathInFolder(folder, entry);
        if (mask & (IN_CREATE | IN_MOVED_TO)) {
            noteChange(path, eventID, true);
            watchNewFolder(path, stop);
        } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
            noteChange(path, eventID, true);
            forgetBelow(path, false);
        } else if ((mask & IN_ATTRIB) && !m_watchAt.contains(path)) {
            // Perhaps readable now.
            watchNewFolder(path, stop);
        }
        return false;
    }

    void readEvents(std::stop_token stop)
    {
        const std::stop_callback wakeUp(stop, [this] {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_wake.get(), &one, sizeof one);
        });
        while (!stop.stop_requested()) {
            std::array<pollfd, 2> entries{
                {{m_inotify.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}}};
            if (::poll(entries.data(), entries.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (entries[0].revents != 0 && !stop.stop_requested()) {
                const std::lock_guard lock(m_mutex);
                takeInEvents(stop);
            }
        }
    }

    const Options m_options;
    const std::string m_identifier;
    const UniqueFd m_inotify;
    const UniqueFd m_wake;

    // Held while a folder is taken up; taken before m_mutex, never after.
    std::mutex m_followMutex;
    std::timed_mutex m_mutex;
    // Guarded by m_mutex, as are reads of m_inotify.
    std::uint64_t m_counter = 0;
    std::unordered_map<int, std::string> m_pathOf; // watch → folder path
    std::map<std::string, int> m_watchAt;          // folder path → watch
    std::map<std::string, Change> m_changes;       // folder path → its last changes
    std::vector<Root> m_roots;

    // Last, so that it stops before anything it uses goes away.
    std::jthread m_reader;
};

// A root taken up by walking everything but the caller's parts; the caller
// hands in the parts' folders as its own walk opens them.
class InotifyFileEvents::Journal::Following final : public FileEvents::Following {
public:
    Following(Journal& journal, std::string root)
        : m_journal(journal)
        , m_root(std::move(root))
    {
    }
    ~Following() override
    {
        if (!m_finished) {
            finish(false);
        }
    }
    Following(const Following&) = delete;
    Following& operator=(const Following&) = delete;

    std::optional<FileEventPosition> position() const override { return m_position; }

    void watch(int folderFd, const std::string& path) override
    {
        if (!m_takingUp) {
            return;
        }
        const std::lock_guard lock(m_journal.m_mutex);
        if (m_journal.addWatch(folderFd, path, m_seen) == Step::limitReached) {
            m_limitReached = true;
        }
    }

    std::optional<FileEventPosition> finish(bool complete) override
    {
        m_finished = true;
        if (!m_takingUp) {
            return complete ? m_position : std::nullopt;
        }
        m_takingUp = false;
        const std::lock_guard lock(m_journal.m_mutex);
        m_journal.takeInEvents({});
        const auto root = std::ranges::find_if(m_journal.m_roots, [&](const Root& root) {
            return root.path == m_root && root.follower == this;
        });
        if (!complete || m_limitReached || root == m_journal.m_roots.end() ||
            root->state != Root::State::following || !m_journal.m_watchAt.contains(m_root)) {
            if (root != m_journal.m_roots.end()) {
                root->state = Root::State::broken;
                root->follower = nullptr;
                m_journal.forgetBelow(m_root, true);
            }
            return std::nullopt;
        }
        root->state = Root::State::usable;
        root->since = m_position->eventID;
        root->follower = nullptr;
        return m_position;
    }

private:
    friend class Journal;
    Journal& m_journal;
    const std::string m_root;
    std::optional<FileEventPosition> m_position;
    bool m_takingUp = false; // the root waits for the caller's parts
    bool m_finished = false;
    bool m_limitReached = false;    // guarded by the journal's m_mutex
    std::unordered_set<int> m_seen; // guarded by the journal's m_mutex
};

std::unique_ptr<FileEvents::Following>
InotifyFileEvents::Journal::follow(const std::string& requested,
                                   const std::vector<std::string>& parts, std::stop_token stop)
{
    const auto path = normalized(requested);
    auto following = std::make_unique<Following>(*this, path.value_or(std::string()));
    if (!path || !m_inotify) {
        return following;
    }
    if ((following->m_position = positionOfFollowed(*path))) {
        return following;
    }
    const std::lock_guard taking(m_followMutex);
    if ((following->m_position = positionOfFollowed(*path))) {
        return following;
    }
    const auto folder = rootFolderAt(*path);
    if (!folder) {
        return following;
    }
    std::set<std::string> skipped;
    for (const std::string& part : parts) {
        if (auto normalizedPart = normalized(part);
            normalizedPart && *normalizedPart != *path && isAtOrBelow(*normalizedPart, *path)) {
            skipped.insert(std::move(*normalizedPart));
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_roots, [&](const Root& root) { return root.path == *path; });
        m_roots.push_back(Root{*path, static_cast<dev_t>(folder->device), folder->inode, 0,
                               Root::State::following, following.get(), *folder});
    }
    const Walk walked =
        walk(*path, *folder, stop, true, following->m_seen, TopFolder::root, &skipped);
    const std::lock_guard lock(m_mutex);
    takeInEvents({});
    const auto root = std::ranges::find_if(m_roots, [&](const Root& root) {
        return root.path == *path && root.follower == following.get();
    });
    if (walked != Walk::complete || root == m_roots.end() ||
        root->state != Root::State::following) {
        if (root != m_roots.end()) {
            root->state = Root::State::broken;
            root->follower = nullptr;
        }
        forgetBelow(*path, true);
        return following;
    }
    // Everything but the parts is watched before this number; each part's
    // folders are watched before they are listed, so a change the caller's
    // walk did not see comes after it.
    following->m_position = FileEventPosition{++m_counter, m_identifier};
    following->m_takingUp = true;
    return following;
}

InotifyFileEvents::InotifyFileEvents()
    : InotifyFileEvents(Options{})
{
}

InotifyFileEvents::InotifyFileEvents(Options options)
    : m_journal(std::make_unique<Journal>(options))
{
}

InotifyFileEvents::~InotifyFileEvents() = default;

const std::string& InotifyFileEvents::journal() const
{
    return m_journal->identifier();
}

std::optional<FileEventPosition> InotifyFileEvents::position(const std::string& path,
                                                             std::stop_token stop)
{
    return m_journal->position(path, std::move(stop));
}

std::optional<std::vector<FolderChange>>
InotifyFileEvents::changesSince(const std::string& folder, const FileEventPosition& since)
{
    return m_journal->changesSince(folder, since);
}

std::unique_ptr<FileEvents::Following>
InotifyFileEvents::follow(const std::string& path, const std::vector<std::string>& parts,
                          std::stop_token stop)
{
    return m_journal->follow(path, parts, std::move(stop));
}

} // namespace korvane::platform
