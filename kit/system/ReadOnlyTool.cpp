#include "system/ReadOnlyTool.h"

#include "system/internal/SimctlInvocation.h"

namespace korvane::ReadOnlyTool {

platform::ToolInvocation listLocalSnapshots()
{
    return {"/usr/bin/tmutil", {"listlocalsnapshots", "/"}, {}};
}

platform::ToolInvocation timeMachineDestinations()
{
    return {"/usr/bin/tmutil", {"destinationinfo", "-X"}, {}};
}

platform::ToolInvocation diskutilAPFSList()
{
    return {"/usr/sbin/diskutil", {"apfs", "list", "-plist"}, {}};
}

platform::ToolInvocation diskutilDataVolumeInfo()
{
    return {"/usr/sbin/diskutil", {"info", "-plist", "/System/Volumes/Data"}, {}};
}

platform::ToolInvocation fdesetupStatus()
{
    return {"/usr/bin/fdesetup", {"isactive"}, {}};
}

std::optional<platform::ToolInvocation> pkgutilFileInfo(const std::string& path)
{
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return platform::ToolInvocation{"/usr/sbin/pkgutil", {"--file-info", path}, {}};
}

std::optional<platform::ToolInvocation> simctlRuntimeList(const std::string& developerDirectory)
{
    return internal::simctlInvocation(developerDirectory, {"runtime", "list", "-j"});
}

std::optional<platform::ToolInvocation> simctlDeviceList(const std::string& developerDirectory)
{
    return internal::simctlInvocation(developerDirectory, {"list", "devices", "-j"});
}

} // namespace korvane::ReadOnlyTool
