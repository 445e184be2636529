#pragma once

// What a peer of the helper's socket must be before either program talks to
// it. The helper accepts only processes running the installed Korvane
// executable; the application accepts only a helper running as root from the
// installed helper executable.
//
// What is checked: the peer's account and group (SO_PEERCRED, which the
// kernel records at connect() and the peer cannot forge), and the executable
// its process runs: the device and inode of /proc/PID/exe must be those of the
// installed executable. An ordinary user may not read that link of a root
// process; the application then checks that the helper, which must run as
// root, was started as the installed executable (its first argument), which
// only root could have chosen.
//
// What is not checked, and cannot be this way: what code runs inside a
// genuine Korvane process. Code injected into it (LD_PRELOAD, a debugger
// attached by the same user, a plug-in) is served like Korvane itself. The
// executable check only keeps other programs from talking to the helper by
// mistake; the real boundary is the account: the helper serves each caller
// as that caller's account (its own home and Trash), and moves applications
// only for members of the administrators group.
//
// Process ids are reused. The process is held by a pidfd while its start time
// and executable are read, and must still be alive afterwards. On kernels
// since 6.5 the pidfd is the one the kernel took at connect()
// (SO_PEERPIDFD), so it is the peer for certain. On older kernels (Debian 12
// runs 6.1) it is opened from the pid, which by then may name another
// process if the peer exited; given the time the connection was known to
// exist (`connectedBy`), a process that started after it is refused. What
// remains is a process that took over the peer's id between the peer's
// connect() and that time, which needs every process id to be used up in
// that short window.
//
// The installed executable is trusted only when it and every folder above it
// are owned by root and writable by no one else: otherwise anyone who could
// replace it could pass the check, and no requirement is made.

#include "platform/UniqueFd.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct PeerCredentials {
    std::int32_t pid = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;

    bool operator==(const PeerCredentials&) const = default;
};

// The credentials of the peer of a connected Unix-domain socket.
std::optional<PeerCredentials> peerCredentials(int socket);

enum class PeerRefusal {
    noCredentials,   // the socket has no peer credentials
    wrongUser,       // the peer runs as another user than required
    otherExecutable, // the peer runs another program than the installed one
    processGone,     // the peer's process cannot be held, ended during the check, or
                     // started after the connection (its id reused)
};

// Whether `path` (absolute, no symbolic link on the way) is a regular file
// that, like every folder above it, is owned by root and writable neither by
// its group nor by others.
bool isTrustedExecutable(const std::string& path);

class CodeSigningRequirement {
public:
    // None unless `identifier` is a valid bundle identifier and
    // `executablePath` is a trusted executable.
    static std::optional<CodeSigningRequirement> make(std::string_view identifier,
                                                      const std::string& executablePath);

    const std::string& identifier() const { return m_identifier; }
    const std::string& executablePath() const { return m_executablePath; }

    // Checks the peer of the connected socket `socket`: it runs the installed
    // executable and, when `requiredUser` is given, as that user. Safe to call
    // again on every request: a peer that has since executed another program
    // fails. `connectedBy` (boot-clock seconds, BootClock::now()) is a time
    // at which the connection already existed, read once when it was made
    // (accepted, or connected); the peer's process must have started by then.
    std::expected<PeerCredentials, PeerRefusal>
    checkPeer(int socket, std::optional<std::uint32_t> requiredUser = std::nullopt,
              std::optional<double> connectedBy = std::nullopt) const;

    // Checks the process that wrote a message, by the credentials the kernel
    // attached to it (SCM_CREDENTIALS), as checkPeer does; `receivedBy`
    // (boot-clock seconds) is a time by which the message had arrived. This
    // is the check that holds when the listening socket was made by another
    // process than the one that serves it (socket activation): the socket's
    // peer is then whoever listened, while a message's writer is its writer.
    std::expected<PeerCredentials, PeerRefusal>
    checkSender(const PeerCredentials& sender, std::optional<std::uint32_t> requiredUser,
                double receivedBy) const;

    bool operator==(const CodeSigningRequirement&) const = default;

private:
    CodeSigningRequirement(std::string identifier, std::string executablePath);

    std::expected<PeerCredentials, PeerRefusal>
    checkProcess(const PeerCredentials& credentials, const platform::UniqueFd& process,
                 std::optional<std::uint32_t> requiredUser, std::optional<double> existedBy) const;

    std::string m_identifier;
    std::string m_executablePath;
};

} // namespace korvane
