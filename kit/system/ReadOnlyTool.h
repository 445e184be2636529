#pragma once

// The invocations of system tools that only read the system's state, with the
// time-out their callers pass to ToolRunning::run(). Each is carried out
// through a ToolRunning; on this system the tools at these fixed paths are
// usually missing, the run fails to start, and each caller takes its fallback.
//
// The simulator tool lives inside the developer tools' folder the caller
// passes; its invocations add DEVELOPER_DIR and are none when
// usr/bin/simctl there is not an executable file.

#include "platform/ToolInvocation.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvane::ReadOnlyTool {

// /usr/bin/tmutil listlocalsnapshots /
platform::ToolInvocation listLocalSnapshots();
inline constexpr std::chrono::seconds listLocalSnapshotsTimeout{20};

// /usr/bin/tmutil destinationinfo -X: the backup destinations as a property list.
platform::ToolInvocation timeMachineDestinations();
inline constexpr std::chrono::seconds timeMachineDestinationsTimeout{10};

// /usr/sbin/diskutil apfs list -plist
platform::ToolInvocation diskutilAPFSList();
inline constexpr std::chrono::seconds diskutilAPFSListTimeout{20};

// /usr/sbin/diskutil info -plist /System/Volumes/Data: the data volume's name.
platform::ToolInvocation diskutilDataVolumeInfo();
inline constexpr std::chrono::seconds diskutilDataVolumeInfoTimeout{20};

// /usr/bin/fdesetup isactive
platform::ToolInvocation fdesetupStatus();
inline constexpr std::chrono::seconds fdesetupStatusTimeout{10};

// /usr/sbin/pkgutil --file-info <path>; none unless `path` begins with "/"
// and holds no NUL character.
std::optional<platform::ToolInvocation> pkgutilFileInfo(const std::string& path);
inline constexpr std::chrono::seconds pkgutilFileInfoTimeout{10};

// simctl runtime list -j
std::optional<platform::ToolInvocation> simctlRuntimeList(const std::string& developerDirectory);
// simctl list devices -j
std::optional<platform::ToolInvocation> simctlDeviceList(const std::string& developerDirectory);
inline constexpr std::chrono::seconds simctlListTimeout{60};

} // namespace korvane::ReadOnlyTool
