#pragma once

// The invocations of system tools that remove data, with the time-out their
// callers pass to ToolRunning::run(). See ReadOnlyTool.h for the simulator
// tool's folder.

#include "platform/ToolInvocation.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvane::CleanupTool {

// /usr/bin/tmutil thinlocalsnapshots /
platform::ToolInvocation thinLocalSnapshots();
inline constexpr std::chrono::seconds thinLocalSnapshotsTimeout{120};

// simctl delete unavailable
std::optional<platform::ToolInvocation>
simctlDeleteUnavailable(const std::string& developerDirectory);

// simctl delete <identifier>: one simulator device; none when the identifier
// fails isSimulatorIdentifier(), as below.
std::optional<platform::ToolInvocation> simctlDelete(const std::string& developerDirectory,
                                                     const std::string& identifier);

// simctl runtime delete <identifier>; none when the identifier fails
// isSimulatorIdentifier() (tested before the tool is looked for), so the tool
// is never handed anything else.
std::optional<platform::ToolInvocation> simctlRuntimeDelete(const std::string& developerDirectory,
                                                            const std::string& identifier);
inline constexpr std::chrono::seconds simctlDeleteTimeout{600};

} // namespace korvane::CleanupTool
