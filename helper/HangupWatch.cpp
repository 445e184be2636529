/*
 * Tells whether a socket's peer has hung up by polling for POLLRDHUP, so that incoming data
 * neither wakes the wait nor is consumed. The constructor's thread turns a hang-up into a stop
 * request, and the destructor ends that thread through an eventfd and joins it.
 */
#include "helper/HangupWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace korvane {

HangupWatch::HangupWatch(int connection)
    : m_done(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_done) {
        return; // no way to end the thread: the call runs unwatched
    }
    m_thread = std::jthread([this, connection] {
        for (;;) {
            pollfd entries[2] = {{connection, POLLRDHUP, 0}, {m_done.get(), POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Checked first, so a watch being destroyed ends without a stop request even when the
            // same poll reports a hang-up.
            if (entries[1].revents != 0) {
                return;
            }
            if ((entries[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
                m_hangup.request_stop();
                return;
            }
        }
    });
}

bool HangupWatch::hangsUpWithin(int connection, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A zero or negative timeout returns here without polling, and a rest under a millisecond
        // truncates to 0 and ends the wait.
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{connection, POLLRDHUP, 0};
        const int ready =
            ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        // EINTR polls again with the time left; another failure counts as a hang-up.
        if (ready < 0 && errno != EINTR) {
            return true;
        }
        if (ready > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return true;
        }
    }
}

HangupWatch::~HangupWatch()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_done.get(), &one, sizeof one);
        m_thread.join();
    }
}

} // namespace korvane
