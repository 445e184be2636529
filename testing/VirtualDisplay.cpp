#include "testing/VirtualDisplay.h"

#include "testing/Patience.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvane::testing {

namespace {

constexpr const char* xvfb = "/usr/bin/Xvfb";

} // namespace

VirtualDisplay::VirtualDisplay()
{
    if (::access(xvfb, X_OK) != 0) {
        m_error = std::string(xvfb) + " is not installed (scripts/setup.sh installs xvfb)";
        return;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Everything the child needs is made before the fork: it only execs.
    const std::string displayFd = std::to_string(pipe[1]);
    std::vector<std::string> arguments = {xvfb,       "-displayfd", displayFd, "-nolisten",
                                          "tcp",      "-screen",    "0",       "1400x900x24",
                                          "-nocursor"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        ::close(pipe[0]);
        ::close(pipe[1]);
        return;
    }
    if (pid == 0) {
        // The display number goes to the pipe's writing end, kept open
        // across exec; the server's own messages go nowhere.
        ::fcntl(pipe[1], F_SETFD, 0);
        if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        ::setpgid(0, 0);
        ::execv(xvfb, argv.data());
        ::_exit(127);
    }
    m_pid = pid;
    ::close(pipe[1]);
    // "N\n" once the server accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{pipe[0], POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[32];
        const ssize_t read = ::read(pipe[0], buffer, sizeof buffer);
        if (read <= 0)
            break; // the server ended without a display
        number.append(buffer, static_cast<std::size_t>(read));
    }
    ::close(pipe[0]);
    if (const auto end = number.find('\n'); end != std::string::npos && end > 0)
        m_name = ":" + number.substr(0, end);
    else
        m_error = "Xvfb did not say which display it serves";
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace korvane::testing
