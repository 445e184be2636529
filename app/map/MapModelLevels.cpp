// The levels of the map: which blocks the screen draws for the current trail,
// built on a cache miss and kept under a key of everything they depend on.

#include "map/MapModel.h"

#include "model/AppModel.h"
#include "model/DrivesModel.h"
#include "model/StorageToolsModel.h"
#include "support/Localized.h"

#include <QThread>
#include <cstdio>

namespace korvane::app {

namespace {

// Writes six decimals, so 1.5 becomes "1.500000" and two snapshots within the same second still
// get different keys when they are at least a few microseconds apart.
std::string levelDateKey(Date date)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", date.secondsSince1970);
    return text;
}

// The folder path a block's level is measured for: folders and the files
// block of a folder; none for every other place.
std::optional<std::string> measuredPathOf(const MapBlock& block)
{
    using Kind = MapBlock::Place::Kind;
    // A files block carries the path of its folder, so both kinds share one measurement and one
    // identity.
    if (block.place.kind == Kind::folder || block.place.kind == Kind::files)
        return block.place.value;
    return std::nullopt;
}

} // namespace

// For a drive, the date of its last scan; otherwise the latest scan's finish, then the last
// snapshot. A drive without scans gives no date and does not fall back to the other two.
std::optional<Date> MapModel::mapDate(const AppModel& model) const
{
    if (m_driveID) {
        const auto& scans = model.drives().scans();
        const auto found = scans.find(*m_driveID);
        if (found == scans.end() || found->second.empty())
            return std::nullopt;
        return found->second.back().date;
    }
    if (model.latestScan())
        return model.latestScan()->finishedAt;
    if (!model.snapshots().empty())
        return model.snapshots().back().date;
    return std::nullopt;
}

std::string MapModel::levelKey(const AppModel& model) const
{
    std::string key;
    const auto date = mapDate(model);
    key += date ? levelDateKey(*date) : "-";
    key += "/";
    if (m_driveID) {
        const auto& scans = model.drives().scans();
        const auto found = scans.find(*m_driveID);
        key += std::to_string(found == scans.end() ? 0 : found->second.size());
    } else {
        key += std::to_string(model.snapshots().size());
    }
    key += "/";
    key += rawValue(m_period);
    key += "/";
    for (std::size_t i = 0; i < m_trail.size(); ++i) {
        if (i > 0)
            key += "|";
        key += m_trail[i].id;
    }
    // The version rises when a walk ends with a result or a failure, so the level built while the
    // folder was being measured is no longer found.
    key += "/" + std::to_string(m_measuredVersion);
    key += "/" + std::to_string(m_couldNotRead.size());
    key += "/" + inputsKey(model);
    // A drive's folders read differently while it is unplugged ("Plug in …")
    // and once it is back, perhaps mounted somewhere else.
    if (m_driveID)
        key += std::string(driveIsConnected(model) ? "/connected:" : "/unplugged:") +
               rootPath(model);
    // The identity of each measured folder on the trail: a folder measured
    // again after it was replaced by another of the same name builds anew.
    key += "/";
    for (const MapBlock& block : m_trail) {
        if (const auto path = measuredPathOf(block)) {
            // A folder not measured yet adds nothing. One measured on device 5 with inode 42 adds
            // "5:42;".
            if (const auto found = m_measuredIdentity.find(*path);
                found != m_measuredIdentity.end()) {
                key += std::to_string(found->second.device) + ":" +
                       std::to_string(found->second.inode) + ";";
            }
        }
    }
    return key;
}

// Returns a copy of the cached level, or builds one and keeps it. A missing map is not cached, so
// the next call tries again. The caches have no lock, hence the check for the model's own thread.
std::optional<MapModel::Level> MapModel::currentLevel(AppModel& model)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const std::string key = levelKey(model);
    if (const auto found = m_cachedLevels.find(key); found != m_cachedLevels.end())
        return found->second;
    auto level = buildLevel(model);
    if (!level)
        return std::nullopt;
    // Drops the level built longest ago; a hit does not move its key. Keys are added only after a
    // miss, so each stands once in the order list and matches one map entry. The limit must be at
    // least 1, since front() needs a non-empty list.
    if (m_cachedOrder.size() >= levelCacheLimit) {
        m_cachedLevels.erase(m_cachedOrder.front());
        m_cachedOrder.erase(m_cachedOrder.begin());
    }
    m_cachedLevels[key] = *level;
    m_cachedOrder.push_back(key);
    return level;
}

