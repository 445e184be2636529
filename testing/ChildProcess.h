#pragma once

// Runs part of a test in a forked child process, for what the test process
// itself must not do: give up root to meet Unix permissions, or mount a file
// system in a private mount namespace that disappears with the child.
//
// The body runs in the child and returns a text (its findings, for the test
// to check in the parent); the child leaves with _exit, so nothing of the
// test process's exit handling runs twice.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace korvane::testing {

// The body's text, or none when the child did not finish normally.
std::optional<std::string> runInChildProcess(const std::function<std::string()>& body);

// The user and group id the unprivileged children run as ("nobody").
inline constexpr unsigned unprivilegedUserID = 65534;

// Runs `body` where Unix permissions bind: in this process when it is not
// root, otherwise in a child that has switched to the unprivileged user. The
// files the body reads must be reachable by that user. None when switching
// fails or the child dies.
std::optional<std::string> runWithoutPrivileges(const std::function<std::string()>& body);

// Runs `body` in a child that has switched to the user `uid` and group `gid`
// (root only). The body's text, "could not switch user" when switching
// fails, none when the child dies.
std::optional<std::string> runAsUser(std::uint32_t uid, std::uint32_t gid,
                                     const std::function<std::string()>& body);

// A child started and not yet waited for.
class ChildRun {
public:
    ChildRun(int pid, int readFd);
    ChildRun(ChildRun&& other) noexcept;
    ChildRun& operator=(ChildRun&&) = delete;
    ~ChildRun(); // waits for the child if result() was not called

    // Waits for the child: its body's text, or none when it did not finish
    // normally. Once only.
    std::optional<std::string> result();

private:
    int m_pid;
    int m_readFd;
};

// runAsUser, started at once and waited for by result(). Several children
// run side by side this way, all forked from the calling thread: a fork while
// another thread of the test holds an allocator lock could leave the child
// stuck on it.
ChildRun startAsUser(std::uint32_t uid, std::uint32_t gid,
                     const std::function<std::string()>& body);

// An ordinary account of the system whose home folder exists ("backup",
// "man" or "mail"), to stand in for a person: tests cover its home with a
// fresh file system in a private mount namespace, so nothing of the real
// folder is seen or touched. Where the system has none of them (or
// accountMakingForced()), root gets an account made for this test run
// (accountForThisRun() in testing/TestAccount.h); the error says why there is
// none: not root, or making it failed.
struct SpareAccount {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::string home;
    std::string group; // the name of its group
};
std::expected<SpareAccount, std::string> spareAccount();

// Waits up to 5 s for a process just started to make its listening socket at
// `path`; whether it did.
bool waitForSocket(const std::string& path);

// Runs `body` in a child with a private mount namespace, in which
// `prepare` (also run in the child) may mount file systems. None when the
// namespace cannot be made (not root, or no CAP_SYS_ADMIN), the preparation
// returns false, or the child dies.
std::optional<std::string> runWithPrivateMounts(const std::function<bool()>& prepare,
                                                const std::function<std::string()>& body);

// Runs the current test again in a fresh copy of this test program inside a
// private mount namespace (unshare), for a test that mounts file systems of
// its own after threads have started, where forking would be unsafe. True
// when called from that copy, which then does the work; false in the
// caller, whose test fails when the copy's does.
bool insideMountNamespace();

} // namespace korvane::testing
