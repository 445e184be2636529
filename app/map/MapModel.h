#pragma once

// The model behind one storage map: the period its blocks compare over,
// blocks or list, the trail of opened blocks, selection and hover, the
// "Measured only" filter, the folders measured on demand and two caches (the
// period changes and the last eight levels).
//
// The map itself (DiskMap) is assembled from what the application model
// already holds (snapshots, findings, the storage tools' applications,
// System Data breakdowns); nothing of it is stored. A level is the blocks
// inside the trail's last block, or a text standing in for them.
//
// Observation: every observed field has a getter and a setter that signals
// changed() only when the value differs; revision() counts those signals so
// views can memoise what they derive. The caches and the measurement
// bookkeeping are plain state: writing them never signals.
//
// On-demand measuring: one folder at a time, walked on a worker by the kit's
// map measurer (descriptor-based, links never followed, one file system).
// Opening another folder cancels the running walk; a result is stored only
// when its walk was not cancelled and `measuring` still names its folder;
// a new newest snapshot drops every measurement. A measurement remembers the
// folder's identity (device and inode) so that a folder replaced by another
// of the same name is measured again.
//
// Main thread only.

#include <QObject>

#ifndef Q_MOC_RUN
#include "cleanup/PlanItem.h"
#include "map/DiskMap.h"
#include "map/MapAction.h"
#include "map/MapBlock.h"
#include "map/MapPeriod.h"
#include "map/MeasuredFolder.h"
#include "model/ModelTask.h"
#include "records/KnownDrive.h"
#include "tools/LargestFilesResult.h"
#endif

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

class AppModel;

class MapModel : public QObject {
    Q_OBJECT

public:
    // One level of the map as the screen shows it (a value).
    struct Level {
        std::shared_ptr<const DiskMap> map;
        std::vector<MapBlock> blocks; // in the engine's order; empty when a text stands in
        std::optional<std::string> measuring; // "Measuring this folder…"
        bool couldNotRead = false;            // reading the opened folder failed
        std::optional<std::string> message;   // why the content is not available
        std::optional<MapBlock> current;      // the opened block; none at the top

        // The level without its hidden blocks (place hidden), others in order.
        Level withoutHidden() const;
    };

    // A folder's identity on its file system; {0, 0} when it was not read.
    struct FolderIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FolderIdentity&) const = default;
    };

    // The most levels kept; the oldest stored goes first.
    static constexpr std::size_t levelCacheLimit = 8;
    static constexpr std::size_t timingLimit = 200;

    explicit MapModel(std::optional<std::string> driveID = std::nullopt,
                      QObject* parent = nullptr);
    ~MapModel() override;

    const std::optional<std::string>& driveID() const { return m_driveID; }

    // --- Observed fields ---
    MapPeriod period() const { return m_period; }
    void setPeriod(MapPeriod value) { assign(m_period, value); }
    bool showsList() const { return m_showsList; }
    void setShowsList(bool value) { assign(m_showsList, value); }
    const std::vector<MapBlock>& trail() const { return m_trail; }
    void setTrail(std::vector<MapBlock> value) { assign(m_trail, std::move(value)); }
    const std::optional<std::string>& selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<std::string> value) { assign(m_selectedID, std::move(value)); }
    const std::optional<std::string>& hoveredID() const { return m_hoveredID; }
    void setHoveredID(std::optional<std::string> value) { assign(m_hoveredID, std::move(value)); }
    bool measuredOnly() const { return m_measuredOnly; }
    void setMeasuredOnly(bool value) { assign(m_measuredOnly, value); }
    const std::set<std::string>& unlabeledIDs() const { return m_unlabeledIDs; }
    void setUnlabeledIDs(std::set<std::string> value) { assign(m_unlabeledIDs, std::move(value)); }
    const std::optional<std::string>& measuring() const { return m_measuring; }
    const std::set<std::string>& couldNotRead() const { return m_couldNotRead; }
    std::int64_t measuredVersion() const { return m_measuredVersion; }

    // Counts the changed() signals.
    std::uint64_t revision() const { return m_revision; }

    // --- Plain state ---
    const std::map<std::string, MeasuredFolder>& measured() const { return m_measured; }
    const std::optional<Date>& measuredFor() const { return m_measuredFor; }
    bool followsPointer() const { return m_followsPointer; }
    void setFollowsPointer(bool value) { m_followsPointer = value; }
    const std::vector<std::string>& timings() const { return m_timings; }
    // How many level builds ran (each adds a timing entry too).
    std::int64_t levelBuilds() const { return m_levelBuilds; }
    // How many folder walks were started.
    std::int64_t walksStarted() const { return m_walksStarted; }

    // --- The map ---
    // The newest snapshot of this map's disk and the history; none without one.
    struct Newest {
        StorageSnapshot latest;
        std::vector<StorageSnapshot> history;
    };
    std::optional<Newest> newestSnapshot(const AppModel& model) const;
    // The map for the chosen period; none when the disk has no snapshot.
    std::shared_ptr<const DiskMap> currentDiskMap(AppModel& model);
    // The folder the map's paths are relative to (absolute, no trailing "/"):
    // the drive's mount path (as last seen while it is unplugged), else the
    // home folder.
    std::string rootPath(const AppModel& model) const;
    // The drive's name (as last seen while it is unplugged); empty for the
    // home's map or a drive Korvane does not know.
    std::string driveName(const AppModel& model) const;
    // Changes whenever the state the blocks depend on (beyond the snapshots) does.
    std::string inputsKey(const AppModel& model) const;
    // Appends "label: N.N ms" (from `since` to now) to timings, keeping 200.
    void recordTiming(const std::string& label, std::chrono::steady_clock::time_point since);

    // --- Levels ---
    std::string levelKey(const AppModel& model) const;
    // The level shown now, from the cache when its key is there; none without a map.
    std::optional<Level> currentLevel(AppModel& model);

    // --- Moving through the map and measuring ---
    void hover(std::optional<std::string> id);
    void activate(const MapBlock& block, AppModel& model);
    void open(const MapBlock& block, AppModel& model);
    void goUp();
    void goBack(std::size_t position);
    void resetMeasurementsIfNewSnapshot(const AppModel& model);
    void measureFolder(const std::string& path, std::int64_t bytes, AppModel& model);
    // The opened block is a folder (or its files) that nothing measured for
    // the newest snapshot and nothing measures now (its drive was unplugged
    // when it was opened): measures it, as opening it does. Nothing while its
    // drive is away, while it is being measured, once it could not be read,
    // when the scan knows its contents, or before a newer snapshot's reset.
    // The screen calls it whenever it brings itself up to date, so that an
    // opened folder waiting for its measurement is being measured.
    void measureOpenedFolder(AppModel& model);
    // Resolves when the running measurement (if any) has ended.
    QCoro::Task<> measurementFinished() const;

    // --- Block actions ---
    std::vector<MapAction> actions(const MapBlock& block, const Level& level,
                                   const AppModel& model) const;
    void perform(MapAction action, const MapBlock& block, const Level& level, AppModel& model);
    // A file of the home map that the user may remove, read as it is now
    // (the largest-file removal's rules; none while such a removal is open).
    std::optional<LargestFileItem> removableFile(const MapBlock& block,
                                                 const AppModel& model) const;
    // The absolute path "Show in Files" reveals, or none.
    std::optional<std::string> finderPath(const MapBlock& block, const AppModel& model) const;
    std::vector<PlanItem> planItems(const MapBlock& block, const Level& level,
                                    const AppModel& model) const;

