#include "platform/ProcessToolRunner.h"

#include "platform/UniqueFd.h"
#include "support/BootClock.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korvane::platform {

namespace {

constexpr double never = std::numeric_limits<double>::infinity();

bool containsNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

// Everything that cannot be handed to the child unchanged is refused rather
// than cut short: a NUL would end an argument early, and a relative
// executable would depend on our working folder.
bool canBeHandedOver(const ToolInvocation& invocation)
{
    if (!invocation.executable.starts_with('/') || containsNul(invocation.executable)) {
        return false;
    }
    if (std::ranges::any_of(invocation.arguments, containsNul)) {
        return false;
    }
    return std::ranges::none_of(invocation.environment, [](const auto& entry) {
        const auto& [name, value] = entry;
        return name.empty() || name.find('=') != std::string::npos || containsNul(name) ||
               containsNul(value);
    });
}

// A descriptor numbered 3 or above, so that setting up the child's 0, 1 and
// 2 cannot overwrite it first (a process started with a closed standard
// stream hands those numbers out again).
std::expected<UniqueFd, int> aboveStandardStreams(UniqueFd fd)
{
    if (fd.get() > STDERR_FILENO) {
        return fd;
    }
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
        return std::unexpected(errno);
    }
    return UniqueFd(moved);
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

std::expected<Pipe, int> makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::unexpected(errno);
    }
    auto read = aboveStandardStreams(UniqueFd(ends[0]));
    auto write = aboveStandardStreams(UniqueFd(ends[1]));
    if (!read || !write) {
        return std::unexpected(read ? write.error() : read.error());
    }
    return Pipe{std::move(*read), std::move(*write)};
}

struct Child {
    pid_t pid = -1;
    UniqueFd pidfd;
    UniqueFd output;
    UniqueFd error;
};

struct SpawnResources {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnResources()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnResources()
    {
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    SpawnResources(const SpawnResources&) = delete;
    SpawnResources& operator=(const SpawnResources&) = delete;

    int prepare(int outputEnd, int errorEnd)
    {
        int result = ::posix_spawn_file_actions_adddup2(&actions, outputEnd, STDOUT_FILENO);
        if (result == 0) {
            result = ::posix_spawn_file_actions_adddup2(&actions, errorEnd, STDERR_FILENO);
        }
        if (result == 0) {
            result = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                                        O_RDONLY, 0);
        }
        // Descriptors other code opened without O_CLOEXEC stay with us.
        if (result == 0) {
            result = ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        }
        if (result != 0) {
            return result;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        // Whatever this process ignores or blocks (SIGPIPE, say) is not
        // passed on: the tool starts as it would from a login shell.
        result = ::posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (result == 0) {
            result = ::posix_spawnattr_setpgroup(&attributes, 0);
        }
        if (result == 0) {
            result = ::posix_spawnattr_setsigmask(&attributes, &none);
        }
        if (result == 0) {
            result = ::posix_spawnattr_setsigdefault(&attributes, &all);
        }
        return result;
    }
};

// Waits for the child to end, reaps it and reads how it ended. The child's
// pid stays ours until this returns, so signals sent to its group before it
// cannot reach a stranger that reused the number.
void reap(const Child& child, ToolOutput& output)
{
    siginfo_t info{};
    int result = 0;
    do {
        result = ::waitid(P_PIDFD, static_cast<id_t>(child.pidfd.get()), &info, WEXITED);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Someone else reaped it (SIGCHLD ignored process-wide): the status
        // is lost, and must not read as success.
        output.exitCode = -1;
        return;
    }
    if (info.si_code == CLD_EXITED) {
        output.exitCode = info.si_status;
    } else {
        output.signal = info.si_status;
    }
}

std::expected<Child, int> startChild(const ToolInvocation& invocation)
{
    if (!canBeHandedOver(invocation)) {
        return std::unexpected(EINVAL);
    }
    auto outputPipe = makePipe();
    if (!outputPipe) {
        return std::unexpected(outputPipe.error());
    }
    auto errorPipe = makePipe();
    if (!errorPipe) {
        return std::unexpected(errorPipe.error());
    }

    std::vector<char*> arguments;
    arguments.reserve(invocation.arguments.size() + 2);
    arguments.push_back(const_cast<char*>(invocation.executable.c_str()));
    for (const auto& argument : invocation.arguments) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    auto environment = ProcessToolRunner::baseEnvironment();
    for (const auto& [name, value] : invocation.environment) {
        environment.insert_or_assign(name, value);
    }
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [name, value] : environment) {
        entries.push_back(name + '=' + value);
    }
    std::vector<char*> environmentPointers;
    for (auto& entry : entries) {
        environmentPointers.push_back(entry.data());
    }
    environmentPointers.push_back(nullptr);

