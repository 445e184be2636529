// The levels of folders the map measured on demand (MapFolderMeasurer).

#include "map/DiskMap.h"
#include "map/MapLevel.h"
#include "map/MapPaths.h"
#include "map/internal/MapTexts.h"
#include "map/internal/SnapshotFolders.h"
#include "support/CheckedNumber.h"
#include "support/Localized.h"

#include <algorithm>

namespace korvane {

using PlaceKind = MapBlock::Place::Kind;

namespace {

// An absolute path with single "/" between components, "." dropped and ".."
// taking off the component before it, without asking the file system.
std::string standardized(std::string_view path)
{
    std::vector<std::string_view> parts;
    for (std::string_view component : MapPaths::components(path)) {
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(component);
    }
    std::string result;
    for (std::string_view component : parts) {
        result += '/';
        result += component;
    }
    return result.empty() ? "/" : result;
}

} // namespace

MapBlock DiskMap::measuredSubfolderBlock(const std::string& path, std::int64_t bytes,
                                         const MeasuredFolder& measured,
                                         MapBlock::Change change) const
{
    MapBlock block =
        MapBlock::make("folder." + path, MapBlock::Place::withValue(PlaceKind::folder, path),
                       MapPaths::folderTitle(path), bytes, true, change, true);
    block.isPackage = measured.packages.contains(path) || MapPaths::isPackagePath(path);
    if (const auto cloud = measured.cloudOnly.find(path); cloud != measured.cloudOnly.end()) {
        block.cloudOnlyBytes = cloud->second;
    }
    return block;
}

std::vector<MapBlock> DiskMap::measuredFolderBlocks(const std::string& path,
                                                    const MeasuredFolder& measured) const
{
    const std::string folder = MapPaths::normalized(path);
    const FolderBytes net = folderSizesNetOfRecipes(measured.folders, m_latest, std::nullopt);

    std::optional<FolderBytes> earlier;
    if (m_baseline && m_baseline->folders) {
        const auto uncertain = internal::uncertainFolders(*m_baseline);
        earlier.emplace();
        for (const auto& [subfolder, bytes] : m_baseline->folders->bytes) {
            if (measured.folders.contains(subfolder) && !uncertain.contains(subfolder)) {
                earlier->emplace(subfolder, bytes);
            }
        }
    }
    const FolderBytes deltas = folderDeltas(measured.folders, earlier);

    std::vector<MapBlock> blocks;
    for (const auto& [subfolder, bytes] : net) {
        if (bytes < 1) {
            continue;
        }
        const auto delta = deltas.find(subfolder);
        blocks.push_back(measuredSubfolderBlock(
            subfolder, bytes, measured,
            MapBlock::Change::fromDelta(
                bytes, delta == deltas.end() ? std::nullopt : std::optional(delta->second))));
    }
    if (measured.files > 0 || measured.unreadable > 0) {
        blocks.push_back(
            MapBlock::make("files." + folder, MapBlock::Place::withValue(PlaceKind::files, folder),
                           internal::filesAndSmallerFolders(), measured.files,
                           measured.unreadable == 0, MapBlock::Change::noHistory(), true));
    }
    std::erase_if(blocks,
                  [](const MapBlock& block) { return block.bytes <= 0 && block.isComplete; });
    return MapLevel::groupingSmaller(std::move(blocks), "folder." + folder);
}

std::vector<MapBlock>
DiskMap::measuredFolderDetailBlocks(const std::string& path, const MeasuredFolder& measured,
                                    const std::set<std::string>& shownElsewhere,
                                    const std::string& home) const
{
    const std::string folder = MapPaths::normalized(path);
    std::set<std::string> itemPaths;
    for (const std::string& id : recipesInside(folder)) {
        if (const auto items = m_ruleItems.find(id); items != m_ruleItems.end()) {
            for (const FindingItem& item : items->second) {
                itemPaths.insert(standardized(item.url));
            }
        }
    }
    const std::string homePath = standardized(home);
    const auto covered = [&](const std::string& relative) {
        const std::string absolute = homePath == "/" ? "/" + relative : homePath + "/" + relative;
        // The path itself or one of the folders it lies in is an item.
        for (std::size_t end = absolute.size(); end != std::string::npos && end > 0;
             end = absolute.rfind('/', end - 1)) {
            if (itemPaths.contains(absolute.substr(0, end))) {
                return true;
            }
        }
        return false;
    };

    std::vector<MapBlock> blocks;
    std::int64_t listedFiles = 0;
    for (const auto& [file, bytes] : measured.fileSizes) {
        listedFiles = saturatingAdd(listedFiles, bytes);
        if (!covered(file)) {
            blocks.push_back(fileBlock(file, bytes));
        }
    }
    auto unreadable = internal::unreadableFolders(m_latest);
    unreadable.merge(internal::unreadableFolders(m_baseline));
    for (const auto& [subfolder, bytes] :
         folderSizesNetOfRecipes(measured.folders, m_latest, std::nullopt)) {
        if (bytes >= 1 && !shownElsewhere.contains(subfolder) && !unreadable.contains(subfolder) &&
            !covered(subfolder)) {
            blocks.push_back(
                measuredSubfolderBlock(subfolder, bytes, measured, MapBlock::Change::noHistory()));
        }
    }
    // Recipe items among the files are in neither the file blocks nor here.
    const std::int64_t hidden = saturatingSubtract(measured.files, listedFiles);
    if (hidden >= 1) {
        std::string title =
            measured.fileSizes.empty()
                ? internal::filesAndSmallerFolders()
                : localized("Hidden items", "Storage map: files and folders Finder hides (their "
                                            "names start with a dot), together");
        blocks.push_back(MapBlock::make("hiddenItems." + folder,
                                        MapBlock::Place::withValue(PlaceKind::files, folder),
                                        std::move(title), hidden, measured.unreadable == 0,
                                        MapBlock::Change::noHistory(), false));
    }
    return MapLevel::groupingSmaller(std::move(blocks), "files." + folder);
}

} // namespace korvane
