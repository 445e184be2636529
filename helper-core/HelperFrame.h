#pragma once

// Messages between the application and the helper travel as frames on a
// Unix-domain stream socket: a 4-byte length (big-endian), then that many
// bytes of JSON text. A frame holds at most 64 KiB; anything larger, and a
// frame cut short, ends the connection it came on.

#include "helper-core/CodeSigningRequirement.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::size_t maximumFrameBytes = 64 * 1024;

enum class FrameError {
    closed,      // the peer closed the connection before a whole frame
    tooLarge,    // the length says more than maximumFrameBytes
    timedOut,    // the deadline passed first
    systemError, // reading or writing failed
};

// Writes one frame. Never raises SIGPIPE.
std::expected<void, FrameError> writeFrame(int socket, std::string_view payload,
                                           std::optional<std::chrono::milliseconds> timeout = {});

// Reads one frame; waits at most `timeout` for all of it (forever without).
std::expected<std::string, FrameError>
readFrame(int socket, std::optional<std::chrono::milliseconds> timeout = {});

// A frame and the process that wrote it.
struct SentFrame {
    std::string payload;
    PeerCredentials sender;
};

// Reads one frame with the credentials the kernel attached to its bytes;
// `socket` must have SO_PASSCRED set before the peer wrote. Every byte of the
// frame must come from one process: a frame without credentials, or written
// in part by another process, ends as systemError.
std::expected<SentFrame, FrameError>
readFrameWithSender(int socket, std::optional<std::chrono::milliseconds> timeout = {});

} // namespace korvane