    SpawnResources spawn;
    if (const int result = spawn.prepare(outputPipe->write.get(), errorPipe->write.get());
        result != 0) {
        return std::unexpected(result);
    }
    pid_t pid = -1;
    // glibc reports a failed exec (a missing or non-executable program) as
    // the result of posix_spawn itself.
    if (const int result =
            ::posix_spawn(&pid, invocation.executable.c_str(), &spawn.actions, &spawn.attributes,
                          arguments.data(), environmentPointers.data());
        result != 0) {
        return std::unexpected(result);
    }
    outputPipe->write.reset();
    errorPipe->write.reset();

    Child child{pid, UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
                std::move(outputPipe->read), std::move(errorPipe->read)};
    if (!child.pidfd) {
        // Without a pidfd the child cannot be waited for safely; it has not
        // done anything yet that we would lose.
        const int error = errno;
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(error);
    }
    return child;
}

bool hasExited(int pidfd)
{
    pollfd entry{pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// Milliseconds for poll() until `moment` (boot time), in slices short
// enough to notice a suspend.
int pollTimeout(double moment, double now)
{
    const double seconds = std::min(moment - now, bootWaitSliceSeconds);
    if (!(seconds > 0)) {
        return 0;
    }
    return static_cast<int>(std::ceil(seconds * 1000.0));
}

// Waits up to `seconds` for the child behind `pidfd` to end.
void waitForExit(int pidfd, double seconds)
{
    const double until = BootClock::now() + seconds;
    for (;;) {
        const double now = BootClock::now();
        if (now >= until) {
            return;
        }
        pollfd entry{pidfd, POLLIN, 0};
        if (::poll(&entry, 1, pollTimeout(until, now)) > 0) {
            return;
        }
    }
}

// Ends a child whose caller has gone: the group already had SIGTERM; after
// the grace whatever is left gets SIGKILL, and the child is reaped.
void endInBackground(Child child, double grace)
{
    const pid_t pid = child.pid;
    try {
        std::thread([child = std::move(child), grace] {
            waitForExit(child.pidfd.get(), grace);
            ::kill(-child.pid, SIGKILL);
            ToolOutput ignored;
            reap(child, ignored);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: end it now instead. The pid is still ours
        // (the thread never ran), so waitpid finds exactly this child.
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// One output stream of the child.
class Stream {
public:
    Stream(UniqueFd fd, std::optional<std::size_t> limit)
        : m_fd(std::move(fd))
        , m_limit(limit)
    {
    }

    int fd() const { return m_fd.get(); }
    bool open() const { return static_cast<bool>(m_fd); }
    bool limitReached() const { return m_limitReached; }
    std::string take() { return std::move(m_bytes); }

    enum class Read { more, wouldBlock, ended };

    // One read(); the stream closes at its end or on an error.
    Read readOnce()
    {
        std::array<char, 64 * 1024> buffer;
        const ssize_t count = ::read(m_fd.get(), buffer.data(), buffer.size());
        if (count > 0) {
            append(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            return Read::more;
        }
        if (count < 0 && errno == EINTR) {
            return Read::more;
        }
        if (count < 0 && errno == EAGAIN) {
            return Read::wouldBlock;
        }
        m_fd.reset();
        return Read::ended;
    }

    // Reads what is in the pipe now, then closes it. Bounded by the pipe's
    // size: what the child wrote before it ended fits in the pipe, and a
    // grandchild that keeps writing must not keep us here.
    void drainAndClose()
    {
        if (!open()) {
            return;
        }
        const int flags = ::fcntl(m_fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(m_fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
            m_fd.reset();
            return;
        }
        const int capacity = ::fcntl(m_fd.get(), F_GETPIPE_SZ);
        const std::size_t budget = capacity > 0 ? static_cast<std::size_t>(capacity) : 1 << 20;
        const std::size_t start = m_seen;
        while (open() && m_seen - start < budget) {
            if (readOnce() != Read::more) {
                break;
            }
        }
        m_fd.reset();
    }

private:
    void append(std::string_view bytes)
    {
        m_seen += bytes.size();
        if (m_limit && m_bytes.size() + bytes.size() > *m_limit) {
            bytes = bytes.substr(0, *m_limit - m_bytes.size());
            m_limitReached = true;
        }
        m_bytes.append(bytes);
    }

    UniqueFd m_fd;
    std::optional<std::size_t> m_limit;
    std::string m_bytes;
    std::size_t m_seen = 0; // bytes read, kept or not
    bool m_limitReached = false;
};

} // namespace

const std::map<std::string, std::string>& ProcessToolRunner::baseEnvironment()
{
    static const std::map<std::string, std::string> environment{
        {"LANG", "en_US.UTF-8"},
        {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
    };
    return environment;
}

std::expected<ToolOutput, ToolRunError>
ProcessToolRunner::run(const ToolInvocation& invocation, std::chrono::duration<double> timeout,
                       std::stop_token stop) const
{
    if (stop.stop_requested()) {
        return std::unexpected(ToolRunError{ToolRunError::Kind::cancelled});
    }
    auto started = startChild(invocation);
    if (!started) {
        return std::unexpected(ToolRunError{ToolRunError::Kind::couldNotStart, started.error()});
    }
    Child child = std::move(*started);
    const double grace = std::max(0.0, m_options.terminationGrace.count());

    // A requested stop wakes the poll below at once. Without an eventfd the
    // loop still sees the request, one slice later.
    const UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const std::stop_callback onStop(stop, [fd = wake.get()] {
        if (fd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
        }
    });

    const double seconds = timeout.count();
    double deadline = BootClock::now() + (seconds > 0 ? seconds : 0.0);
    double killAt = never;
    enum class Phase { running, terminating, killed } phase = Phase::running;

    std::array<Stream, 2> streams{Stream(std::move(child.output), m_options.outputLimit),
                                  Stream(std::move(child.error), m_options.outputLimit)};
    ToolOutput output;

    const auto beginTermination = [&] {
        ::kill(-child.pid, SIGTERM);
        phase = Phase::terminating;
        killAt = BootClock::now() + grace;
    };

    for (;;) {
        if (stop.stop_requested()) {
            ::kill(-child.pid, SIGTERM);
            endInBackground(std::move(child), grace);
            return std::unexpected(ToolRunError{ToolRunError::Kind::cancelled});
        }
        const double now = BootClock::now();
        if (phase == Phase::running && now >= deadline) {
            // A child that ended just as the deadline passed did not time out.
            if (!hasExited(child.pidfd.get())) {
                output.timedOut = true;
                beginTermination();
            } else {
                deadline = never;
            }
        } else if (phase == Phase::terminating && now >= killAt) {
            ::kill(-child.pid, SIGKILL);
            phase = Phase::killed;
        }
        if (phase == Phase::running &&
            std::ranges::any_of(streams, [](const Stream& s) { return s.limitReached(); })) {
            beginTermination();
        }

        std::array<pollfd, 4> entries{};
        nfds_t count = 0;
        entries[count++] = {child.pidfd.get(), POLLIN, 0};
        if (wake) {
            entries[count++] = {wake.get(), POLLIN, 0};
        }
        std::array<Stream*, 4> streamOf{};
        for (auto& stream : streams) {
            if (stream.open()) {
                streamOf[count] = &stream;
                entries[count++] = {stream.fd(), POLLIN, 0};
            }
        }
        const double next = phase == Phase::running       ? deadline
                            : phase == Phase::terminating ? killAt
                                                          : never;
        if (::poll(entries.data(), count, pollTimeout(next, BootClock::now())) <= 0) {
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (streamOf[i] && entries[i].revents != 0) {
                streamOf[i]->readOnce();
            }
        }
        if (entries[0].revents != 0) {
            if (phase != Phase::running) {
                // Stragglers of a group we were ending go too. The child is
                // not reaped yet, so the group id cannot have been reused.
                ::kill(-child.pid, SIGKILL);
            }
            for (auto& stream : streams) {
                stream.drainAndClose();
            }
            reap(child, output);
            break;
        }
    }

    output.outputLimitReached =
        std::ranges::any_of(streams, [](const Stream& s) { return s.limitReached(); });
    output.standardOutput = streams[0].take();
    output.standardError = streams[1].take();
    return output;
}

} // namespace korvane::platform
