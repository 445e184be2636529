/*
 * Watches three folders through one inotify descriptor and falls back to a timer that compares
 * their modification times. arm() switches to events and succeeds only as a whole; readEvents()
 * and poll() hand over to each other through it when watches die or become possible again. Both
 * report through signalChange(), whose timer emits the signal.
 */
#include "TrashChangeMonitor.h"

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

constexpr std::uint32_t entryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t selfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

} // namespace

TrashChangeMonitor::TrashChangeMonitor(std::string trashFolder,
                                       std::chrono::milliseconds pollInterval, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(trashFolder))
    , m_pollInterval(pollInterval)
{
    m_pollTimer.setInterval(m_pollInterval);
    // A fifth of the interval is close enough for a tick.
    m_pollTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, &TrashChangeMonitor::poll);
    m_coalesceTimer.setSingleShot(true);
    m_coalesceTimer.setInterval(coalescing);
    connect(&m_coalesceTimer, &QTimer::timeout, this, &TrashChangeMonitor::changed);
}

TrashChangeMonitor::~TrashChangeMonitor()
{
    disarm();
}

void TrashChangeMonitor::start()
{
    if (m_running) {
        return;
    }
    m_running = true;
    m_times = modificationTimes();
    if (!arm()) {
        m_pollTimer.start();
    }
}

void TrashChangeMonitor::stop()
{
    m_running = false;
    m_pollTimer.stop();
    // A change still waiting in the coalescing timer is dropped, so no signal follows stop().
    m_coalesceTimer.stop();
    disarm();
}

bool TrashChangeMonitor::arm()
{
    disarm();
    // Non-blocking because readEvents() reads until the queue is empty; a blocking read would then
    // hang the event loop.
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // All three or none: a partial watch would miss changes silently.
    for (const std::string& path : {m_folder, m_folder + "/files", m_folder + "/info"}) {
        // A symbolic link or a plain file at one of these paths fails here, which leaves the
        // monitor polling.
        if (::inotify_add_watch(descriptor, path.c_str(),
                                entryEvents | selfEvents | IN_ONLYDIR | IN_DONT_FOLLOW) < 0) {
            ::close(descriptor);
            return false;
        }
    }
    m_inotify = descriptor;
    m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TrashChangeMonitor::readEvents);
    return true;
}

void TrashChangeMonitor::disarm()
{
    // The notifier goes first, so it doesn't listen on a closed descriptor number that the system
    // may have given to something else.
    m_notifier.reset();
    if (m_inotify >= 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
}

void TrashChangeMonitor::readEvents()
{
    // A record is at most 272 bytes (16 plus a name field of up to 256), so one read has room for
    // at least 60.
    alignas(inotify_event) char buffer[16 * 1024];
    bool lostWatch = false;
    bool anything = false;
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            anything = true;
            // An overflowed queue has lost events without killing a watch, but gets the same fresh
            // start.
            if (event->mask & (selfEvents | IN_IGNORED | IN_Q_OVERFLOW)) {
                lostWatch = true;
            }
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!anything) {
        return;
    }
    signalChange();
    if (lostWatch) {
        // The removed or renamed folder's watch is dead; follow the folders
        // at their paths again, or poll until they are back.
        m_times = modificationTimes();
        if (!arm()) {
            m_pollTimer.start();
        }
    }
}

void TrashChangeMonitor::poll()
{
    const Times now = modificationTimes();
    const bool different = now != m_times;
    m_times = now;
    if (arm()) {
        m_pollTimer.stop();
        // What happened before the watches were set is not known.
        signalChange();
        return;
    }
    if (different) {
        signalChange();
    }
}

TrashChangeMonitor::Times TrashChangeMonitor::modificationTimes() const
{
    Times times;
    std::size_t i = 0;
    for (const std::string& path : {m_folder, m_folder + "/files", m_folder + "/info"}) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            // A folder that stat can't reach leaves its slot empty, so appearing and disappearing
            // both compare as different.
            times[i] = std::pair<long long, long>(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
        }
        ++i;
    }
    return times;
}

void TrashChangeMonitor::signalChange()
{
    // A running timer isn't restarted, so a steady stream can't hold the signal back: events at 0,
    // 40 and 90 ms give one signal at about 100 ms, and one at 130 ms gives another at about 230.
    if (!m_coalesceTimer.isActive()) {
        m_coalesceTimer.start();
    }
}

void TrashWatchHandle::start(std::unique_ptr<TrashChangeMonitor> monitor)
{
    // The assignment destroys the old monitor before the new one starts; a null pointer just ends
    // the old watch.
    m_monitor = std::move(monitor);
    if (m_monitor) {
        m_monitor->start();
    }
}

void TrashWatchHandle::cancel()
{
    m_monitor.reset();
}

} // namespace korvane::app
