#pragma once

// Why a tool run gave no output.

#include <string>

namespace korvane::platform {

struct ToolRunError {
    enum class Kind {
        // The program could not be started: it is missing, not executable,
        // refused by the system, or the invocation cannot be handed to it
        // (a relative executable path, a NUL character, a bad environment
        // name). Callers take their fallback, as for a tool that does not
        // exist on this system.
        couldNotStart,
        // The caller's stop token was requested. The child was asked to
        // terminate and is ended in the background; its output is gone.
        cancelled,
    };

    Kind kind = Kind::couldNotStart;
    // The system's error number for couldNotStart (ENOENT for a missing
    // program, EACCES for one that may not be run, EINVAL for an invocation
    // that cannot be handed over); 0 otherwise.
    int systemError = 0;

    std::string description() const;

    bool operator==(const ToolRunError&) const = default;
};

} // namespace korvane::platform
