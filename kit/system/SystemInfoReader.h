#pragma once

// The facts of the running system: its distribution and version, its build,
// whether the machine has Apple silicon, and when it last started. Read from
// files, so tests point the reader at fixtures:
//
//   name      NAME of os-release (/etc/os-release, else /usr/lib/os-release),
//             "Linux" when missing or empty
//   version   VERSION_ID of os-release as it stands, empty when missing
//   build     BUILD_ID of os-release, else the kernel release
//             (/proc/sys/kernel/osrelease), else "unknown"
//   silicon   the device tree's "compatible" list names an "apple," machine
//   boot      the "btime" line of /proc/stat (whole seconds since 1970)
//
// Stateless; every call reads afresh and may run on any thread.

#include "records/SystemInfo.h"
#include "support/Date.h"

#include <optional>
#include <string>

namespace korvane {

struct SystemInfoReader {
    struct Sources {
        std::string osRelease = "/etc/os-release";
        std::string fallbackOSRelease = "/usr/lib/os-release";
        std::string kernelRelease = "/proc/sys/kernel/osrelease";
        std::string deviceTreeCompatible = "/proc/device-tree/compatible";
        std::string procStat = "/proc/stat";
    };

    Sources sources;

    // Never fails. The system is never macOS here: distributionName is
    // always filled and majorVersion and minorVersion are 0, so no recipe
    // minimum or verified release applies. isAppleSilicon is always filled.
    SystemInfo read() const;

    // False whenever the device tree cannot be read.
    bool isAppleSilicon() const;

    // None when /proc/stat has no usable btime line.
    std::optional<Date> bootTime() const;
};

} // namespace korvane
