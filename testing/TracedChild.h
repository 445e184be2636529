#pragma once

// Runs part of a test in a forked child that this process traces system call
// by system call (ptrace), to stop it dead at a chosen call, as a power cut
// or a kill would, or to change the disk while it waits at one.
//
// The child stops on entering each system call of any of its threads; the
// calls are numbered from 1 in the order they are entered. `onCall` hears
// each one in this process while the child waits there, and may act on the
// disk before the call runs (a race made exact) or kill the child: the call
// is then skipped and the child dies with SIGKILL before it runs another
// instruction. The body's own text comes back when it finishes. `onCall`
// may instead ask for the kill once the call has returned: the child's
// other threads are held where they stop until it has, so the call is
// certain to have run and nothing else to have run after it, however the
// threads are scheduled on a busy machine.
//
// The body leaves with _exit, so nothing of the test process's exit handling
// (the leak check among it) runs in the child. Fork from the test's main
// thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

struct SystemCall {
    long number = -1; // __NR_...
    // The path arguments, in order, for calls that take paths; for a call on
    // a descriptor (write, fsync, ...) the path the descriptor was opened by,
    // when this child opened it with open, openat or creat.
    std::vector<std::string> paths;
    std::vector<std::uint64_t> args; // the six raw arguments

    // The name of the syscall ("unlinkat"), or its number in decimal.
    std::string name() const;
    // A call that changes a file system: writes, flushes, creates, renames,
    // links and removes.
    bool changesFiles() const;
};

struct TracedRun {
    std::uint64_t calls = 0; // system calls entered (the killed one included)
    bool killed = false;     // onCall asked for the kill and the child died of it
    // The body's text when it finished; none when it was killed or died.
    std::optional<std::string> text;
    std::vector<SystemCall> trace; // every call entered, when asked to keep them
};

enum class AtCall { goOn, kill, killOnReturn };

// Runs `body` in a traced child. `onCall` (may be empty) is called on entry to
// each system call with its number from 1. With `keepTrace` every call is
// kept in the result. Throws std::runtime_error when the child cannot be
// started or traced.
TracedRun runTraced(const std::function<std::string()>& body,
                    const std::function<AtCall(std::uint64_t index, const SystemCall&)>& onCall,
                    bool keepTrace = false);

// runTraced killing the child on entry to call `killAt` (never when zero).
TracedRun runKilledAt(const std::function<std::string()>& body, std::uint64_t killAt);

} // namespace korvane::testing