signals:
    void changed();

private:
    template <class T> void assign(T& field, T value)
    {
        if (field == value)
            return;
        field = std::move(value);
        notify();
    }
    void notify();

    std::optional<Level> buildLevel(AppModel& model);
    Level openedLevel(const MapBlock& block, const std::shared_ptr<const DiskMap>& map,
                      const AppModel& model, const std::vector<MapBlock>& path,
                      const std::vector<std::vector<MapBlock>>& lists) const;
    Level unmeasuredFolderLevel(const std::string& path,
                                const std::shared_ptr<const DiskMap>& map,
                                const AppModel& model) const;
    std::optional<Date> mapDate(const AppModel& model) const;
    bool driveIsConnected(const AppModel& model) const;
    // The map's drive, connected or remembered; none for the home's map.
    std::optional<KnownDrive> drive(const AppModel& model) const;
    // The identity of `path` under the root now; {0, 0} when it cannot be read.
    FolderIdentity identityNow(const std::string& path, const AppModel& model) const;
    // Whether the stored measurement of `path` is for this snapshot and folder.
    bool hasCurrentMeasurement(const std::string& path, const std::shared_ptr<const DiskMap>& map)
        const;

    const std::optional<std::string> m_driveID;
    MapPeriod m_period = MapPeriod::thisWeek;
    bool m_showsList = false;
    std::vector<MapBlock> m_trail;
    std::optional<std::string> m_selectedID;
    std::optional<std::string> m_hoveredID;
    bool m_measuredOnly = false;
    std::set<std::string> m_unlabeledIDs;
    std::optional<std::string> m_measuring;
    std::set<std::string> m_couldNotRead;
    std::int64_t m_measuredVersion = 0;
    std::uint64_t m_revision = 0;

    std::map<std::string, MeasuredFolder> m_measured;
    std::map<std::string, FolderIdentity> m_measuredIdentity;
    bool m_followsPointer = true;
    std::map<std::string, Level> m_cachedLevels;
    std::vector<std::string> m_cachedOrder;
    std::optional<Date> m_measuredFor;
    ModelTask m_measuringTask;
    WorkerJobs m_workerJobs; // the walks; waited for (within a bound) when the model goes
    std::vector<std::string> m_timings;
    std::int64_t m_levelBuilds = 0;
    std::int64_t m_walksStarted = 0;
    std::optional<std::string> m_changesKey;
    std::optional<DiskMap::PeriodChanges> m_changes;
    std::optional<std::string> m_mapKey;
    std::shared_ptr<const DiskMap> m_map;
};

// The startup disk's map of `model`: made on first use as a child of the
// storage tools model, so it lives as long as that model does.
MapModel& startupDiskMap(AppModel& model);

} // namespace korvane::app
