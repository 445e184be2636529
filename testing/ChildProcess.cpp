/*
 * Forks a child for a piece of a test and carries its text back through a pipe, with the exit
 * status deciding whether that text counts. Functions that need another identity or a private
 * mount namespace wrap the body in a lambda that makes the change first, inside the child.
 * startAsUser() hands the running child to its caller as a ChildRun, whose result() or destructor
 * reads and reaps it; the others wait at once. Looking up an account, waiting for a socket and
 * running the test again under unshare don't use the pipe.
 */
#include "testing/ChildProcess.h"

#include "testing/TestAccount.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace korvane::testing {

namespace {

// Starts `child` in a forked process; it returns the text to hand back, or none
// to report failure.
ChildRun started(const std::function<std::optional<std::string>()>& child)
{
    int pipeFds[2];
    // Close-on-exec keeps the pipe out of programs the body starts. A daemon left behind with the
    // write end open would keep the parent's read from ever reaching the end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return ChildRun(-1, -1);
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return ChildRun(-1, -1);
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        int status = 1;
        // No exception may leave this block: it would unwind into the test's own frames, which the
        // fork copied, and the test would go on twice.
        try {
            if (const auto text = child()) {
                std::size_t written = 0;
                // One write may take only part of the text, so the loop goes on from `written`. A
                // text larger than the pipe holds blocks here until the parent reads.
                while (written < text->size()) {
                    const ssize_t count =
                        ::write(pipeFds[1], text->data() + written, text->size() - written);
                    if (count <= 0) {
                        break;
                    }
                    written += static_cast<std::size_t>(count);
                }
                // An empty text skips the loop and still gives 0, so the parent gets an empty
                // string and not none.
                status = written == text->size() ? 0 : 1;
            }
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(pipeFds[1]);
    return ChildRun(pid, pipeFds[0]);
}

std::optional<std::string> forked(const std::function<std::optional<std::string>()>& child)
{
    return started(child).result();
}

} // namespace

ChildRun::ChildRun(int pid, int readFd)
    : m_pid(pid)
    , m_readFd(readFd)
{
}

// The source is left with -1, so its destructor does nothing and the child is waited for once.
ChildRun::ChildRun(ChildRun&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_readFd(std::exchange(other.m_readFd, -1))
{
}

ChildRun::~ChildRun()
{
    (void)result();
}

std::optional<std::string> ChildRun::result()
{
    // Also the way out after a failed pipe or fork, for a moved-from object and for a second call.
    if (m_pid < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    // Reading to the end comes before waitpid(): a child blocked on a full pipe would never exit,
    // and each side would wait for the other.
    for (;;) {
        const ssize_t count = ::read(m_readFd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(std::exchange(m_readFd, -1));
    const pid_t pid = std::exchange(m_pid, -1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> runInChildProcess(const std::function<std::string()>& body)
{
    return forked([&]() -> std::optional<std::string> { return body(); });
}

std::optional<std::string> runWithoutPrivileges(const std::function<std::string()>& body)
{
    // Without a fork, what the body changes stays changed in the test process, and its exceptions
    // reach the caller.
    if (::geteuid() != 0) {
        return body();
    }
    return forked([&]() -> std::optional<std::string> {
        // The user id goes last, since without root the process may no longer change its groups.
        // Setting the real, effective and saved ids together leaves no way back to root.
        if (::setgroups(0, nullptr) != 0 ||
            ::setresgid(unprivilegedUserID, unprivilegedUserID, unprivilegedUserID) != 0 ||
            ::setresuid(unprivilegedUserID, unprivilegedUserID, unprivilegedUserID) != 0) {
            return std::nullopt;
        }
        return body();
    });
}

std::optional<std::string> runAsUser(std::uint32_t uid, std::uint32_t gid,
                                     const std::function<std::string()>& body)
{
    return startAsUser(uid, gid, body).result();
}

ChildRun startAsUser(std::uint32_t uid, std::uint32_t gid, const std::function<std::string()>& body)
{
    // Capturing by reference holds even though the parent doesn't wait: the child runs the body
    // within this call, on its own copy of the memory.
    return started([&]() -> std::optional<std::string> {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            // A text and not none, so the child exits with 0 and the message gets to the caller.
            return "could not switch user";
        }
        return body();
    });
}

std::expected<SpareAccount, std::string> spareAccount()
{
    for (const char* name : {"backup", "man", "mail"}) {
        if (accountMakingForced()) {
            break;
        }
        const passwd* account = ::getpwnam(name);
        struct stat status {};
        // lstat() doesn't follow links, so an account whose home is a symbolic link is passed
        // over, as is one with user id 0.
        if (account == nullptr || account->pw_uid == 0 || account->pw_dir == nullptr ||
            ::lstat(account->pw_dir, &status) != 0 || !S_ISDIR(status.st_mode)) {
            continue;
        }
        const group* found = ::getgrgid(account->pw_gid);
        if (found == nullptr) {
            continue;
        }
        return SpareAccount{account->pw_uid, account->pw_gid, account->pw_dir, found->gr_name};
    }
    return accountForThisRun();
}

bool waitForSocket(const std::string& path)
{
    for (int i = 0; i < 500; ++i) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::optional<std::string> runWithPrivateMounts(const std::function<bool()>& prepare,
                                                const std::function<std::string()>& body)
{
    return forked([&]() -> std::optional<std::string> {
        // The new namespace starts with the old one's propagation, so mounts are made private
        // before `prepare` runs; otherwise they could spread back to the system.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !prepare()) {
            return std::nullopt;
        }
        return body();
    });
}

bool insideMountNamespace()
{
    if (std::getenv("KORVANE_INSIDE_MOUNT_NAMESPACE")) {
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For process 1234 without root this gives "KORVANE_INSIDE_MOUNT_NAMESPACE=1 unshare -rm
    // --propagation private /proc/1234/exe --gtest_filter=Suite.Name". The -r maps the user to
    // root in a user namespace, which mounting needs. The number is spelled out because /proc/self
    // would mean the process that looks it up. Call this from a running test only: outside one,
    // `test` is null.
    const std::string command = std::string("KORVANE_INSIDE_MOUNT_NAMESPACE=1 unshare ") +
                                (::geteuid() == 0 ? "-m" : "-rm") +
                                " --propagation private /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter=" + test->test_suite_name() + "." +
                                test->name();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return false;
}

} // namespace korvane::testing
