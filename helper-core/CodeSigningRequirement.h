#pragma once

// What a peer of the helper's socket must be before either program talks to
// it. The helper accepts only processes running the installed Korvane
// executable; the application accepts only a helper running as root from the
// installed helper executable.
//
// A peer is known by its credentials (SO_PEERCRED) and by the executable its
// process runs: the device and inode of /proc/PID/exe must be those of the
// installed executable. An ordinary user may not read that link of a root
// process; the application then checks that the helper, which must run as
// root, was started as the installed executable (its first argument), which
// only root could have chosen. The process is held by a pidfd while its executable
// is read, and must still be alive afterwards, so a process that exited and
// whose pid went to another program is never mistaken for the peer.
//
// The installed executable is trusted only when it and every folder above it
// are owned by root and writable by no one else: otherwise anyone who could
// replace it could pass the check, and no requirement is made.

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
    processGone,     // the peer's process cannot be held or ended during the check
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
    // fails.
    std::expected<PeerCredentials, PeerRefusal>
    checkPeer(int socket, std::optional<std::uint32_t> requiredUser = std::nullopt) const;

    bool operator==(const CodeSigningRequirement&) const = default;

private:
    CodeSigningRequirement(std::string identifier, std::string executablePath);

    std::string m_identifier;
    std::string m_executablePath;
};

} // namespace korvane
