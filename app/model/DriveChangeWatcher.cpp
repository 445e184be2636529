#include "model/DriveChangeWatcher.h"

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace korvane::app {

namespace {

// What a watch reports: anything that can change what the folder holds.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// File systems whose writes made on other machines never reach inotify.
bool isNetworkFileSystem(long type)
{
    constexpr std::array<unsigned long, 8> network{
        0x6969UL,     // NFS
        0x517BUL,     // SMB
        0xFF534D42UL, // CIFS
        0xFE534D42UL, // SMB2
        0x5346414FUL, // AFS
        0x00C36400UL, // Ceph
        0x01021997UL, // 9P
        0x73757245UL, // Coda
    };
    const auto value = static_cast<unsigned long>(type) & 0xFFFFFFFFUL;
    for (unsigned long magic : network) {
        if (value == magic) {
            return true;
        }
    }
    return false;
}

} // namespace

DriveChangeWatcher::DriveChangeWatcher(std::string path, std::function<void()> onChange,
                                       std::chrono::milliseconds latency, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_onChange(std::move(onChange))
    , m_latency(latency)
{
    start();
}

DriveChangeWatcher::~DriveChangeWatcher()
{
    stop();
}

void DriveChangeWatcher::start()
{
    struct statfs fileSystem {};
    if (::statfs(m_path.c_str(), &fileSystem) != 0) {
        m_fallback = Fallback::unavailable;
        return;
    }
    if (isNetworkFileSystem(fileSystem.f_type)) {
        m_fallback = Fallback::networkFileSystem;
        return;
    }
    struct stat root {};
    if (::lstat(m_path.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) {
        m_fallback = Fallback::unavailable;
        return;
    }
    m_device = root.st_dev;
    m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_descriptor < 0) {
        m_fallback = errno == EMFILE || errno == ENFILE || errno == ENOMEM
                         ? Fallback::tooManyWatches
                         : Fallback::unavailable;
        return;
    }
    bool watched = watch({});
    if (watched) {
        // The visible top-level folders on the drive's own device, as the
        // measurement sees them.
        if (DIR* folder = ::opendir(m_path.c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string name = entry->d_name;
                if (name.empty() || name.front() == '.') {
                    continue;
                }
                struct stat status {};
                const std::string full = m_path + "/" + name;
                if (::lstat(full.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
                    status.st_dev != m_device) {
                    continue;
                }
                if (!watch(name)) {
                    watched = false;
                    break;
                }
            }
            ::closedir(folder);
        }
    }
    if (!watched) {
        // Half a drive watched would pass over writes as if none happened.
        ::close(m_descriptor);
        m_descriptor = -1;
        m_watches.clear();
        if (m_fallback == Fallback::none) {
            m_fallback = Fallback::unavailable;
        }
        return;
    }
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    m_batch = new QTimer(this);
    m_batch->setSingleShot(true);
    m_batch->setInterval(m_latency);
    connect(m_batch, &QTimer::timeout, this, [this] { deliver(); });
}

bool DriveChangeWatcher::watch(const std::string& name)
{
    const std::string full = name.empty() ? m_path : m_path + "/" + name;
    const int handle = ::inotify_add_watch(m_descriptor, full.c_str(), watchedEvents);
    if (handle >= 0) {
        m_watches[handle] = name;
        return true;
    }
    if (errno == ENOSPC || errno == ENOMEM) {
        m_fallback = Fallback::tooManyWatches;
        return false;
    }
    if (name.empty()) {
        m_fallback = Fallback::unavailable;
        return false;
    }
    return true; // a folder that went away or may not be read: nothing to follow there
}

void DriveChangeWatcher::readEvents()
{
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    bool changed = false;
    bool rootGone = false;
    for (;;) {
        const ssize_t length = ::read(m_descriptor, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const char* nameStart = buffer.data() + offset + sizeof(inotify_event);
            const std::string name = event.len > 0 ? std::string(nameStart) : std::string();
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);

            const auto watched = m_watches.find(event.wd);
            const bool atRoot = watched != m_watches.end() && watched->second.empty();
            if (event.mask & IN_Q_OVERFLOW) {
                changed = true; // events were lost: count them as a change
                continue;
            }
            if (event.mask & IN_IGNORED) {
                if (atRoot) {
                    rootGone = true; // unmounted or removed
                }
                if (watched != m_watches.end()) {
                    m_watches.erase(watched);
                }
                continue;
            }
            if (event.mask & IN_UNMOUNT) {
                rootGone = true;
                continue;
            }
            changed = true;
            if (atRoot && (event.mask & (IN_CREATE | IN_MOVED_TO)) && (event.mask & IN_ISDIR) &&
                !name.empty() && name.front() != '.') {
                struct stat status {};
                const std::string full = m_path + "/" + name;
                if (::lstat(full.c_str(), &status) == 0 && status.st_dev == m_device) {
                    (void)watch(name); // past the limits the mount folder still reports it
                }
            }
        }
    }
    if (changed) {
        m_pending = true;
        if (m_batch && !m_batch->isActive()) {
            m_batch->start();
        }
    }
    if (rootGone) {
        // Nothing more can arrive; what was gathered is still reported.
        if (m_notifier) {
            m_notifier->setEnabled(false);
        }
    }
}

void DriveChangeWatcher::deliver()
{
    if (!m_pending) {
        return;
    }
    m_pending = false;
    if (m_onChange) {
        m_onChange();
    }
}

void DriveChangeWatcher::stop()
{
    m_pending = false;
    if (m_batch) {
        m_batch->stop();
    }
    delete m_notifier;
    m_notifier = nullptr;
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_watches.clear();
}

} // namespace korvane::app
