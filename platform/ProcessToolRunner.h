#pragma once

// The live ToolRunning: starts the program as a child process with
// posix_spawn.
//
// The child gets
//   - exactly the environment PATH=/usr/bin:/bin:/usr/sbin:/sbin and
//     LANG=en_US.UTF-8, with the invocation's entries added (an entry of the
//     invocation wins); nothing of this process's environment;
//   - standard input from /dev/null, standard output and standard error on
//     two pipes, and no other descriptor of this process;
//   - a process group of its own, default signal handling and an empty
//     signal mask.
//
// Both pipes and a pidfd of the child are watched together with poll(), so a
// child that fills one pipe while we wait on the other cannot dead-lock the
// run, and the end of the child is seen without racing against another
// reaper. The run ends when the child has exited: what is still in the pipes
// then is read, and a grandchild that keeps a pipe open does not hold the run.
//
// At the deadline the whole process group gets SIGTERM, and SIGKILL when it is
// still there after the grace period. Deadlines count in boot time, so time
// spent suspended counts. A requested stop token ends the group the same way,
// but in the background: the cancelled caller returns at once.
//
// Holds no mutable state: one runner may be shared by every thread.

#include "platform/ToolRunning.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace korvane::platform {

class ProcessToolRunner final : public ToolRunning {
public:
    struct Options {
        // How long the process group has after SIGTERM before SIGKILL.
        std::chrono::duration<double> terminationGrace{2.0};
        // Most bytes kept of each output stream; none keeps everything. A
        // stream that goes past it ends the child (outputLimitReached).
        std::optional<std::size_t> outputLimit;
    };

    ProcessToolRunner() = default;
    explicit ProcessToolRunner(Options options)
        : m_options(options)
    {
    }

    // The environment every child starts from.
    static const std::map<std::string, std::string>& baseEnvironment();

    std::expected<ToolOutput, ToolRunError> run(const ToolInvocation& invocation,
                                                std::chrono::duration<double> timeout,
                                                std::stop_token stop = {}) const override;

private:
    Options m_options;
};

} // namespace korvane::platform
