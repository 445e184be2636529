/*
 * Watches a folder, and folders newly made directly in it, from a thread of its own, and exchanges
 * the first new file whose name has the prefix with the one at `m_theirs`. The constructor returns
 * once the thread is ready, stop() ends it and tells whether the exchange worked, and the atomic
 * step is renameat2() with RENAME_EXCHANGE.
 */
#include "testing/HiddenNameRacer.h"

#include <climits>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace korvane::testing {

HiddenNameRacer::HiddenNameRacer(std::filesystem::path folder, std::string prefix,
                                 std::filesystem::path theirs)
    : m_folder(std::move(folder))
    , m_prefix(std::move(prefix))
    , m_theirs(std::move(theirs))
{
    m_thread = std::thread([this] { watch(); });
    // Without this wait, a file made right after construction could come before the watch and go
    // unheard. The flag is set even when inotify can't start, so the wait ends then too.
    while (!m_ready) {
        std::this_thread::yield();
    }
}

bool HiddenNameRacer::hearsOtherMounts(const std::filesystem::path& folder)
{
    constexpr long fuseMagic = 0x65735546;
    struct statfs fileSystem {};
    return ::statfs(folder.c_str(), &fileSystem) == 0 && fileSystem.f_type != fuseMagic;
}

HiddenNameRacer::~HiddenNameRacer()
{
    stop();
}

// May be called again, as the destructor does: the thread is joined once, and the result is read
// after that.
bool HiddenNameRacer::stop()
{
    m_running = false;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_exchanged;
}

void HiddenNameRacer::watch()
{
    const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    std::map<int, std::filesystem::path> folders;
    constexpr std::uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
    if (events >= 0) {
        const int watch = ::inotify_add_watch(events, m_folder.c_str(), IN_CREATE | IN_MOVED_TO);
        folders[watch] = m_folder;
    }
    m_ready = true;
    // Room for one event with the longest name; inotify refuses a read into a buffer too small for
    // the next event.
    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    while (m_running && events >= 0) {
        pollfd ready{events, POLLIN, 0};
        // The timeout of 100 ms lets the loop notice that stop() cleared `m_running` when no event
        // comes.
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const ssize_t count = ::read(events, buffer, sizeof buffer);
        // One read can return several events of different lengths: with a header of 16 bytes and a
        // `len` of 16, the next one starts 32 bytes on.
        for (ssize_t at = 0; at < count && m_running;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || !folders.contains(event->wd)) {
                continue;
            }
            const std::filesystem::path path = folders[event->wd] / event->name;
            if ((event->mask & IN_ISDIR) != 0) {
                // Only folders directly in `m_folder` get a watch, so names deeper down are not
                // heard.
                if (folders[event->wd] == m_folder) {
                    const int watch = ::inotify_add_watch(events, path.c_str(), mask & ~IN_ONLYDIR);
                    if (watch >= 0) {
                        folders[watch] = path;
                    }
                }
                continue;
            }
            if (std::string(event->name).starts_with(m_prefix)) {
                // Once: the first such name, whatever the exchange gives.
                m_exchanged = ::renameat2(AT_FDCWD, m_theirs.c_str(), AT_FDCWD, path.c_str(),
                                          RENAME_EXCHANGE) == 0;
                // Set even when the exchange failed; `m_exchanged` tells the two apart.
                m_exchangedWith = path;
                m_running = false;
            }
        }
    }
    if (events >= 0) {
        ::close(events);
    }
}

} // namespace korvane::testing
