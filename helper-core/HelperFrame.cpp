#include "helper-core/HelperFrame.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `socket` is ready for `events` or the deadline passes.
std::expected<void, FrameError> waitFor(int socket, short events,
                                        std::optional<Clock::time_point> deadline)
{
    for (;;) {
        int wait = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                return std::unexpected(FrameError::timedOut);
            }
            wait = static_cast<int>(std::min<long long>(left, 60'000));
        }
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready > 0) {
            return {};
        }
        if (ready < 0 && errno != EINTR) {
            return std::unexpected(FrameError::systemError);
        }
    }
}

std::optional<Clock::time_point> deadlineAfter(std::optional<std::chrono::milliseconds> timeout)
{
    if (!timeout) {
        return std::nullopt;
    }
    return Clock::now() + *timeout;
}

std::expected<void, FrameError> readExactly(int socket, char* buffer, std::size_t size,
                                            std::optional<Clock::time_point> deadline)
{
    std::size_t filled = 0;
    while (filled < size) {
        if (auto ready = waitFor(socket, POLLIN, deadline); !ready) {
            return ready;
        }
        const ssize_t count = ::recv(socket, buffer + filled, size - filled, MSG_DONTWAIT);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return std::unexpected(errno == ECONNRESET ? FrameError::closed
                                                       : FrameError::systemError);
        }
        if (count == 0) {
            return std::unexpected(FrameError::closed);
        }
        filled += static_cast<std::size_t>(count);
    }
    return {};
}

} // namespace

std::expected<void, FrameError> writeFrame(int socket, std::string_view payload,
                                           std::optional<std::chrono::milliseconds> timeout)
{
    if (payload.size() > maximumFrameBytes) {
        return std::unexpected(FrameError::tooLarge);
    }
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string frame{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                      static_cast<char>(size >> 8), static_cast<char>(size)};
    frame.append(payload);
    const auto deadline = deadlineAfter(timeout);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        if (auto ready = waitFor(socket, POLLOUT, deadline); !ready) {
            return ready;
        }
        const ssize_t count =
            ::send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return std::unexpected(errno == EPIPE || errno == ECONNRESET ? FrameError::closed
                                                                         : FrameError::systemError);
        }
        sent += static_cast<std::size_t>(count);
    }
    return {};
}

std::expected<std::string, FrameError> readFrame(int socket,
                                                 std::optional<std::chrono::milliseconds> timeout)
{
    const auto deadline = deadlineAfter(timeout);
    unsigned char header[4];
    if (auto read = readExactly(socket, reinterpret_cast<char*>(header), sizeof header, deadline);
        !read) {
        return std::unexpected(read.error());
    }
    const std::size_t size = (std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
                             (std::size_t{header[2]} << 8) | std::size_t{header[3]};
    if (size > maximumFrameBytes) {
        return std::unexpected(FrameError::tooLarge);
    }
    std::string payload(size, '\0');
    if (auto read = readExactly(socket, payload.data(), size, deadline); !read) {
        return std::unexpected(read.error());
    }
    return payload;
}

} // namespace korvane
