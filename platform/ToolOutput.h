#pragma once

// What a finished tool run gives back. The runner never judges the output:
// the caller decides what an exit status means.

#include <string>

namespace korvane::platform {

struct ToolOutput {
    // The child's exit status; 0 when it was ended by a signal.
    int exitCode = 0;
    // The signal that ended the child, 0 when it exited by itself.
    int signal = 0;
    // The bytes the child wrote, complete (up to the runner's output limit)
    // and undecoded.
    std::string standardOutput;
    std::string standardError;
    // The deadline passed while the child was still running; it was asked to
    // terminate (and killed when it did not).
    bool timedOut = false;
    // A stream went past the runner's output limit: the child was ended like
    // at a deadline and the streams hold only their first bytes.
    bool outputLimitReached = false;

    // The child exited by itself with status 0, within its deadline and with
    // all of its output.
    bool succeeded() const
    {
        return signal == 0 && exitCode == 0 && !timedOut && !outputLimitReached;
    }

    bool operator==(const ToolOutput&) const = default;
};

} // namespace korvane::platform
