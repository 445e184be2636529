#include "helper-core/CodeSigningRequirement.h"

#include "helper-core/PrivilegedHelperPolicy.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string_view>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace korvane {

namespace {

using platform::UniqueFd;

bool rootOwnedAndClosed(const struct stat& status)
{
    return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A pidfd of the socket's peer: the one the kernel took when the peer
// connected where the kernel offers it, else one opened from the pid, whose
// process is then checked to be the same peer below.
UniqueFd peerProcess(int socket, pid_t pid)
{
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &descriptor, &length) == 0 &&
        descriptor >= 0) {
        return UniqueFd(descriptor);
    }
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

// When the process of `procFolder` started, in seconds of the boot clock
// (the kernel counts a process's start in clock ticks since boot, suspended
// time included, as BootClock does).
std::optional<double> startTime(const std::string& procFolder)
{
    const UniqueFd file(::open((procFolder + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        return std::nullopt;
    }
    char buffer[1024];
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer - 1);
    if (count <= 0) {
        return std::nullopt;
    }
    const std::string_view text(buffer, static_cast<std::size_t>(count));
    // "pid (name) state ..." where the name may hold anything, ')' too: the
    // fields start after the last ')'. The start time is the 22nd field, the
    // 20th after the name.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(nameEnd + 1);
    for (int field = 3; field <= 22; ++field) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            unsigned long long ticks = 0;
            const auto [next, error] = std::from_chars(rest.data(), rest.data() + end, ticks);
            const long perSecond = ::sysconf(_SC_CLK_TCK);
            if (error != std::errc{} || next != rest.data() + end || perSecond <= 0) {
                return std::nullopt;
            }
            return static_cast<double>(ticks) / static_cast<double>(perSecond);
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

// Signal 0 only asks whether the process exists; a process we may not signal
// (the root helper, seen from the application) exists as well.
bool isAlive(int pidfd)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0 || errno == EPERM;
}

// The first command-line argument of the process whose /proc folder is
// `procFolder`.
std::string firstArgument(const std::string& procFolder)
{
    const UniqueFd file(::open((procFolder + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        return {};
    }
    char buffer[4096];
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer - 1);
    if (count <= 0) {
        return {};
    }
    buffer[count] = '\0';
    return std::string(buffer);
}

} // namespace

std::optional<PeerCredentials> peerCredentials(int socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials || credentials.pid <= 0) {
        return std::nullopt;
    }
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

bool isTrustedExecutable(const std::string& path)
{
    if (!path.starts_with('/')) {
        return false;
    }
    std::vector<std::string> components;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            components.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (components.empty()) {
        return false;
    }
    UniqueFd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0 || !rootOwnedAndClosed(status)) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        if (components[i] == "..") {
            return false;
        }
        folder.reset(::openat(folder.get(), components[i].c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder || ::fstat(folder.get(), &status) != 0 || !rootOwnedAndClosed(status)) {
            return false;
        }
    }
    return ::fstatat(folder.get(), components.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode) && rootOwnedAndClosed(status);
}

CodeSigningRequirement::CodeSigningRequirement(std::string identifier, std::string executablePath)
    : m_identifier(std::move(identifier))
    , m_executablePath(std::move(executablePath))
{
}

std::optional<CodeSigningRequirement>
CodeSigningRequirement::make(std::string_view identifier, const std::string& executablePath)
{
    if (!PrivilegedHelperPolicy::isValidBundleIdentifier(identifier) ||
        !isTrustedExecutable(executablePath)) {
        return std::nullopt;
    }
    return CodeSigningRequirement(std::string(identifier), executablePath);
}

std::expected<PeerCredentials, PeerRefusal>
CodeSigningRequirement::checkPeer(int socket, std::optional<std::uint32_t> requiredUser,
                                  std::optional<double> connectedBy) const
{
    const auto credentials = peerCredentials(socket);
    if (!credentials) {
        return std::unexpected(PeerRefusal::noCredentials);
    }
    return checkProcess(*credentials, peerProcess(socket, credentials->pid), requiredUser,
                        connectedBy);
}

std::expected<PeerCredentials, PeerRefusal>
CodeSigningRequirement::checkSender(const PeerCredentials& sender,
                                    std::optional<std::uint32_t> requiredUser,
                                    double receivedBy) const
{
    if (sender.pid <= 0) {
        return std::unexpected(PeerRefusal::noCredentials);
    }
    return checkProcess(sender, UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, sender.pid, 0))),
                        requiredUser, receivedBy);
}

std::expected<PeerCredentials, PeerRefusal>
CodeSigningRequirement::checkProcess(const PeerCredentials& credentials, const UniqueFd& process,
                                     std::optional<std::uint32_t> requiredUser,
                                     std::optional<double> existedBy) const
{
    if (requiredUser && credentials.uid != *requiredUser) {
        return std::unexpected(PeerRefusal::wrongUser);
    }
    if (!process) {
        return std::unexpected(PeerRefusal::processGone);
    }
    const std::string procFolder = "/proc/" + std::to_string(credentials.pid);
    // A process that started after the peer was known to exist cannot be
    // that peer: its id was the peer's, now reused.
    if (existedBy) {
        const auto started = startTime(procFolder);
        if (!started || *started > *existedBy) {
            return std::unexpected(PeerRefusal::processGone);
        }
    }
    struct stat running {};
    struct stat installed {};
    if (::stat((procFolder + "/exe").c_str(), &running) == 0) {
        if (::stat(m_executablePath.c_str(), &installed) != 0 ||
            running.st_dev != installed.st_dev || running.st_ino != installed.st_ino) {
            return std::unexpected(PeerRefusal::otherExecutable);
        }
    } else if ((errno == EACCES || errno == EPERM) && credentials.uid == 0 && requiredUser == 0u) {
        // An ordinary user may not read the executable of a root process.
        // Only root chose what a root process was started as, so its first
        // argument must then name the installed executable.
        if (firstArgument(procFolder) != m_executablePath) {
            return std::unexpected(PeerRefusal::otherExecutable);
        }
    } else {
        return std::unexpected(isAlive(process.get()) ? PeerRefusal::otherExecutable
                                                      : PeerRefusal::processGone);
    }
    // The pid named the process held by the pidfd while its start time and
    // executable were read only if that process is still alive now.
    if (!isAlive(process.get())) {
        return std::unexpected(PeerRefusal::processGone);
    }
    return credentials;
}

} // namespace korvane
