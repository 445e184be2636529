#pragma once

// The scan's measurement of the two simulator recipes: the runtimes
// (`simulatorRuntimes` probe) and the devices (`simulatorDevices` probe).
// Each asks the simulator tool (ReadOnlyTool.h) through the tool runner and
// falls back to the disk when the tool gives nothing usable, as on a system
// without the developer tools.
//
// The scanner builds one per scan with its environment and hands it the two
// operations of its own that the probes build on: the directory-size probe
// and the child listing.
//
// Items carry in toolIdentifier the name the clean-up later hands the tool:
// a runtime's identifier only when it passes isSimulatorIdentifier(), a
// device's folder name (its UDID). Stateless between calls; several probes may
// run at once on different threads.

#include "paths/PathContext.h"
#include "records/RuleScanResult.h"
#include "sizing/DirectorySizer.h"
#include "system/SimulatorRuntime.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

namespace platform {
class ToolRunning;
}

struct SimulatorProbe {
    // The developer tools' folder; none when they are not installed.
    std::optional<std::string> developerDirectory;
    const platform::ToolRunning* tools = nullptr; // required; outlives the probe
    PathContext context;                          // recipe paths expand against it
    DirectorySizer sizer;
    // The scanner's directory-size probe over `places` (unlistable flag
    // false). May throw CancellationError. Required.
    std::function<RuleScanResult(const ClassificationRule& rule,
                                 const std::vector<std::string>& places, std::stop_token stop)>
        measureDirectorySize;
    // The scanner's child listing of a folder: the children's paths in
    // ascending order of name, or none when the folder could not be listed
    // (missing, refused, unreadable). Required.
    std::function<std::optional<std::vector<std::string>>(const std::string& folder)> listChildren;

    // From the tool's runtime list (60 s time-out): one item per runtime in
    // the list's order, status measured, the tool's sizes and dates, a note
    // that they come from the tool. When the tool is missing, fails, times
    // out or lists no runtime: measureRuntimeFolders(). Throws only what
    // that throws (above all CancellationError).
    RuleScanResult measureSimulatorRuntimes(const ClassificationRule& rule,
                                            std::stop_token stop = {}) const;

    // The runtime recipe measured on disk: every path of the recipe expanded
    // (at most 20,000 matches each) and measured by the directory-size probe;
    // nothing is eligible (only the tool can remove a runtime), no subjects,
    // and when something was measured, a note that the tool isn't available.
    RuleScanResult measureRuntimeFolders(const ClassificationRule& rule,
                                         std::stop_token stop = {}) const;

    // One folder per device in the recipe's first path (not expanded for
    // wildcards), each named by its UDID; other entries are skipped. With the
    // tool's device list (60 s time-out), a device is labelled
    // "name (runtime)" and eligible when the tool reports it unavailable;
    // without it every folder is "Simulator <first 8 of its UDID>", nothing
    // is eligible and a note says why. A folder that cannot be sized is left
    // out. notPresent when nothing was measured; the folder missing or
    // unlistable is notPresent without running the tool. Throws only
    // CancellationError, checked before each folder and inside the sizer.
    RuleScanResult measureSimulatorDevices(const ClassificationRule& rule,
                                           std::stop_token stop = {}) const;

    // The item of one runtime from the tool's list, its size added to `total`
    // (one item, the size when known, nothing else).
    static FindingItem runtimeItem(const SimulatorRuntime& runtime, SizeMeasurement& total);
};

} // namespace korvane
