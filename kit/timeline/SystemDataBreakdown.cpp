#include "timeline/SystemDataBreakdown.h"

#include "helper-core/SystemPlaces.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"
#include "support/PathNesting.h"
#include "timeline/HomeFolders.h"
#include "timeline/StorageBreakdown.h"
#include "timeline/TimelineEngine.h"
#include "timeline/TimelineOrder.h"

#include <algorithm>
#include <set>

namespace korvane {

using PartID = SystemDataBreakdown::PartID;
using Part = SystemDataBreakdown::Part;

std::string title(PartID id)
{
    constexpr std::string_view comment = "Part of System Data";
    switch (id) {
    case PartID::timeMachineSnapshots:
        return localized("Backup snapshots", comment);
    case PartID::updateSnapshots:
        return localized("macOS update snapshots", comment);
    case PartID::spotlight:
        return localized("Spotlight search index", comment);
    case PartID::swapAndSleep:
        return localized("Swap and sleep files", comment);
    case PartID::startupAndUpdates:
        return localized("macOS start-up and update files", comment);
    case PartID::logsCachesAndTemporary:
        return localized("Logs, caches and temporary files", comment);
    case PartID::updateDownloads:
        return localized("macOS downloads", comment);
    case PartID::appData:
        return localized("App data", comment);
    case PartID::notExplained:
        return localized("Not explained yet", comment);
    case PartID::appleIntelligence:
        return localized("Apple Intelligence", "Product name, counted apart from System Data");
    case PartID::deviceBackups:
        return localized("iPhone and iPad backups", comment);
    case PartID::timeshiftSnapshots:
        return localized("Timeshift snapshots", comment);
    case PartID::snapperSnapshots:
        return localized("snapper snapshots", comment);
    case PartID::messagesAndMail:
        break;
    }
    return localized("Messages and Mail attachments", comment);
}

namespace {

constexpr std::string_view swapRecipe = "system.swap";

bool isAppDataCategory(StorageCategory category)
{
    return category == StorageCategory::applicationData ||
           category == StorageCategory::orphanedData;
}

bool contains(const std::vector<std::string>& list, std::string_view value)
{
    return std::ranges::find(list, value) != list.end();
}

// Builds the parts of one snapshot.
class PartsBuilder {
public:
    PartsBuilder(const StorageSnapshot& snapshot, std::optional<std::int64_t> appData)
        : m_appData(appData)
    {
        for (const auto& [ruleID, measurement] : snapshot.measurements) {
            if (const auto part = SystemDataBreakdown::partOf(measurement)) {
                m_groups[*part].push_back(&measurement);
            }
        }
        m_skipped.insert(snapshot.coverage.skippedForAccess.begin(),
                         snapshot.coverage.skippedForAccess.end());
    }

    // Whether a recipe grouped under `id` found anything.
    bool foundAny(PartID id) const
    {
        const auto group = m_groups.find(id);
        return group != m_groups.end() &&
               std::ranges::any_of(group->second, [](const RuleMeasurement* measurement) {
                   return measurement->itemCount > 0 || measurement->allocatedBytes > 0;
               });
    }

