// Moving through the map (hover, click, open, up, back) and measuring the
// folders the newest snapshot did not measure, on demand and off the main
// thread.

#include "map/MapModel.h"

#include "map/MapFolderMeasurer.h"
#include "model/AppModel.h"
#include "model/StorageToolsModel.h"
#include "support/CancellationError.h"

#include <QPointer>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>

namespace korvane::app {

// While the pointer is not followed, the hovered block stays as it was, even when the pointer
// leaves the map.
void MapModel::hover(std::optional<std::string> id)
{
    if (m_followsPointer)
        setHoveredID(std::move(id));
}

void MapModel::activate(const MapBlock& block, AppModel& model)
{
    if (block.canOpen) {
        open(block, model);
    } else {
        setSelectedID(block.id);
    }
}

// Moves onto the block at once and measures afterwards, so the new level can show its measuring
// text. Nothing is measured when the map already has the block's children.
void MapModel::open(const MapBlock& block, AppModel& model)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!block.canOpen)
        return;
    auto trail = m_trail;
    trail.push_back(block);
    setTrail(std::move(trail));
    setSelectedID(std::nullopt);
    setHoveredID(std::nullopt);
    if (auto map = currentDiskMap(model); map && map->children(block))
        return;
    using Kind = MapBlock::Place::Kind;
    switch (block.place.kind) {
    case Kind::folder:
    case Kind::files:
        measureFolder(block.place.value, block.bytes, model);
        break;
    case Kind::apps:
        // A scan already running is left alone, whatever it measures; openedLevel() chooses the
        // text to match it.
        if (!model.storageTools().activeScan())
            model.storageTools().measureApplications(false);
        break;
    default:
        break;
    }
}

void MapModel::goUp()
{
    if (m_trail.empty())
        return;
    auto trail = m_trail;
    // Copied before pop_back() destroys it. The block just left becomes the selection on the level
    // above.
    MapBlock last = trail.back();
    trail.pop_back();
    setTrail(std::move(trail));
    setSelectedID(last.id);
    setHoveredID(std::nullopt);
}

// Drops the block at position and all after it, then selects that block. With trail [A, B, C],
// position 1 leaves [A] and selects B, and position 0 returns to the top. A position past the end
// does nothing.
void MapModel::goBack(std::size_t position)
{
    if (position >= m_trail.size())
        return;
    // Copied first, because setTrail() replaces the trail it is read from.
    const std::string id = m_trail[position].id;
    setTrail(std::vector<MapBlock>(m_trail.begin(),
                                   m_trail.begin() + static_cast<std::ptrdiff_t>(position)));
    setSelectedID(id);
    setHoveredID(std::nullopt);
}

// Ties all on-demand results to one snapshot date. When the date changes, the measurements,
// identities and failures go together, so none from an older snapshot is mixed in.
void MapModel::resetMeasurementsIfNewSnapshot(const AppModel& model)
{
    const auto newest = newestSnapshot(model);
    if (!newest)
        return;
    if (m_measuredFor && *m_measuredFor == newest->latest.date)
        return;
    // On the first measurement there is no earlier date, and the trail open() has just set must
    // survive. It is dropped only when one snapshot replaces another.
    const bool hadSnapshot = m_measuredFor.has_value();
    m_measuredFor = newest->latest.date;
    m_measured.clear();
    m_measuredIdentity.clear();
    if (!m_couldNotRead.empty()) {
        m_couldNotRead.clear();
        notify();
    }
    if (m_measuringTask.isValid())
        m_measuringTask.cancel();
    assign(m_measuring, std::optional<std::string>());
    if (hadSnapshot) {
        setTrail({});
        setSelectedID(std::nullopt);
        setHoveredID(std::nullopt);
    }
}

