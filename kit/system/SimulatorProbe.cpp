#include "system/SimulatorProbe.h"

#include "paths/PathTemplate.h"
#include "paths/PathText.h"
#include "platform/ToolRunning.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "system/ReadOnlyTool.h"
#include "system/SimulatorIdentifier.h"
#include "system/SimulatorInventory.h"

#include <map>

namespace korvane {

namespace {

// Where the system keeps runtimes when the tool names no path.
constexpr std::string_view defaultRuntimeImages = "/Library/Developer/CoreSimulator/Images";
constexpr std::size_t expansionLimit = 20'000;

// The tool's standard output when it ran to a clean end.
std::optional<std::string> usableOutput(const platform::ToolRunning& tools,
                                        const std::optional<platform::ToolInvocation>& invocation,
                                        std::stop_token stop)
{
    if (!invocation) {
        return std::nullopt;
    }
    auto output = tools.run(*invocation, ReadOnlyTool::simctlListTimeout, std::move(stop));
    if (!output || !output->succeeded()) {
        return std::nullopt;
    }
    return std::move(output->standardOutput);
}

RuleScanResult notPresent(const ClassificationRule& rule)
{
    return RuleScanResult{
        rule, MeasurementStatus::notPresent, SizeMeasurement::zero(), {}, {}, std::nullopt};
}

} // namespace

FindingItem SimulatorProbe::runtimeItem(const SimulatorRuntime& runtime, SizeMeasurement& total)
{
    const std::int64_t bytes = runtime.sizeBytes.value_or(0);
    const bool removable = isSimulatorIdentifier(runtime.identifier);

    FindingItem item;
    item.url = runtime.path.value_or(std::string(defaultRuntimeImages));
    item.label = runtime.displayName();
    if (runtime.build) {
        item.label += " (" + *runtime.build + ")";
    }
    item.logicalBytes = bytes;
    item.allocatedBytes = bytes;
    item.lastUsed = runtime.lastUsed;
    if (removable) {
        item.toolIdentifier = runtime.identifier;
    }
    item.status = runtime.sizeBytes ? MeasurementStatus::measured : MeasurementStatus::partial;
    item.isEligible = removable && runtime.deletable;

    SizeMeasurement added = SizeMeasurement::zero();
    added.logicalBytes = bytes;
    added.allocatedBytes = bytes;
    added.itemCount = 1;
    total.add(added);
    return item;
}

RuleScanResult SimulatorProbe::measureSimulatorRuntimes(const ClassificationRule& rule,
                                                        std::stop_token stop) const
{
    const auto invocation =
        developerDirectory ? ReadOnlyTool::simctlRuntimeList(*developerDirectory) : std::nullopt;
    const auto output = usableOutput(*tools, invocation, stop);
    const auto runtimes =
        output ? SimulatorInventory::runtimes(*output) : std::vector<SimulatorRuntime>{};
    if (runtimes.empty()) {
        return measureRuntimeFolders(rule, std::move(stop));
    }

    RuleScanResult result{rule, MeasurementStatus::measured, SizeMeasurement::zero(), {}, {}, {}};
    for (const SimulatorRuntime& runtime : runtimes) {
        result.items.push_back(runtimeItem(runtime, result.measurement));
        result.subjects.push_back(runtime.displayName());
    }
    result.note = localized("Sizes and last use reported by Xcode's simctl.",
                            "Note on simulator runtimes measured by the developer tool");
    return result;
}

RuleScanResult SimulatorProbe::measureRuntimeFolders(const ClassificationRule& rule,
                                                     std::stop_token stop) const
{
    std::vector<std::string> places;
    for (const std::string& path : rule.paths) {
        auto matches = PathTemplate{path}.resolve(context, expansionLimit);
        places.insert(places.end(), std::make_move_iterator(matches.begin()),
                      std::make_move_iterator(matches.end()));
    }
    RuleScanResult result = measureDirectorySize(rule, places, std::move(stop));
    for (FindingItem& item : result.items) {
        item.isEligible = false;
    }
    result.subjects.clear();
    if (hasSize(result.status)) {
        result.note = localized(
            "Xcode's simctl isn't available, so Korvane can measure these runtimes but not "
            "remove them. Use Xcode ▸ Settings ▸ Components.",
            "Note on simulator runtimes measured on disk because the developer tool is missing");
    }
    return result;
}

RuleScanResult SimulatorProbe::measureSimulatorDevices(const ClassificationRule& rule,
                                                       std::stop_token stop) const
{
    if (rule.paths.empty()) {
        return notPresent(rule);
    }
    const auto folder = context.expand(rule.paths.front());
    const auto children = folder ? listChildren(*folder) : std::nullopt;
    if (!children) {
        return notPresent(rule);
    }

    std::map<std::string, SimulatorDevice> devices;
    bool toolListed = false;
    const auto invocation =
        developerDirectory ? ReadOnlyTool::simctlDeviceList(*developerDirectory) : std::nullopt;
    if (const auto output = usableOutput(*tools, invocation, stop)) {
        for (SimulatorDevice& device : SimulatorInventory::devices(*output)) {
            // A later listing of the same device replaces an earlier one.
            std::string udid = device.udid;
            devices.insert_or_assign(std::move(udid), std::move(device));
        }
        toolListed = true;
    }

    RuleScanResult result{rule, MeasurementStatus::measured, SizeMeasurement::zero(), {}, {}, {}};
    for (const std::string& child : *children) {
        const std::string name(lastPathComponent(child));
        if (!isSimulatorIdentifier(name)) {
            continue;
        }
        throwIfCancelled(stop);
        const auto measurement = sizer.measure(child, stop);
        if (!measurement) {
            continue;
        }
        result.measurement.add(*measurement);

        FindingItem item;
        item.url = child;
        if (const auto found = devices.find(name); found != devices.end()) {
            item.label = found->second.name + " (" + found->second.runtimeName() + ")";
            item.isEligible = !found->second.isAvailable;
        } else {
            item.label = localized("Simulator %@",
                                   "A simulator device without a name; the placeholder is the "
                                   "start of its id",
                                   {name.substr(0, 8)});
            item.isEligible = false;
        }
        item.logicalBytes = measurement->logicalBytes;
        item.allocatedBytes = measurement->allocatedBytes;
        item.modified = measurement->newestModification;
        item.toolIdentifier = name;
        item.status = MeasurementStatus::measured;
        result.items.push_back(std::move(item));
    }
    if (result.items.empty()) {
        result.status = MeasurementStatus::notPresent;
    }
    if (!toolListed) {
        result.note = localized(
            "Xcode's simctl isn't available, so Korvane can't tell which simulators are "
            "unavailable.",
            "Note on simulator devices measured without the developer tool's device list");
    }
    return result;
}

} // namespace korvane