    // The part made of the recipes grouped under `id`, with `given` bytes on
    // top; none when neither exists.
    std::optional<Part> recipePart(PartID id,
                                   std::optional<std::int64_t> given = std::nullopt) const
    {
        const auto group = m_groups.find(id);
        const bool hasGroup = group != m_groups.end() && !group->second.empty();
        if (!hasGroup && !given) {
            return std::nullopt;
        }
        Part part{.id = id};
        std::int64_t sum = 0;
        if (hasGroup) {
            for (const RuleMeasurement* measurement : group->second) {
                sum = saturatingAdd(sum, measurement->allocatedBytes);
                part.ruleIDs.push_back(measurement->ruleID);
                part.couldntCheck = part.couldntCheck || m_skipped.contains(measurement->ruleID);
            }
            std::ranges::sort(part.ruleIDs);
        }
        if (id == PartID::appData && hasGroup) {
            part.bytes = saturatingAdd(given.value_or(0), m_appData.value_or(sum));
        } else {
            part.bytes = saturatingAdd(given.value_or(0), sum);
        }
        return part;
    }

private:
    std::optional<std::int64_t> m_appData;
    std::map<PartID, std::vector<const RuleMeasurement*>> m_groups;
    std::set<std::string> m_skipped;
};

// The System Data total of a snapshot, or why it cannot be worked out. The
// first rule that applies decides.
std::variant<std::int64_t, SystemDataBreakdown::MissingTotal>
totalOf(const StorageSnapshot& snapshot, const TimelineEngine& engine)
{
    using MissingTotal = SystemDataBreakdown::MissingTotal;
    static const std::vector<std::string> noFolders;
    const std::vector<std::string>& unreadable =
        snapshot.folders ? snapshot.folders->unreadable : noFolders;
    if (contains(unreadable, "Desktop") || contains(unreadable, "Documents")) {
        return MissingTotal::needsFullDiskAccess;
    }
    if (contains(unreadable, "Downloads")) {
        return MissingTotal::needsDownloadsAccess;
    }
    if (!snapshot.system) {
        return MissingTotal::notMeasuredYet;
    }
    const SystemFacts& facts = *snapshot.system;
    if (!facts.trashBytes && !snapshot.coverage.enabledTiers.contains(AccessTier::fullDiskAccess)) {
        return MissingTotal::needsFullDiskAccess;
    }
    // What the top level names apart from System Data: the groups of their
    // own (with the containers the Linux places measured), the games'
    // folders, the rest of the volume, the applications, the system and the
    // Trash.
    const StorageBreakdown top = StorageBreakdown::of(snapshot);
    if (!snapshot.folders || !top.apps || !top.trash || !top.system) {
        return MissingTotal::notMeasuredYet;
    }
    const std::int64_t outside = top.apartFromSystemData();
    // The user's own files: the home's own folders (HomeFolders), less what
    // recipes and system places inside them name. Without the system places
    // (another system, an older history) the applications are measured
    // apart, so ~/Applications is theirs.
    HomeFolders::Bytes tops = HomeFolders::topFolders(snapshot);
    if (!facts.places) {
        tops.erase("Applications");
    }
    const std::int64_t homeFiles = HomeFolders::total(
        HomeFolders::ownBytes(tops, snapshot, engine.ruleTopFolders, std::nullopt),
        HomeFolders::Role::personal);

    std::int64_t accounted = saturatingAdd(*top.apps, homeFiles);
    accounted = saturatingAdd(accounted, *top.trash);
    accounted = saturatingAdd(accounted, *top.system);
    // The figures count shared extents in each file that holds them; the
    // used space holds them once.
    const std::int64_t room = saturatingAdd(snapshot.usedBytes(), snapshot.sharedCountedAgain());
    return saturatingSubtract(saturatingSubtract(room, outside), accounted);
}

} // namespace

std::optional<PartID> SystemDataBreakdown::partOf(const RuleMeasurement& measurement)
{
    if (measurement.ruleID == swapRecipe) {
        return PartID::swapAndSleep;
    }
    switch (measurement.category) {
    case StorageCategory::appleIntelligence:
        return PartID::appleIntelligence;
    case StorageCategory::systemManaged:
    case StorageCategory::softwareUpdates:
        return PartID::updateDownloads;
    case StorageCategory::applicationCaches:
    case StorageCategory::logs:
    case StorageCategory::browserCaches:
    case StorageCategory::creativeCaches:
    case StorageCategory::temporaryFiles:
        return PartID::logsCachesAndTemporary;
    case StorageCategory::applicationData:
    case StorageCategory::orphanedData:
        return PartID::appData;
    case StorageCategory::deviceBackups:
        return PartID::deviceBackups;
    case StorageCategory::mailAndMessages:
        return PartID::messagesAndMail;
    default:
        return std::nullopt;
    }
}

SystemDataBreakdown SystemDataBreakdown::parts(const StorageSnapshot& snapshot,
                                               std::optional<std::int64_t> appData,
                                               const TimelineEngine& engine)
{
    SystemDataBreakdown breakdown;
    const PartsBuilder builder(snapshot, appData);
    const std::optional<SystemFacts>& facts = snapshot.system;
    breakdown.placed = facts && facts->places;
    const auto add = [](std::vector<Part>& list, std::optional<Part> part) {
        if (part) {
            list.push_back(std::move(*part));
        }
    };

    // The Linux places of a group: their figure, for parts' sizes and flags.
    const auto placed = [&facts](SystemPlaces::Group group) -> std::optional<SystemPlaceFigure> {
        if (!facts || !facts->places) {
            return std::nullopt;
        }
        return figureOfGroup(*facts->places, group);
    };
    const auto flagged = [](Part part, const std::optional<SystemPlaceFigure>& figure) {
        if (figure) {
            part.fromLinuxPlaces = true;
            // Places of unknown size beside recipes that were measured: the
            // part counts only what could be read.
            part.isPartial = part.isPartial || figure->isPartial || (!figure->bytes && part.bytes);
            if (!part.problem) {
                part.problem = figure->problem;
            }
        }
        return part;
    };
    // Linux: the home's hidden folders are application data and ~/.cache
    // holds caches, each less what recipes and the places inside it name.
    std::map<PartID, std::int64_t> fromFolders;
    if (facts && facts->places && snapshot.folders) {
        const HomeFolders::Bytes own = HomeFolders::ownBytes(
            HomeFolders::topFolders(snapshot), snapshot, engine.ruleTopFolders, std::nullopt);
        fromFolders[PartID::appData] = HomeFolders::total(own, HomeFolders::Role::appData);
        fromFolders[PartID::logsCachesAndTemporary] =
            HomeFolders::total(own, HomeFolders::Role::caches);
    }
    const auto given = [&fromFolders](PartID id, const std::optional<SystemPlaceFigure>& figure) {
        std::optional<std::int64_t> bytes = figure ? figure->bytes : std::nullopt;
        if (const auto folders = fromFolders.find(id); folders != fromFolders.end()) {
            bytes = saturatingAdd(bytes.value_or(0), folders->second);
        }
        return bytes;
    };

    const auto byTool = [](const LocalSnapshotInfo& local) {
        return local.timeshift.has_value() || local.snapper.has_value();
    };
    if (facts && facts->localSnapshots && facts->localSnapshots->readSucceeded &&
        byTool(*facts->localSnapshots)) {
        // A line per tool, each exact where one quota group holds exactly
        // that tool's snapshots, else at least with its own reason.
        const LocalSnapshotInfo& local = *facts->localSnapshots;
        for (const auto& [id, tool] : {std::pair{PartID::timeshiftSnapshots, &local.timeshift},
                                       std::pair{PartID::snapperSnapshots, &local.snapper}}) {
            if (!*tool) {
                continue;
            }
            const LocalSnapshotInfo::ToolSnapshots& snapshots = **tool;
            breakdown.inside.push_back(Part{
                .id = id,
                .bytes = snapshots.bytes,
                .snapshotCount = snapshots.count,
                .updateSnapshotCount = snapshots.updateCount,
                .latestSnapshot = snapshots.newest,
                .isPartial = snapshots.bytes && snapshots.bytesArePartial,
                .problem = snapshots.exactBytes() ? std::nullopt : snapshots.sizeProblem,
                .fromLinuxPlaces = true,
            });
        }
    } else if (facts && facts->localSnapshots && facts->localSnapshots->readSucceeded) {
        const LocalSnapshotInfo& local = *facts->localSnapshots;
        const std::optional<SystemPlaceProblem> sizeProblem =
            local.tools.empty() ? std::nullopt : local.sizeProblem;
        if (!local.timeMachineSnapshotDates.empty()) {
            const bool exact = local.exactBackupSnapshotBytes().has_value();
            breakdown.inside.push_back(Part{
                .id = PartID::timeMachineSnapshots,
                .bytes = local.backupSnapshotBytes,
                .snapshotCount = static_cast<std::int64_t>(local.timeMachineSnapshotDates.size()),
                .latestSnapshot = std::ranges::max(local.timeMachineSnapshotDates),
                .isPartial = local.backupSnapshotBytes && local.backupSnapshotBytesArePartial,
                .problem = exact ? std::nullopt : sizeProblem,
                .fromLinuxPlaces = !local.tools.empty(),
            });
        }
        if (local.systemUpdateSnapshotCount > 0) {
            const bool exact = local.exactUpdateSnapshotBytes().has_value();
            breakdown.inside.push_back(Part{
                .id = PartID::updateSnapshots,
                .bytes = local.updateSnapshotBytes,
                .snapshotCount = local.systemUpdateSnapshotCount,
                .preparingUpdate = local.isPreparingUpdate,
                .isPartial = local.updateSnapshotBytes && local.updateSnapshotBytesArePartial,
                .problem = exact ? std::nullopt : sizeProblem,
                .fromLinuxPlaces = !local.tools.empty(),
            });
        }
    } else if (facts && facts->unlistedSnapshots) {
        // The backup tools' snapshots could not be listed: whether there are
        // any is unknown, which the part says rather than being left out.
        breakdown.inside.push_back(Part{
            .id = PartID::timeMachineSnapshots,
            .problem = facts->unlistedSnapshots,
            .fromLinuxPlaces = true,
        });
    }
    // On Linux the search index is a part only where an indexer keeps one.
    const bool hasSearchIndex =
        facts && (!facts->places || placed(SystemPlaces::Group::searchIndex).has_value());
    if (hasSearchIndex) {
        breakdown.inside.push_back(flagged(
            Part{
                .id = PartID::spotlight,
                .bytes = facts->spotlightBytes,
                .isLargerThanUsual =
                    facts->spotlightBytes && *facts->spotlightBytes > spotlightUsualLimit,
            },
            placed(SystemPlaces::Group::searchIndex)));
    }
    if (auto swap = builder.recipePart(PartID::swapAndSleep,
                                       facts ? facts->swapBytes : std::nullopt)) {
        breakdown.inside.push_back(flagged(std::move(*swap), placed(SystemPlaces::Group::swap)));
    }
    if (facts && facts->startupAndUpdateBytes) {
        breakdown.inside.push_back(
            flagged(Part{.id = PartID::startupAndUpdates, .bytes = facts->startupAndUpdateBytes},
                    placed(SystemPlaces::Group::startupAndUpdates)));
    }
    constexpr std::pair<PartID, SystemPlaces::Group> recipeParts[] = {
        {PartID::logsCachesAndTemporary, SystemPlaces::Group::logsAndTemporary},
        {PartID::updateDownloads, SystemPlaces::Group::systemDownloads},
        {PartID::appData, SystemPlaces::Group::appData},
    };
    for (const auto& [id, group] : recipeParts) {
        const auto figure = placed(group);
        if (auto part = builder.recipePart(id, given(id, figure))) {
            breakdown.inside.push_back(flagged(std::move(*part), figure));
        } else if (figure) {
            // Nothing of the group could be read at all: the part is still
            // shown, its size unknown with the reason.
            breakdown.inside.push_back(flagged(Part{.id = id}, figure));
        }
    }
    // Shown apart only where the computer has the facility: Linux keeps no
    // device backups or message attachments of the other system's apps, and
    // its own (backups on this computer, mail and chat apps) are recipes of
    // the same groups.
    for (const PartID id :
         {PartID::appleIntelligence, PartID::deviceBackups, PartID::messagesAndMail}) {
        if (builder.foundAny(id)) {
            add(breakdown.separately, builder.recipePart(id));
        }
    }

    const auto total = totalOf(snapshot, engine);
    const std::int64_t named = breakdown.namedBytes();
    if (const auto* missing = std::get_if<MissingTotal>(&total)) {
        breakdown.missingTotal = *missing;
        breakdown.inside.push_back(Part{.id = PartID::notExplained});
        return breakdown;
    }
    const std::int64_t value = std::get<std::int64_t>(total);
    breakdown.total = value;
    if (value >= named) {
        breakdown.inside.push_back(
            Part{.id = PartID::notExplained, .bytes = saturatingSubtract(value, named)});
    }
    breakdown.partsExceedTotal = value < named;
    breakdown.trashIsPartial = facts->trashIsPartial.value_or(false);
    return breakdown;
}

namespace {

// appDataSizes over snapshots held elsewhere, so that a walk can be put
// together without copying whole snapshots.
std::map<Date, std::int64_t> appDataSizesOf(std::span<const StorageSnapshot* const> snapshots,
                                            const TimelineEngine& engine)
{
    std::map<Date, std::int64_t> sizes;
    const StorageSnapshot* previous = nullptr;
    std::int64_t previousExtra = 0;
    for (const StorageSnapshot* walked : snapshots) {
        const StorageSnapshot& snapshot = *walked;
        std::int64_t measured = 0;
        bool hasAppData = false;
        bool anyCarried = false;
        for (const auto& [ruleID, measurement] : snapshot.measurements) {
            if (ruleID == swapRecipe || !isAppDataCategory(measurement.category)) {
                continue;
            }
            hasAppData = true;
            anyCarried = anyCarried || measurement.isCarriedForward;
            measured = saturatingAdd(measured, measurement.allocatedBytes);
        }
        if (!hasAppData) {
            previous = nullptr; // the chain breaks
            previousExtra = 0;
            continue;
        }
        std::int64_t extra = 0;
        if (anyCarried && previous) {
            // Carried sizes do not move; what the Library's application-data
            // folders grew by stands in for the recipes' own growth.
            extra = previousExtra;
            const SnapshotDelta step = engine.delta(*previous, snapshot);
            if (const auto attribution =
                    engine.folderAttribution(*previous, snapshot, step.ruleDeltas, true)) {
                extra = saturatingAdd(extra, attribution->libraryExplained);
            }
        }
        sizes[snapshot.date] = std::max<std::int64_t>(0, saturatingAdd(measured, extra));
        previous = &snapshot;
        previousExtra = extra;
    }
    return sizes;
}

} // namespace

std::map<Date, std::int64_t>
SystemDataBreakdown::appDataSizes(std::span<const StorageSnapshot> snapshots,
                                  const TimelineEngine& engine)
{
    std::vector<const StorageSnapshot*> walk;
    walk.reserve(snapshots.size());
    for (const StorageSnapshot& snapshot : snapshots) {
        walk.push_back(&snapshot);
    }
    return appDataSizesOf(walk, engine);
}

SystemDataBreakdown SystemDataBreakdown::make(const StorageSnapshot& latest,
                                              std::span<const StorageSnapshot> history,
                                              const TimelineEngine& engine)
{
    std::vector<const StorageSnapshot*> walk;
    for (const StorageSnapshot& snapshot : history) {
        if (snapshot.date < latest.date) {
            walk.push_back(&snapshot);
        }
    }
    sortByDate(walk);
    walk.push_back(&latest);
    const auto sizes = appDataSizesOf(walk, engine);
    const auto size = sizes.find(latest.date);
    return parts(latest, size == sizes.end() ? std::nullopt : std::optional(size->second), engine);
}

std::map<std::string, std::int64_t>
SystemDataBreakdown::appDataFolders(const StorageSnapshot& snapshot, const TimelineEngine& engine)
{
    if (!snapshot.folders) {
        return {};
    }
    const FolderSizes& folders = *snapshot.folders;
    const std::set<std::string> setAside = folders.setAside();
    HomeFolders::Bytes sizes;
    for (const auto& [path, bytes] : folders.bytes) {
        const auto root = FolderSizes::libraryArea(path);
        if (bytes > 0 && root && FolderSizes::appFolder(path) == path &&
            HomeFolders::roleOf(FolderSizes::top(*root)) != HomeFolders::Role::caches &&
            !setAside.contains(path)) {
            sizes.emplace(path, bytes);
        }
    }
    std::set<std::string> elsewhere;
    for (const auto& [id, measurement] : snapshot.measurements) {
        if (partOf(measurement) != PartID::appData) {
            elsewhere.emplace(id);
        }
    }
    const HomeFolders::Bytes named =
        HomeFolders::recipeBytes(sizes, snapshot, engine.ruleTopFolders, elsewhere);
    std::map<std::string, std::int64_t> result;
    for (const auto& [path, bytes] : sizes) {
        std::int64_t held = bytes;
        if (const auto found = named.find(path); found != named.end()) {
            held = saturatingSubtract(held, found->second);
        }
        if (snapshot.system && snapshot.system->places) {
            for (const auto& [id, figure] : *snapshot.system->places) {
                const SystemPlaces::Place* place = SystemPlaces::place(id);
                if (place == nullptr || !figure.bytes || place->group == SystemPlaces::Group::appData ||
                    !place->path.starts_with("~/")) {
                    continue;
                }
                const std::string_view inHome = std::string_view(place->path).substr(2);
                if (isAtOrBelow(inHome, path)) {
                    held = saturatingSubtract(held, *figure.bytes);
                }
            }
        }
        if (held > 0) {
            result.emplace(path, held);
        }
    }
    return result;
}

std::vector<std::pair<PartID, std::int64_t>>
SystemDataBreakdown::reportedChanges(const SystemFacts& before, const SystemFacts& after)
{
    constexpr std::pair<PartID, std::optional<std::int64_t> SystemFacts::*> reported[] = {
        {PartID::spotlight, &SystemFacts::spotlightBytes},
        {PartID::swapAndSleep, &SystemFacts::swapBytes},
        {PartID::startupAndUpdates, &SystemFacts::startupAndUpdateBytes},
    };
    std::vector<std::pair<PartID, std::int64_t>> changes;
    const auto add = [&changes](PartID id, const std::optional<std::int64_t>& was,
                                const std::optional<std::int64_t>& is) {
        if (was && is) {
            changes.emplace_back(id, saturatingSubtract(*is, *was));
        }
    };
    for (const auto& [id, bytes] : reported) {
        add(id, before.*bytes, after.*bytes);
    }
    // The Linux places of the recipe parts, when both scans read them whole.
    if (before.places && after.places) {
        constexpr std::pair<PartID, SystemPlaces::Group> placed[] = {
            {PartID::logsCachesAndTemporary, SystemPlaces::Group::logsAndTemporary},
            {PartID::updateDownloads, SystemPlaces::Group::systemDownloads},
        };
        for (const auto& [id, group] : placed) {
            const auto was = figureOfGroup(*before.places, group);
            const auto is = figureOfGroup(*after.places, group);
            if (was && is && !was->isPartial && !is->isPartial) {
                add(id, was->bytes, is->bytes);
            }
        }
    }
    // Snapshots whose own space the file system keeps exactly.
    if (before.localSnapshots && after.localSnapshots) {
        add(PartID::timeMachineSnapshots, before.localSnapshots->exactBackupSnapshotBytes(),
            after.localSnapshots->exactBackupSnapshotBytes());
        add(PartID::updateSnapshots, before.localSnapshots->exactUpdateSnapshotBytes(),
            after.localSnapshots->exactUpdateSnapshotBytes());
        const auto exact = [](const std::optional<LocalSnapshotInfo::ToolSnapshots>& tool) {
            return tool ? tool->exactBytes() : std::nullopt;
        };
        add(PartID::timeshiftSnapshots, exact(before.localSnapshots->timeshift),
            exact(after.localSnapshots->timeshift));
        add(PartID::snapperSnapshots, exact(before.localSnapshots->snapper),
            exact(after.localSnapshots->snapper));
    }
    return changes;
}

const Part* SystemDataBreakdown::part(PartID id) const
{
    for (const auto* list : {&inside, &separately}) {
        for (const Part& part : *list) {
            if (part.id == id) {
                return &part;
            }
        }
    }
    return nullptr;
}

std::int64_t SystemDataBreakdown::namedBytes() const
{
    std::vector<std::int64_t> sizes;
    for (const Part& part : inside) {
        if (part.id != PartID::notExplained && part.bytes) {
            sizes.push_back(*part.bytes);
        }
    }
    return saturatingSum(sizes);
}

std::int64_t SystemDataBreakdown::shownTotal() const
{
    return total && !partsExceedTotal && !placed ? *total : namedBytes();
}

std::int64_t SystemDataBreakdown::notMeasuredBytes() const
{
    if (!placed || !total || partsExceedTotal) {
        return 0;
    }
    return std::max<std::int64_t>(0, saturatingSubtract(*total, namedBytes()));
}

} // namespace korvane