// Returns the default identity in demo mode, and when no real folder stands at the path. lstat
// keeps a link from passing as the folder it points to.
MapModel::FolderIdentity MapModel::identityNow(const std::string& path,
                                               const AppModel& model) const
{
    if (model.services().demo)
        return {};
    struct stat status {};
    const std::string absolute = rootPath(model) + "/" + path;
    if (::lstat(absolute.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Runs at most one wanted walk at a time: it drops outdated results, returns if the path is
// measured or being measured, and otherwise cancels the current walk and starts its own. The
// outcome is stored when the worker is done.
void MapModel::measureFolder(const std::string& path, std::int64_t bytes, AppModel& model)
{
    Q_ASSERT(QThread::currentThread() == thread());
    resetMeasurementsIfNewSnapshot(model);
    if (m_driveID && !driveIsConnected(model))
        return;
    if (const auto found = m_measured.find(path); found != m_measured.end()) {
        // Kept for this snapshot, unless another folder now stands at the path.
        const auto identity = m_measuredIdentity.find(path);
        // A measurement without a stored identity is kept. One whose device or inode differs is
        // erased with its identity and walked again.
        if (identity == m_measuredIdentity.end() || identity->second == identityNow(path, model))
            return;
        m_measured.erase(found);
        m_measuredIdentity.erase(identity);
    }
    if (m_measuring == path)
        return;
    assign(m_measuring, std::optional<std::string>(path));

    const std::optional<DemoScenario> demo = model.services().demo;
    const std::string root = rootPath(model);
    if (m_measuringTask.isValid())
        m_measuringTask.cancel();
    const bool demoDrive = m_driveID.has_value() && demo.has_value();
    ++m_walksStarted;

    struct Outcome {
        std::optional<MeasuredFolder> folder;
        FolderIdentity identity;
    };
    // The walk gets copies only and touches no model state.
    auto walk = [path, bytes, root, demo, demoDrive](std::stop_token stop) -> Outcome {
        if (demo) {
            std::optional<MeasuredFolder> known;
            if (!demoDrive)
                known = demo->measureFolder(path, 0);
            if (!known) {
                // When the demo has no data for the folder, or a drive is shown, the block's whole
                // size is reported as loose files.
                MeasuredFolder loose;
                loose.path = path;
                loose.files = bytes;
                known = std::move(loose);
            }
            return {std::move(known), {}};
        }
        Outcome outcome;
        try {
            DirectorySizer sizer;
            sizer.cancellationCheckInterval = 2048;
            const MapFolderMeasurer measurer{root, sizer};
            auto measured = measurer.measure(path, stop);
            if (!measured)
                return outcome;
            outcome.folder = std::move(*measured);
        } catch (const CancellationError&) {
            // The empty outcome is not taken for an unreadable folder as long as the stop was
            // requested, because that is checked before anything is stored.
            return outcome;
        }
        // The folder's identity as it stands now, read without following a
        // link at its end; a folder swapped in during the walk is measured
        // again at the next open.
        struct stat status {};
        if (::lstat((root + "/" + path).c_str(), &status) == 0)
            outcome.identity = {static_cast<std::uint64_t>(status.st_dev),
                                static_cast<std::uint64_t>(status.st_ino)};
        return outcome;
    };

    // The model can be destroyed while the worker runs, so the pointer is tested after the wait,
    // before any member is touched.
    QPointer<MapModel> weak(this);
    m_measuringTask = ModelTask::start(
        [weak, path, walk, jobs = m_workerJobs](std::stop_token stop) -> QCoro::Task<> {
            const auto started = std::chrono::steady_clock::now();
            auto work = onWorkerThread(jobs, [walk, stop] { return walk(stop); });
            Outcome outcome = co_await work;
            if (!weak)
                co_return;
            if (stop.stop_requested()) {
                // Replaced or reset: leave `measuring` to whoever holds it now.
                if (weak->m_measuring == path)
                    weak->assign(weak->m_measuring, std::optional<std::string>());
                co_return;
            }
            MapModel& self = *weak;
            if (outcome.folder) {
                self.m_measured[path] = std::move(*outcome.folder);
                self.m_measuredIdentity[path] = outcome.identity;
            } else {
                self.m_couldNotRead.insert(path);
            }
            // A new version gives the level a new key. It stops at the largest value, as signed
            // overflow would be undefined.
            if (self.m_measuredVersion < std::numeric_limits<std::int64_t>::max())
                ++self.m_measuredVersion;
            if (self.m_measuring == path)
                self.m_measuring.reset();
            // Comes after the result, version and measuring state are set, so whoever is notified
            // reads them in agreement.
            self.notify();
            self.recordTiming("open " + path, started);
        });
}

// Starts the walk for a folder already on the trail that still lacks one. For example, open() on
// an unplugged drive measures nothing, and a later call here can once the drive is back.
void MapModel::measureOpenedFolder(AppModel& model)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_trail.empty())
        return;
    // A newer snapshot than the measurements' is left to the reset, which
    // drops the trail with them.
    if (const auto newest = newestSnapshot(model);
        !newest || (m_measuredFor && *m_measuredFor != newest->latest.date))
        return;
    // A copy, because measureFolder() may reset the trail while path still refers to this block.
    const MapBlock opened = m_trail.back();
    using Kind = MapBlock::Place::Kind;
    if (opened.place.kind != Kind::folder && opened.place.kind != Kind::files)
        return;
    const std::string& path = opened.place.value;
    // A folder that could not be read is not tried again here, or repeated calls would repeat the
    // walk. Opening it anew does try again.
    if (m_measuring == path || m_couldNotRead.contains(path))
        return;
    const auto map = currentDiskMap(model);
    if (!map || map->children(opened) || hasCurrentMeasurement(path, map))
        return;
    measureFolder(path, opened.bytes, model);
}

QCoro::Task<> MapModel::measurementFinished() const
{
    // Holds the task current at the call; if another folder replaces it meanwhile, the wait is
    // still for this one.
    ModelTask task = m_measuringTask;
    co_await task.finished();
}

} // namespace korvane::app
