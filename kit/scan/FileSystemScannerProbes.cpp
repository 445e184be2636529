// The recipe probes of FileSystemScanner: directory size, aged children, the
// simulator probes, the local-snapshots result and the startup volumes.

#include "paths/PathText.h"
#include "platform/ToolRunning.h"
#include "inventory/FlatpakInstallation.h"
#include "inventory/SnapInstallation.h"
#include "records/DeviceBackupInfo.h"
#include "scan/FileSystemScanner.h"
#include "scan/GameMeasuring.h"
#include "support/CancellationError.h"
#include "support/Localized.h"
#include "system/ReadOnlyTool.h"
#include "system/SimulatorProbe.h"
#include "system/VolumeInspecting.h"
#include "system/VolumeInspector.h"
#include "text/Wildcard.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <span>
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

// The places that are also in `kept`, in their order.
std::vector<std::string> keptPlaces(const std::vector<std::string>& places,
                                    const std::vector<std::string>& kept)
{
    const std::set<std::string> keep(kept.begin(), kept.end());
    std::vector<std::string> result;
    std::ranges::copy_if(places, std::back_inserter(result),
                         [&keep](const std::string& place) { return keep.contains(place); });
    return result;
}

} // namespace

bool FileSystemScanner::isBesideItsProjectMarker(const std::string& place)
{
    static constexpr std::string_view javaScript[] = {"package.json"};
    static constexpr std::string_view rust[] = {"Cargo.toml"};
    static constexpr std::string_view python[] = {"pyproject.toml", "requirements.txt",
                                                  "setup.py",       "setup.cfg",
                                                  "Pipfile",        "poetry.lock"};
    const std::string_view name = lastPathComponent(place);
    std::span<const std::string_view> markers;
    if (name == "node_modules") {
        markers = javaScript;
    } else if (name == "target") {
        markers = rust;
    } else if (name == ".venv") {
        markers = python;
    } else {
        return false;
    }
    const std::string folder = place.substr(0, place.size() - name.size());
    return std::ranges::any_of(markers, [&folder](std::string_view marker) {
        struct stat status {};
        return ::lstat((folder + std::string(marker)).c_str(), &status) == 0 &&
               S_ISREG(status.st_mode);
    });
}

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
    case ProbeKind::unusedFlatpakRuntimes:
        return measureDirectorySize(
            rule,
            keptPlaces(places, FlatpakInstallation::unusedRuntimeFolders(
                                   FlatpakInstallation::standard(m_environment.context))),
            unlistable, std::move(stop));
    case ProbeKind::disabledSnapRevisions:
        return measureDirectorySize(
            rule,
            keptPlaces(places,
                       SnapInstallation::standard(m_environment.context).disabledRevisionFiles()),
            unlistable, std::move(stop));
    case ProbeKind::projectOutput: {
        std::vector<std::string> beside;
        std::ranges::copy_if(places, std::back_inserter(beside), isBesideItsProjectMarker);
        return measureAgedChildren(rule, beside, unlistable, std::move(stop));
    }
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
        // A download its launcher is still writing is measured, never offered.
        const bool eligible = !isExcluded(std::string(lastPathComponent(place)), rule) &&
                              !(m_environment.games && m_environment.games->isDownloadInProgress(place));
        result.items.push_back(placeItem(place, *measured, measured->newestModification, lastUsed,
                                         eligible, std::move(backup)));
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
