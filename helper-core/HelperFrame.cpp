#include "helper-core/HelperFrame.h"

#include <cerrno>
#include <cstring>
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

// Receives the next bytes; with `sender`, also the credentials the kernel
// attached to them, which must equal those of the bytes before.
ssize_t receive(int socket, char* buffer, std::size_t size, std::optional<PeerCredentials>* sender,
                bool& foreign)
{
    if (!sender) {
        return ::recv(socket, buffer, size, MSG_DONTWAIT);
    }
    iovec part{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t count = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (count <= 0) {
        return count;
    }
    std::optional<PeerCredentials> writer;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
            header->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            ucred credentials{};
            std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            writer = PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
        }
    }
    // No credentials (the option was not set) or a second writer: the frame
    // cannot be said to come from one known process.
    if (!writer || writer->pid <= 0 || (*sender && **sender != *writer) ||
        (message.msg_flags & MSG_CTRUNC) != 0) {
        foreign = true;
    }
    *sender = writer;
    return count;
}

std::expected<void, FrameError> readExactly(int socket, char* buffer, std::size_t size,
                                            std::optional<Clock::time_point> deadline,
                                            std::optional<PeerCredentials>* sender = nullptr)
{
    std::size_t filled = 0;
    bool foreign = false;
    while (filled < size) {
        if (auto ready = waitFor(socket, POLLIN, deadline); !ready) {
            return ready;
        }
        const ssize_t count = receive(socket, buffer + filled, size - filled, sender, foreign);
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
        if (foreign) {
            return std::unexpected(FrameError::systemError);
        }
        filled += static_cast<std::size_t>(count);
    }
    return {};
}

std::expected<std::string, FrameError> readFrameFrom(int socket,
                                                     std::optional<std::chrono::milliseconds> timeout,
                                                     std::optional<PeerCredentials>* sender)
{
    const auto deadline = deadlineAfter(timeout);
    unsigned char header[4];
    if (auto read = readExactly(socket, reinterpret_cast<char*>(header), sizeof header, deadline, sender);
        !read) {
        return std::unexpected(read.error());
    }
    const std::size_t size = (std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
                             (std::size_t{header[2]} << 8) | std::size_t{header[3]};
    if (size > maximumFrameBytes) {
        return std::unexpected(FrameError::tooLarge);
    }
    std::string payload(size, '\0');
    if (auto read = readExactly(socket, payload.data(), size, deadline, sender); !read) {
        return std::unexpected(read.error());
    }
    return payload;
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
    return readFrameFrom(socket, timeout, nullptr);
}

std::expected<SentFrame, FrameError>
readFrameWithSender(int socket, std::optional<std::chrono::milliseconds> timeout)
{
    std::optional<PeerCredentials> sender;
    auto payload = readFrameFrom(socket, timeout, &sender);
    if (!payload) {
        return std::unexpected(payload.error());
    }
    return SentFrame{std::move(*payload), *sender};
}

} // namespace korvane
