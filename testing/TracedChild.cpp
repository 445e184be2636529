#include "testing/TracedChild.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::testing {

namespace {

struct CallShape {
    const char* name;
    std::vector<int> pathArguments;
    bool changesFiles;
};

const std::map<long, CallShape>& callShapes()
{
    static const std::map<long, CallShape> shapes{
        {SYS_read, {"read", {}, false}},
        {SYS_pread64, {"pread64", {}, false}},
        {SYS_write, {"write", {}, true}},
        {SYS_pwrite64, {"pwrite64", {}, true}},
        {SYS_writev, {"writev", {}, true}},
        {SYS_pwritev, {"pwritev", {}, true}},
        {SYS_pwritev2, {"pwritev2", {}, true}},
        {SYS_fsync, {"fsync", {}, true}},
        {SYS_fdatasync, {"fdatasync", {}, true}},
        {SYS_syncfs, {"syncfs", {}, true}},
        {SYS_sync, {"sync", {}, true}},
        {SYS_ftruncate, {"ftruncate", {}, true}},
        {SYS_fallocate, {"fallocate", {}, true}},
        {SYS_truncate, {"truncate", {0}, true}},
        {SYS_open, {"open", {0}, false}},
        {SYS_openat, {"openat", {1}, false}},
        {SYS_creat, {"creat", {0}, true}},
        {SYS_unlink, {"unlink", {0}, true}},
        {SYS_unlinkat, {"unlinkat", {1}, true}},
        {SYS_rmdir, {"rmdir", {0}, true}},
        {SYS_rename, {"rename", {0, 1}, true}},
        {SYS_renameat, {"renameat", {1, 3}, true}},
        {SYS_renameat2, {"renameat2", {1, 3}, true}},
        {SYS_mkdir, {"mkdir", {0}, true}},
        {SYS_mkdirat, {"mkdirat", {1}, true}},
        {SYS_link, {"link", {0, 1}, true}},
        {SYS_linkat, {"linkat", {1, 3}, true}},
        {SYS_symlink, {"symlink", {0, 1}, true}},
        {SYS_symlinkat, {"symlinkat", {0, 2}, true}},
        {SYS_fchmod, {"fchmod", {}, true}},
        {SYS_fchmodat, {"fchmodat", {1}, true}},
        {SYS_fchown, {"fchown", {}, true}},
        {SYS_fchownat, {"fchownat", {1}, true}},
        {SYS_utimensat, {"utimensat", {1}, true}},
        {SYS_newfstatat, {"newfstatat", {1}, false}},
        {SYS_statx, {"statx", {1}, false}},
        {SYS_stat, {"stat", {0}, false}},
        {SYS_lstat, {"lstat", {0}, false}},
        {SYS_fstat, {"fstat", {}, false}},
        {SYS_access, {"access", {0}, false}},
        {SYS_faccessat, {"faccessat", {1}, false}},
        {SYS_faccessat2, {"faccessat2", {1}, false}},
        {SYS_readlink, {"readlink", {0}, false}},
        {SYS_readlinkat, {"readlinkat", {1}, false}},
        {SYS_getdents64, {"getdents64", {}, false}},
        {SYS_close, {"close", {}, false}},
        {SYS_flock, {"flock", {}, false}},
        {SYS_fcntl, {"fcntl", {}, false}},
        {SYS_lseek, {"lseek", {}, false}},
        {SYS_mmap, {"mmap", {}, false}},
        {SYS_munmap, {"munmap", {}, false}},
        {SYS_getrandom, {"getrandom", {}, false}},
        {SYS_clock_gettime, {"clock_gettime", {}, false}},
    };
    return shapes;
}

// The NUL-terminated text at `address` in the traced task, at most 4096
// bytes; empty when it cannot be read.
std::string textAt(pid_t task, std::uint64_t address)
{
    std::string text;
    if (address == 0) {
        return text;
    }
    while (text.size() < 4096) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, task, address + text.size(), nullptr);
        if (errno != 0) {
            return text;
        }
        const auto* bytes = reinterpret_cast<const char*>(&word);
        for (std::size_t i = 0; i < sizeof word; ++i) {
            if (bytes[i] == '\0') {
                return text;
            }
            text.push_back(bytes[i]);
        }
    }
    return text;
}

// The calls that name their file by a descriptor in their first argument.
bool takesDescriptor(long number)
{
    switch (number) {
    case SYS_read:
    case SYS_pread64:
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_syncfs:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_fstat:
    case SYS_fchmod:
    case SYS_fchown:
    case SYS_flock:
        return true;
    default:
        return false;
    }
}

bool opensFile(long number)
{
    return number == SYS_open || number == SYS_openat || number == SYS_creat;
}

// The stop's syscall information; none when it cannot be read.
std::optional<__ptrace_syscall_info> stopInfo(pid_t task)
{
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, task, sizeof info, &info) <= 0) {
        return std::nullopt;
    }
    return info;
}

// The call a task is entering, from its stop's information.
SystemCall enteredCall(pid_t task, const __ptrace_syscall_info& info)
{
    SystemCall call;
    call.number = static_cast<long>(info.entry.nr);
    call.args.assign(std::begin(info.entry.args), std::end(info.entry.args));
    const auto shape = callShapes().find(call.number);
    if (shape != callShapes().end()) {
        for (const int argument : shape->second.pathArguments) {
            call.paths.push_back(textAt(task, info.entry.args[argument]));
        }
    }
    return call;
}

