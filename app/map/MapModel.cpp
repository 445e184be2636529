/*
 * Assembles the DiskMap for either the startup disk or one drive, as the drive ID fixed at
 * construction decides. currentDiskMap takes the newest snapshot with its history, works out the
 * changes over the chosen period and builds the map from them. A text key made of the snapshot
 * dates, the period and inputsKey tells whether the kept changes and map still apply. Anything new
 * that a map depends on must therefore enter that key, or a stale map is returned.
 */
#include "map/MapModel.h"

#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"

#include <QThread>
#include <QCoreApplication>
#include <cstdio>
#include <ranges>

namespace korvane::app {

namespace {

// Six decimals keep the date to the microsecond, so 1.5 seconds reads "1.500000". Snapshots taken
// within the same second still get different keys.
std::string dateKey(Date date)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", date.secondsSince1970);
    return text;
}

std::string_view toolName(StorageToolSection tool)
{
    switch (tool) {
    case StorageToolSection::map:
        return "map";
    case StorageToolSection::largestFiles:
        return "largestFiles";
    case StorageToolSection::applications:
        return "applications";
    case StorageToolSection::duplicates:
        return "duplicates";
    case StorageToolSection::trash:
        return "trash";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new tool is not listed.
    return "map";
}

} // namespace

// Works on a copy, so a cached level can be filtered for display and keep its hidden blocks. The
// copy still shares the same DiskMap.
MapModel::Level MapModel::Level::withoutHidden() const
{
    Level level = *this;
    std::erase_if(level.blocks, [](const MapBlock& block) {
        return block.place.kind == MapBlock::Place::Kind::hidden;
    });
    return level;
}

MapModel::MapModel(std::optional<std::string> driveID, QObject* parent)
    : QObject(parent)
    , m_driveID(std::move(driveID))
{
}

MapModel::~MapModel()
{
    // A running walk stops at its next check, and is waited for (within a
    // bound); its completion holds this model weakly and drops the result.
    if (m_measuringTask.isValid())
        m_measuringTask.cancel();
    m_workerJobs.waitForAll();
}

void MapModel::notify()
{
    // Counted before the signal, so a view that compares revisions inside its slot already sees
    // the new number.
    ++m_revision;
    emit changed();
}

std::optional<MapModel::Newest> MapModel::newestSnapshot(const AppModel& model) const
{
    if (m_driveID) {
        const auto& scans = model.drives().scans();
        const auto found = scans.find(*m_driveID);
        // A drive with no entry and one with an empty list of scans are treated alike: there is no
        // snapshot and so no map.
        if (found == scans.end() || found->second.empty())
            return std::nullopt;
        const std::string name = driveName(model);
        Newest newest;
        for (const DriveScan& scan : found->second)
            newest.history.push_back(scan.snapshot(name));
        // Takes the last scan as the newest, which relies on the scans being kept oldest first.
        newest.latest = newest.history.back();
        return newest;
    }
    auto latest = model.latestSnapshot();
    if (!latest)
        return std::nullopt;
    return Newest{std::move(*latest), model.snapshots()};
}

// Joins five parts with dashes. Three pending folders, a last snapshot with folders, two
// applications of 100 and 250 bytes, no running scan and five findings give "3-1-2:350-idle-5".
std::string MapModel::inputsKey(const AppModel& model) const
{
    const StorageToolsModel& tools = model.storageTools();
    std::string key = std::to_string(model.foldersPending().size());
    key += "-";
    key += !model.snapshots().empty() && model.snapshots().back().folders ? "1" : "0";
    key += "-";
    if (!tools.applications()) {
        // Kept apart from "0:0", which stands for a finished list without applications, so that
        // the arrival of an empty list also changes the key.
        key += "none";
    } else {
        std::int64_t bytes = 0;
        for (const auto& application : tools.applications()->applications)
            bytes += application.applicationBytes;
        key += std::to_string(tools.applications()->applications.size()) + ":" +
               std::to_string(bytes);
    }
    key += "-";
    key += tools.activeScan() ? std::string(toolName(tools.activeScan()->tool)) : "idle";
    key += "-";
    key += std::to_string(model.findings().size());
    return key;
}

// Returns null without a snapshot and then leaves the kept map untouched. The pointer is shared,
// so a caller's map outlives its replacement here.
std::shared_ptr<const DiskMap> MapModel::currentDiskMap(AppModel& model)
{
    Q_ASSERT(QThread::currentThread() == thread());
    auto newest = newestSnapshot(model);
    if (!newest)
        return nullptr;
    const StorageSnapshot& latest = newest->latest;
    const std::vector<StorageSnapshot>& history = newest->history;

    const std::string changesKey =
        dateKey(latest.date) + "/" + std::to_string(history.size()) + "/" +
        (history.empty() ? std::string("0") : dateKey(history.back().date)) + "/" +
        std::string(rawValue(m_period)) + "/" + inputsKey(model);
    TimelineEngine engine = model.makeTimelineEngine();
    // The kept map was built from the old changes, so it is dropped together with them.
    if (m_changesKey != changesKey) {
        m_changes = DiskMap::PeriodChanges::make(m_period, latest, history, engine,
                                                 model.services().now());
        m_changesKey = changesKey;
        m_map = nullptr;
    }
    // The map itself is kept for as long as its inputs stay the same: the
    // changes key holds the snapshots, the period and the inputs key.
    if (m_map && m_mapKey == changesKey)
        return m_map;

    std::shared_ptr<const DiskMap> map;
    if (m_driveID) {
        // For a drive the rule titles are the rule IDs themselves, since the second callback
        // returns its argument.
        auto drive = std::make_shared<DiskMap>(
            latest, history, engine, [](DisplayGroup group) { return title(group); },
            [](const std::string& ruleID) { return ruleID; }, m_changes);
        // Set while the map can still be modified; from the next line on it is held as const.
        drive->setIsDrive(true);
        map = std::move(drive);
    } else {
        // The startup disk's map, made as the report and the pages that read
        // its coverage make it.
        const std::optional<StorageSnapshot> baseline =
            m_changes ? std::optional(m_changes->base) : baseSnapshot(m_period, latest, history);
        map = model.startupDiskMap(latest, m_changes, baseline);
    }
    m_map = map;
    m_mapKey = changesKey;
    return m_map;
}

std::optional<KnownDrive> MapModel::drive(const AppModel& model) const
{
    if (!m_driveID)
        return std::nullopt;
    return model.drives().knownDrive(*m_driveID);
}

std::string MapModel::rootPath(const AppModel& model) const
{
    if (const auto known = drive(model))
        return known->drive.mountPath;
    return model.services().pathContext.home;
}

// The startup disk's map counts as connected. A drive is looked up among the connected ones rather
// than the known ones, because drive() can still find it after it is unplugged.
bool MapModel::driveIsConnected(const AppModel& model) const
{
    if (!m_driveID)
        return true;
    return std::ranges::any_of(model.drives().connectedDrives(),
                               [&](const Drive& drive) { return drive.id == *m_driveID; });
}

std::string MapModel::driveName(const AppModel& model) const
{
    const auto known = drive(model);
    return known ? known->drive.name : std::string();
}

void MapModel::recordTiming(const std::string& label, std::chrono::steady_clock::time_point since)
{
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", milliseconds);
    if (m_timings.size() >= timingLimit)
        m_timings.erase(m_timings.begin(),
                        m_timings.begin() + static_cast<std::ptrdiff_t>(m_timings.size() -
                                                                        timingLimit + 1));
    m_timings.push_back(label + ": " + text);
}

MapModel& startupDiskMap(AppModel& model)
{
    StorageToolsModel& tools = model.storageTools();
    // Looks among direct children only, so a map of the same name deeper in the tree is not picked
    // up.
    if (auto* map = tools.findChild<MapModel*>(QStringLiteral("map"),
                                               Qt::FindDirectChildrenOnly)) {
        return *map;
    }
    auto* map = new MapModel(std::nullopt, &tools);
    // The name is what the search above finds the map by; without it each call would create
    // another map with its own trail and caches.
    map->setObjectName(QStringLiteral("map"));
    return *map;
}

} // namespace korvane::app
