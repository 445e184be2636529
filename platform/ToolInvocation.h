#pragma once

// One run of a system command-line tool: which program, with which arguments
// and which additions to the runner's fixed environment. Built by the tool
// catalogue and carried out by a ToolRunning.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace korvane::platform {

struct ToolInvocation {
    // Absolute path of the program. Started directly: never looked up in
    // PATH, never through a shell.
    std::string executable;
    // Handed to the program as they are: no quoting, no expansion, no
    // splitting.
    std::vector<std::string> arguments;
    // Added to the runner's base environment; a name given here replaces the
    // base value of that name.
    std::map<std::string, std::string> environment;

    // The executable's last path component followed by the arguments, joined
    // by single spaces: "tmutil listlocalsnapshots /". For logs and messages.
    std::string description() const;

    bool operator==(const ToolInvocation&) const = default;
};

} // namespace korvane::platform

template <> struct std::hash<korvane::platform::ToolInvocation> {
    std::size_t operator()(const korvane::platform::ToolInvocation& value) const noexcept;
};