void sendResult(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace

std::string SystemCall::name() const
{
    const auto shape = callShapes().find(number);
    return shape != callShapes().end() ? shape->second.name : std::to_string(number);
}

bool SystemCall::changesFiles() const
{
    if (number == SYS_openat || number == SYS_open) {
        const std::uint64_t flags = args.at(number == SYS_openat ? 2 : 1);
        return (flags & (O_CREAT | O_TRUNC)) != 0;
    }
    const auto shape = callShapes().find(number);
    return shape != callShapes().end() && shape->second.changesFiles;
}

TracedRun runTraced(const std::function<std::string()>& body,
                    const std::function<AtCall(std::uint64_t, const SystemCall&)>& onCall,
                    bool keepTrace)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the traced child");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error("could not fork the traced child");
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || ::raise(SIGSTOP) != 0) {
            ::_exit(2);
        }
        int status = 0;
        try {
            sendResult(pipeFds[1], body());
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(pipeFds[1]);

    int status = 0;
    if (::waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) {
        ::close(pipeFds[0]);
        throw std::runtime_error("the traced child did not stop");
    }
    const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL;
    if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, options) != 0 ||
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) != 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, __WALL);
        ::close(pipeFds[0]);
        throw std::runtime_error("could not trace the child");
    }

    TracedRun run;
    bool killing = false;
    std::set<pid_t> tasks{pid};
    // The path each open descriptor was opened by (as the call named it),
    // and the open each task is in, to name the files of calls that take a
    // descriptor. Descriptors made otherwise (dup, sockets) stay unnamed.
    std::map<std::uint64_t, std::string> descriptorPaths;
    std::map<pid_t, std::string> opening;
    // The task whose call is to return before the kill, and the tasks held
    // stopped until it has.
    std::optional<pid_t> returning;
    std::vector<pid_t> held;
    for (;;) {
        const pid_t task = ::waitpid(-1, &status, __WALL);
        if (task < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            tasks.erase(task);
            if (task == pid) {
                run.killed = killing && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                    std::string text;
                    char buffer[4096];
                    ssize_t count = 0;
                    while ((count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
                        text.append(buffer, static_cast<std::size_t>(count));
                    }
                    run.text = std::move(text);
                }
                break;
            }
            continue;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        tasks.insert(task);
        const int signal = WSTOPSIG(status);
        const int event = status >> 16;
        int deliver = 0;
        if (signal == (SIGTRAP | 0x80)) {
            const auto info = stopInfo(task);
            if (returning && !killing) {
                if (task != *returning) {
                    // Held where it stopped: it runs no further before the kill.
                    held.push_back(task);
                    continue;
                }
                if (info && info->op == PTRACE_SYSCALL_INFO_EXIT) {
                    ::kill(pid, SIGKILL);
                    killing = true;
                    for (const pid_t other : held) {
                        ::ptrace(PTRACE_SYSCALL, other, nullptr, nullptr);
                    }
                    held.clear();
                }
            }
            if (info && info->op == PTRACE_SYSCALL_INFO_EXIT) {
                const auto open = opening.find(task);
                if (open != opening.end()) {
                    if (!info->exit.is_error) {
                        descriptorPaths[static_cast<std::uint64_t>(info->exit.rval)] =
                            open->second;
                    }
                    opening.erase(open);
                }
            } else if (info && info->op == PTRACE_SYSCALL_INFO_ENTRY && !killing) {
                SystemCall call = enteredCall(task, *info);
                if (opensFile(call.number) && !call.paths.empty()) {
                    opening[task] = call.paths[0];
                } else if (call.number == SYS_close) {
                    descriptorPaths.erase(call.args[0]);
                } else if (takesDescriptor(call.number)) {
                    const auto named = descriptorPaths.find(call.args[0]);
                    if (named != descriptorPaths.end()) {
                        call.paths.push_back(named->second);
                    }
                }
                ++run.calls;
                const AtCall next = onCall ? onCall(run.calls, call) : AtCall::goOn;
                if (keepTrace) {
                    run.trace.push_back(std::move(call));
                }
                if (next == AtCall::killOnReturn) {
                    returning = task;
                } else if (next == AtCall::kill) {
                    // The call is skipped and the whole child dies before it
                    // runs another instruction.
#if defined(__x86_64__)
                    ::ptrace(PTRACE_POKEUSER, task, offsetof(struct user, regs.orig_rax), -1L);
#endif
                    ::kill(pid, SIGKILL);
                    killing = true;
                }
            }
        } else if (event == PTRACE_EVENT_CLONE || signal == SIGSTOP) {
            // A new thread reported, or a new thread's first stop.
        } else {
            deliver = signal;
        }
        ::ptrace(PTRACE_SYSCALL, task, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    ::close(pipeFds[0]);
    return run;
}

TracedRun runKilledAt(const std::function<std::string()>& body, std::uint64_t killAt)
{
    return runTraced(body, [killAt](std::uint64_t index, const SystemCall&) {
        return index == killAt ? AtCall::kill : AtCall::goOn;
    });
}

} // namespace korvane::testing