// Replays the trail from the top: each wanted block is looked up by id among the current blocks,
// opened, and its blocks become the list for the next step. An empty trail leaves the top level.
std::optional<MapModel::Level> MapModel::buildLevel(AppModel& model)
{
    const auto start = std::chrono::steady_clock::now();
    auto map = currentDiskMap(model);
    if (!map)
        return std::nullopt;
    std::vector<MapBlock> current = map->topBlocks();
    // lists[n] is the list in which path[n] was found, so lists[n + 1] holds what opening path[n]
    // showed. openedLevel() relies on that offset.
    std::vector<std::vector<MapBlock>> lists{current};
    Level level{map, current, std::nullopt, false, std::nullopt, std::nullopt};
    std::vector<MapBlock> path;
    for (std::size_t i = 0; i < m_trail.size(); ++i) {
        const MapBlock& wanted = m_trail[i];
        // Blocks come before children, so a block wins over a child with the same id. Children are
        // included because a block nested in another can be on the trail without its parent. The
        // pointers lead into current and must not be used after it is reassigned.
        std::vector<const MapBlock*> candidates;
        for (const MapBlock& block : current)
            candidates.push_back(&block);
        for (const MapBlock& block : current) {
            for (const MapBlock& child : block.children)
                candidates.push_back(&child);
        }
        const auto found = std::ranges::find_if(
            candidates, [&](const MapBlock* candidate) { return candidate->id == wanted.id; });
        if (found == candidates.end()) {
            // The map no longer has this block: the level has no blocks and carries the wanted one
            // in its last field. The rest of the trail cannot be followed.
            level = Level{map, {}, std::nullopt, false, std::nullopt, wanted};
            break;
        }
        // Copied from the current map instead of the trail, so its size and state are up to date,
        // and because current is replaced below.
        const MapBlock block = **found;
        path.push_back(block);
        level = openedLevel(block, map, model, path, lists);
        level.current = block;
        // A level without blocks ends the walk early. If the first of three folders is still being
        // measured, its message is shown and level.current is that first folder.
        if (i + 1 == m_trail.size() || level.blocks.empty())
            break;
        lists.push_back(level.blocks);
        current = level.blocks;
    }
    ++m_levelBuilds;
    recordTiming("level " + (m_trail.empty() ? std::string("top") : m_trail.back().id), start);
    return level;
}

// Measurements count only for the snapshot they were made under. After a newer one arrives they
// are ignored here, even before the reset clears them.
bool MapModel::hasCurrentMeasurement(const std::string& path,
                                     const std::shared_ptr<const DiskMap>& map) const
{
    return m_measuredFor && *m_measuredFor == map->latest().date && m_measured.contains(path);
}

// Tries the map's own children first, then a measurement made on demand, and otherwise explains
// why there is nothing to draw. It starts no work itself; open() and measureOpenedFolder() do.
MapModel::Level MapModel::openedLevel(const MapBlock& block,
                                      const std::shared_ptr<const DiskMap>& map,
                                      const AppModel& model, const std::vector<MapBlock>& path,
                                      const std::vector<std::vector<MapBlock>>& lists) const
{
    using Kind = MapBlock::Place::Kind;
    Level level{map, {}, std::nullopt, false, std::nullopt, std::nullopt};
    // An empty list is an answer too: the level then has no blocks and no message.
    if (auto children = map->children(block)) {
        level.blocks = std::move(*children);
        return level;
    }
    switch (block.place.kind) {
    case Kind::folder: {
        const std::string& folder = block.place.value;
        if (hasCurrentMeasurement(folder, map)) {
            level.blocks = map->measuredFolderBlocks(folder, m_measured.at(folder));
            return level;
        }
        return unmeasuredFolderLevel(folder, map, model);
    }
    case Kind::files: {
        const std::string& folder = block.place.value;
        if (!hasCurrentMeasurement(folder, map))
            return unmeasuredFolderLevel(folder, map, model);
        // The folders already shown as blocks beside this one stay out of it.
        const std::vector<MapBlock>* shownList = &lists.back();
        // Searches the path backwards for the folder itself. For path [A, files of A], the match
        // is at 0, so lists[1], the blocks shown when A was opened, is used. Without a match the
        // last list stays. The decrement inside the test lets the unsigned index stop at 0 without
        // wrapping.
        for (std::size_t i = path.size(); i-- > 0;) {
            if (path[i].place.kind == Kind::folder && path[i].place.value == folder) {
                if (i + 1 < lists.size())
                    shownList = &lists[i + 1];
                break;
            }
        }
        std::set<std::string> shown;
        auto note = [&](const MapBlock& candidate) {
            if (candidate.place.kind == Kind::folder)
                shown.insert(candidate.place.value);
        };
        for (const MapBlock& candidate : *shownList) {
            note(candidate);
            // Folders drawn one level down inside another block count as shown as well; leaving
            // them out would list them twice.
            for (const MapBlock& child : candidate.children)
                note(child);
        }
        level.blocks = map->measuredFolderDetailBlocks(folder, m_measured.at(folder), shown,
                                                       rootPath(model));
        return level;
    }
    case Kind::apps: {
        // Reached only when the map has no children for the apps block. The text depends on
        // whether no scan is active, the applications are being scanned, or another tool is busy.
        const auto& scan = model.storageTools().activeScan();
        if (!scan) {
            level.message = localized("Korvane couldn't measure your apps. Go back and open Apps "
                                      "again to try again.",
                                      "Storage map: measuring the applications stopped or failed");
        } else if (scan->tool == StorageToolSection::applications) {
            level.measuring = localized("Measuring your apps…",
                                        "Storage map: the applications are being measured");
        } else {
            level.message = localized("Explore is measuring something else. Go back and open "
                                      "Apps again when it's done.",
                                      "Storage map: another Explore tool is scanning");
        }
        return level;
    }
    default:
        return level;
    }
}

// The unplugged drive is checked first, so it wins over an earlier failed read. The measuring text
// is the fallback and does not consult m_measuring.
MapModel::Level MapModel::unmeasuredFolderLevel(const std::string& path,
                                                const std::shared_ptr<const DiskMap>& map,
                                                const AppModel& model) const
{
    Level level{map, {}, std::nullopt, false, std::nullopt, std::nullopt};
    if (m_driveID && !driveIsConnected(model)) {
        level.message = localized("Plug in “%@” to look inside this folder.",
                                  "Storage map: a folder of a drive that is not connected",
                                  {driveName(model)});
    } else if (m_couldNotRead.contains(path)) {
        level.couldNotRead = true;
    } else {
        level.measuring =
            localized("Measuring this folder…", "Storage map: a folder is being measured");
    }
    return level;
}

} // namespace korvane::app
