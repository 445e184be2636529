// What a block of the map offers to do, and doing it.

#include "map/MapModel.h"

#include "model/AppModel.h"
#include "model/Navigation.h"
#include "model/PinnedFolders.h"
#include "model/StorageToolsModel.h"

#include <sys/stat.h>

namespace korvane::app {

// The order of the pushes is the order of the list: opening first, moving to the Trash last.
// Nothing is changed here. perform() works out the path, plan items or file again when an action
// is chosen, so the two must keep using the same helpers.
std::vector<MapAction> MapModel::actions(const MapBlock& block, const Level& level,
                                         const AppModel& model) const
{
    using Kind = MapBlock::Place::Kind;
    std::vector<MapAction> list;
    // The last block on the trail is the level already on screen, and opening it would push it
    // twice. With trail [A], block B can offer open while A cannot.
    if (block.canOpen && (m_trail.empty() || m_trail.back().id != block.id))
        list.push_back(MapAction::open);
    if (block.place.kind == Kind::systemDataPart ||
        (block.place.kind == Kind::group && block.place.group == DisplayGroup::systemData)) {
        list.push_back(MapAction::openSystemData);
    }
    // Applies to an incomplete hidden block of the map without a drive, when a top folder was
    // unreadable and the latest snapshot's folders are not still pending. level.map is tested
    // before the calls that dereference it.
    if (!m_driveID && block.place.kind == Kind::hidden && !block.isComplete && level.map &&
        hasUnreadableTopFolder(level.map->latest()) &&
        !model.foldersPending().contains(level.map->latest().id)) {
        list.push_back(MapAction::privacyAndAccess);
    }
    // planItems() is empty for every kind but folder and rule, so in the else branch below the
    // review can only appear for a rule.
    const bool hasPlanItems = !planItems(block, level, model).empty();
    if (block.place.kind == Kind::folder) {
        list.push_back(MapAction::revealInFinder);
        if (hasPlanItems)
            list.push_back(MapAction::reviewInCleanUp);
        // The same rule the model applies when it pins the folder.
        if (!m_driveID && PinnedFolders::mayKeepAnEyeOn(block.place.value, model.pinnedFolders()))
            list.push_back(MapAction::keepAnEyeOn);
    } else {
        if (finderPath(block, model))
            list.push_back(MapAction::revealInFinder);
        if (hasPlanItems)
            list.push_back(MapAction::reviewInCleanUp);
        // Outside demo mode this reads the file's status from disk, so listing the actions of a
        // file block touches the file system.
        if (removableFile(block, model))
            list.push_back(MapAction::moveToTrash);
    }
    return list;
}

// Used twice: actions() asks whether there is a file to offer, and perform() asks again to get the
// values for the removal. No value means the action is not offered, or does nothing.
std::optional<LargestFileItem> MapModel::removableFile(const MapBlock& block,
                                                      const AppModel& model) const
{
    if (block.place.kind != MapBlock::Place::Kind::file || m_driveID)
        return std::nullopt;
    const auto path = finderPath(block, model);
    if (!path)
        return std::nullopt;
    LargestFileItem file;
    file.url = *path;
    // In demo mode the block's size stands for both sizes. Otherwise both are replaced by the
    // status read below.
    file.allocatedBytes = block.bytes;
    file.logicalBytes = block.bytes;
    if (!model.services().demo) {
        // What the review shows and the remover compares: the file as it is now.
        struct stat status {};
        // lstat does not follow a link at the end of the path, so a symbolic link fails the
        // regular-file test, as a folder does. A file that is gone fails the call itself.
        if (::lstat(path->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return std::nullopt;
        file.logicalBytes = status.st_size;
        // st_blocks counts units of 512 bytes here, whatever block size the volume uses: a
        // 100-byte file holding 8 of them has 4096 bytes allocated.
        file.allocatedBytes = static_cast<std::int64_t>(status.st_blocks) * 512;
        file.modified = Date::fromTimespec(status.st_mtim);
    }
    const StorageToolsModel& tools = model.storageTools();
    // Comes last because the risk is judged on the file with its sizes and date filled in. A
    // removal flow already under way also withholds the file.
    if (tools.largestFileRemovalFlow() || tools.largestFileRisk(file))
        return std::nullopt;
    return file;
}

// Folder and file places hold a path relative to the map's root, so root "/Volumes/D" and value
// "Photos" give "/Volumes/D/Photos". App and item values are returned unchanged. Of these, only an
// item is checked for existence.
std::optional<std::string> MapModel::finderPath(const MapBlock& block, const AppModel& model) const
{
    using Kind = MapBlock::Place::Kind;
    if (m_driveID && !driveIsConnected(model))
        return std::nullopt;
    switch (block.place.kind) {
    case Kind::folder:
    case Kind::file:
        return rootPath(model) + "/" + block.place.value;
    case Kind::app:
        return block.place.value;
    case Kind::item:
        if (model.services().demo || !AppModel::pathExists(block.place.value))
            return std::nullopt;
        return block.place.value;
    default:
        return std::nullopt;
    }
}

// Collects the rule ids the block covers, then filters the plan by them. The result keeps the
// plan's order, and an id without a plan item adds nothing.
std::vector<PlanItem> MapModel::planItems(const MapBlock& block, const Level& level,
                                          const AppModel& model) const
{
    using Kind = MapBlock::Place::Kind;
    std::vector<std::string> ids;
    if (block.place.kind == Kind::folder && level.map) {
        ids = level.map->recipesInside(block.place.value);
    } else if (block.place.kind == Kind::rule) {
        ids = {block.place.value};
    } else {
        return {};
    }
    std::vector<PlanItem> items;
    for (const PlanItem& item : model.plan().items) {
        if (std::ranges::find(ids, item.finding.rule.id) != ids.end())
            items.push_back(item);
    }
    return items;
}

void MapModel::perform(MapAction action, const MapBlock& block, const Level& level,
                       AppModel& model)
{
    switch (action) {
    case MapAction::open:
        open(block, model);
        break;
    case MapAction::openSystemData: {
        // Adds to the current path, so the pages already on it stay, unlike privacyAndAccess
        // below, which replaces the whole path.
        auto path = model.path();
        path.push_back(AppRoute::storageGroup("systemData"));
        model.setPath(std::move(path));
        break;
    }
    case MapAction::revealInFinder:
        if (auto path = finderPath(block, model))
            model.revealInFinder(*path);
        break;
    case MapAction::reviewInCleanUp: {
        // Looked up again because the plan may have changed since the action was listed. An empty
        // result starts no flow.
        auto items = planItems(block, level, model);
        if (!items.empty())
            model.startCleanupFlow(std::move(items));
        break;
    }
    case MapAction::keepAnEyeOn:
        if (block.place.kind == MapBlock::Place::Kind::folder)
            model.keepAnEyeOn(block.place.value);
        break;
    case MapAction::privacyAndAccess:
        if (!model.selection() || !isMainSection(*model.selection()))
            model.setSelection(SidebarItem::today);
        model.setPath({AppRoute::privacyAccess()});
        break;
    case MapAction::moveToTrash:
        // The largest-file removal's own review, over the map's root: the
        // remover checks the file again against what is read here.
        if (auto file = removableFile(block, model))
            model.storageTools().beginLargestFileRemovalOf(*file, {rootPath(model)});
        break;
    }
}

} // namespace korvane::app
