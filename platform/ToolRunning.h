#pragma once

// Runs the system's command-line tools. Everything that starts a child process
// goes through this interface, so tests swap in FakeToolRunner
// (platform/testing/FakeToolRunner.h) and never start a real program.

#include "platform/ToolInvocation.h"
#include "platform/ToolOutput.h"
#include "platform/ToolRunError.h"

#include <chrono>
#include <expected>
#include <stop_token>

namespace korvane::platform {

class ToolRunning {
public:
    virtual ~ToolRunning() = default;

    // Starts `invocation`, collects both output streams and waits for the
    // child to end. When `timeout` passes first, the child is asked to
    // terminate and the output says timedOut. A non-zero exit status or a
    // time-out is an output, never an error; the errors are a program that
    // could not be started and a requested `stop`, after which the call
    // returns at once without waiting for the child.
    //
    // Blocks the calling thread; may be called from any number of threads at
    // once.
    virtual std::expected<ToolOutput, ToolRunError> run(const ToolInvocation& invocation,
                                                        std::chrono::duration<double> timeout,
                                                        std::stop_token stop = {}) const = 0;
};

} // namespace korvane::platform
