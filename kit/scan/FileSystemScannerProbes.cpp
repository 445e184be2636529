// The recipe probes of FileSystemScanner: directory size, aged children, the
// simulator probes, the local-snapshots result and the startup volumes.

#include "paths/PathText.h"
#include "platform/ToolRunning.h"
#include "records/DeviceBackupInfo.h"
#include "scan/FileSystemScanner.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "system/ReadOnlyTool.h"
#include "system/SimulatorProbe.h"
#include "system/VolumeInspecting.h"
#include "system/VolumeInspector.h"
#include "text/Wildcard.h"

#include <sys/stat.h>

namespace korvane {

namespace {

constexpr double secondsPerDay = 86'400;
constexpr std::int64_t defaultMinimumAgeDays = 90;

std::string fullDiskAccessNote()
{
    return localized("Present, but reading its size needs %@.",
                     "The placeholder is Full Disk Access",
                     {localized("Full Disk Access", "macOS privacy setting name")});
}

FindingItem placeItem(const std::string& place, const SizeMeasurement& measurement,
                      std::optional<Date> modified, std::optional<Date> lastUsed, bool eligible,
                      std::optional<DeviceBackupInfo> deviceBackup)
{
    return FindingItem::make(place, std::nullopt, measurement.logicalBytes,
                             measurement.allocatedBytes, modified, lastUsed, std::nullopt,
                             measurement.unreadableCount > 0 ? MeasurementStatus::partial
                                                             : MeasurementStatus::measured,
                             eligible, std::move(deviceBackup));
}

// The dates of a place that count as activity besides what lies inside it:
// its content modification, its status change (set when it was moved into its
// folder: the nearest Linux has to a date added) and, for a file, its last
// access. A folder's last access is not activity: listing it sets it, and
// every scan lists it.
std::vector<Date> ownActivityDates(const std::string& place)
{
    struct stat status {};
    if (lstat(place.c_str(), &status) != 0) {
        return {};
    }
    std::vector<Date> dates{Date::fromTimespec(status.st_mtim), Date::fromTimespec(status.st_ctim)};
    if (!S_ISDIR(status.st_mode)) {
        dates.push_back(Date::fromTimespec(status.st_atim));
    }
    return dates;
}

} // namespace

bool FileSystemScanner::isExcluded(std::string_view name, const ClassificationRule& rule)
{
    return std::ranges::any_of(rule.cleanup.excludeNames, [&](const std::string& pattern) {
        return Wildcard::matches(name, pattern);
    });
}

RuleScanResult FileSystemScanner::measure(const ClassificationRule& rule,
                                          const std::vector<std::string>& places, bool unlistable,
                                          std::stop_token stop) const
{
    switch (rule.probe) {
    case ProbeKind::directorySize:
    case ProbeKind::librarySurvey:
        return measureDirectorySize(rule, places, unlistable, std::move(stop));
    case ProbeKind::agedChildren:
        return measureAgedChildren(rule, places, unlistable, std::move(stop));
    case ProbeKind::simulatorRuntimes:
        return measureSimulatorRuntimes(rule, std::move(stop));
    case ProbeKind::simulatorDevices:
        return measureSimulatorDevices(rule, std::move(stop));
    case ProbeKind::localSnapshots:
    case ProbeKind::purgeable:
    case ProbeKind::unclassifiedRemainder:
        break;
    }
    return RuleScanResult{
        rule, MeasurementStatus::notMeasurable, SizeMeasurement::zero(), {}, {}, std::nullopt};
}

RuleScanResult FileSystemScanner::measureDirectorySize(const ClassificationRule& rule,
                                                       const std::vector<std::string>& places,
                                                       bool unlistable, std::stop_token stop) const
{
    RuleScanResult result{rule,        MeasurementStatus::measured, SizeMeasurement::zero(), {}, {},
                          std::nullopt};
    std::size_t denied = 0;
    for (const std::string& place : places) {
        throwIfCancelled(stop);
        const auto measured = m_sizer.measure(place, stop);
        if (!measured) {
            if (measured.error() == SizerError::accessDenied) {
                ++denied;
                result.items.push_back(FindingItem::make(
                    place, std::nullopt, 0, 0, std::nullopt, std::nullopt, std::nullopt,
                    MeasurementStatus::accessDenied, false, std::nullopt));
            }
            continue; // a place that vanished since the claims leaves no trace
        }
        result.measurement.add(*measured);
        std::optional<DeviceBackupInfo> backup;
        if (rule.category == StorageCategory::deviceBackups) {
            backup = DeviceBackupInfo::readContentsOf(place);
        }
        std::optional<Date> lastUsed = backup ? backup->lastBackupDate : std::nullopt;
        result.items.push_back(placeItem(place, *measured, measured->newestModification, lastUsed,
                                         !isExcluded(std::string(lastPathComponent(place)), rule),
                                         std::move(backup)));
    }

    if (result.items.empty()) {
        result.status =
            unlistable ? MeasurementStatus::accessDenied : MeasurementStatus::notPresent;
    } else if (denied == result.items.size()) {
        result.status = MeasurementStatus::accessDenied;
    } else if (denied > 0) {
        result.status = MeasurementStatus::partial;
    } else {
        result.status = unlistable || result.measurement.unreadableCount > 0
                            ? MeasurementStatus::partial
                            : MeasurementStatus::measured;
    }
    if (result.status == MeasurementStatus::accessDenied) {
        result.note = fullDiskAccessNote();
    }
    if (rule.subjectsArePublic) {
        for (const FindingItem& item : result.items) {
            result.subjects.push_back(item.label);
        }
    }
    return result;
}

RuleScanResult FileSystemScanner::measureAgedChildren(const ClassificationRule& rule,
                                                      const std::vector<std::string>& places,
                                                      bool unlistable, std::stop_token stop) const
{
    const double days =
        static_cast<double>(rule.cleanup.minimumAgeDays.value_or(defaultMinimumAgeDays));
    const Date cutoff = m_environment.now().addingSeconds(-days * secondsPerDay);

    RuleScanResult result{rule,        MeasurementStatus::measured, SizeMeasurement::zero(), {}, {},
                          std::nullopt};
    for (const std::string& place : places) {
        throwIfCancelled(stop);
        std::optional<SizeMeasurement> measured;
        try {
            if (auto walked = m_sizer.measure(place, stop)) {
                measured = std::move(*walked);
            }
        } catch (const CancellationError&) {
            // The place is skipped like any failed walk; the check before the
            // next place (or the scan's own) ends the measurement.
        }
        if (!measured) {
            continue;
        }
        std::optional<Date> lastActivity = measured->newestModification;
        for (const Date date : ownActivityDates(place)) {
            if (!lastActivity || date > *lastActivity) {
                lastActivity = date;
            }
        }
        if (!lastActivity || !(*lastActivity < cutoff)) {
            continue;
        }
        result.measurement.add(*measured);
        result.items.push_back(placeItem(place, *measured, lastActivity, std::nullopt,
                                         !isExcluded(std::string(lastPathComponent(place)), rule),
                                         std::nullopt));
    }
    if (unlistable && places.empty()) {
        result.status = MeasurementStatus::accessDenied;
    }
    return result;
}

RuleScanResult FileSystemScanner::measureSimulatorRuntimes(const ClassificationRule& rule,
                                                           std::stop_token stop) const
{
    return SimulatorProbe{
        m_environment.developerDirectory,
        m_environment.tools.get(),
        m_environment.context,
        m_sizer,
        [this](const ClassificationRule& measured, const std::vector<std::string>& places,
               std::stop_token token) {
            return measureDirectorySize(measured, places, false, std::move(token));
        },
        {},
    }
        .measureSimulatorRuntimes(rule, std::move(stop));
}

RuleScanResult FileSystemScanner::measureSimulatorDevices(const ClassificationRule& rule,
                                                          std::stop_token stop) const
{
    return SimulatorProbe{
        m_environment.developerDirectory,
        m_environment.tools.get(),
        m_environment.context,
        m_sizer,
        {},
        [](const std::string& folder) -> std::optional<std::vector<std::string>> {
            ChildListing listing = listChildren(folder);
            if (listing.outcome != ChildListing::Outcome::listed) {
                return std::nullopt;
            }
            return std::move(listing.children);
        },
    }
        .measureSimulatorDevices(rule, std::move(stop));
}

RuleScanResult FileSystemScanner::localSnapshotResult(const ClassificationRule& rule,
                                                      const LocalSnapshotInfo& info)
{
    RuleScanResult result{
        rule, MeasurementStatus::notMeasurable, SizeMeasurement::zero(), {}, {}, std::nullopt};
    if (!info.readSucceeded) {
        result.status = MeasurementStatus::failed;
        result.note = localized("Korvane couldn't list local snapshots.",
                                "Note when the local snapshot list could not be read");
        return result;
    }
    const auto timeMachine = static_cast<std::int64_t>(info.timeMachineSnapshotDates.size());
    const std::int64_t updates = info.systemUpdateSnapshotCount;
    if (timeMachine + updates < 1) {
        result.status = MeasurementStatus::notPresent;
        return result;
    }
    const std::string_view countComment = "Local snapshot count; the placeholder is a number";
    if (timeMachine > 0) {
        result.subjects.push_back(
            localized("%lld Time Machine snapshots", countComment, {timeMachine}));
    }
    if (updates > 0) {
        result.subjects.push_back(
            localized("%lld system update snapshots", countComment, {updates}));
    }
    const std::string_view sentenceComment =
        "Local snapshots found; the placeholders are numbers of snapshots";
    std::string sentence;
    if (timeMachine > 0 && updates > 0) {
        sentence = localized("%lld Time Machine snapshots and %lld system update snapshots.",
                             sentenceComment, {timeMachine, updates});
    } else if (timeMachine > 0) {
        sentence = localized("%lld Time Machine snapshots.", sentenceComment, {timeMachine});
    } else {
        sentence = localized("%lld system update snapshots.", sentenceComment, {updates});
    }
    result.note = sentence + " " +
                  localized("macOS doesn't report the size of individual snapshots to apps; they "
                            "are included in purgeable space.",
                            "Why local snapshots have no size");
    return result;
}

std::optional<StartupVolumes> FileSystemScanner::startupVolumes(std::stop_token stop) const
{
    const auto device = m_environment.volumeInspector->startupDevice();
    if (!device) {
        return std::nullopt;
    }
    const auto output = m_environment.tools->run(
        ReadOnlyTool::diskutilAPFSList(), ReadOnlyTool::diskutilAPFSListTimeout, std::move(stop));
    if (!output || output->exitCode != 0 || output->signal != 0 || output->timedOut) {
        return std::nullopt;
    }
    return VolumeInspector::startupVolumes(output->standardOutput, *device);
}

} // namespace korvane
