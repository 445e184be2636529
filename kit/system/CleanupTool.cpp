#include "system/CleanupTool.h"

#include "system/SimulatorIdentifier.h"
#include "system/internal/SimctlInvocation.h"

namespace korvane::CleanupTool {

platform::ToolInvocation thinLocalSnapshots()
{
    return {"/usr/bin/tmutil", {"thinlocalsnapshots", "/"}, {}};
}

std::optional<platform::ToolInvocation>
simctlDeleteUnavailable(const std::string& developerDirectory)
{
    return internal::simctlInvocation(developerDirectory, {"delete", "unavailable"});
}

std::optional<platform::ToolInvocation> simctlDelete(const std::string& developerDirectory,
                                                     const std::string& identifier)
{
    if (!isSimulatorIdentifier(identifier)) {
        return std::nullopt;
    }
    return internal::simctlInvocation(developerDirectory, {"delete", identifier});
}

std::optional<platform::ToolInvocation> simctlRuntimeDelete(const std::string& developerDirectory,
                                                            const std::string& identifier)
{
    if (!isSimulatorIdentifier(identifier)) {
        return std::nullopt;
    }
    return internal::simctlInvocation(developerDirectory, {"runtime", "delete", identifier});
}

} // namespace korvane::CleanupTool
