#include "games/GameCatalogMeasurer.h"

#include "games/GameDiscovery.h"
#include "games/SteamFiles.h"
#include "support/CheckedNumber.h"
#include "support/PathNesting.h"
#include "system/FolderChangeLog.h"

#include <algorithm>
#include <filesystem>

namespace korvane {

namespace {

bool affects(const ChangedFolder& changed, const std::string& path)
{
    return isAtOrBelow(changed.path, path) || (changed.recursive && isBelow(path, changed.path));
}

// Whether the change log proves that nothing under any of `paths` changed
// since `since`.
bool unchangedSince(const FolderChangeLog& changeLog, const std::vector<std::string>& paths,
                    const FolderChangeLogPosition& since)
{
    return std::ranges::all_of(paths, [&](const std::string& path) {
        const auto changes = changeLog.changes(path, since);
        return changes && std::ranges::none_of(*changes, [&](const ChangedFolder& changed) {
                   return affects(changed, path);
               });
    });
}

// The change log's position for every folder measured (the launchers'
// library and install folders), never for "/": following a folder watches
// every folder below it, and following the whole root file system would use
// up the user's watches and starve other programs. All positions are taken
// before anything is measured, so the last one, the largest, lies before
// every measurement and may stand for all of them; a folder that cannot be
// followed gets no answer next time and is measured again. None when no
// folder can be followed, or the positions name different journals.
std::optional<FolderChangeLogPosition> positionOfFolders(const FolderChangeLog& changeLog,
                                                         const GameFacts& facts,
                                                         const std::optional<std::string>& home,
                                                         std::stop_token stop)
{
    std::vector<std::string> folders;
    for (const GameFacts::Entry& entry : facts.entries) {
        for (std::string& path : entry.pathsToMeasure(home)) {
            folders.push_back(std::move(path));
        }
    }
    // Shortest first, so a folder inside one already followed is skipped.
    std::ranges::sort(folders, [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<std::string> outermost;
    for (const std::string& folder : folders) {
        if (std::ranges::none_of(
                outermost, [&](const std::string& outer) { return isAtOrBelow(folder, outer); })) {
            outermost.push_back(folder);
        }
    }
    std::optional<FolderChangeLogPosition> last;
    for (const std::string& folder : outermost) {
        const auto position = changeLog.position(folder, stop);
        if (!position) {
            continue;
        }
        if (last && last->journal != position->journal) {
            return std::nullopt;
        }
        if (!last || position->eventID >= last->eventID) {
            last = position;
        }
    }
    return last;
}

} // namespace

GameFacts measuredGameFacts(GameFacts facts, const std::optional<std::string>& home,
                            const std::optional<GameFacts>& previous,
                            const FolderChangeLog* changeLog, const DirectorySizer& sizer,
                            std::stop_token stop)
{
    const bool anyToMeasure = std::ranges::any_of(
        facts.entries, [&](const auto& entry) { return !entry.pathsToMeasure(home).empty(); });
    if (!anyToMeasure) {
        return facts;
    }
    const auto now = changeLog ? positionOfFolders(*changeLog, facts, home, stop) : std::nullopt;
    facts.changeLogEventID = now ? std::optional(now->eventID) : std::nullopt;
    facts.changeLogJournal = now ? std::optional(now->journal) : std::nullopt;
    const bool mayReuse = previous && previous->changeLogEventID && previous->changeLogJournal &&
                          now && now->journal == *previous->changeLogJournal;

    for (GameFacts::Entry& entry : facts.entries) {
        const std::vector<std::string> paths = entry.pathsToMeasure(home);
        if (paths.empty()) {
            continue;
        }
        if (mayReuse) {
            const GameFacts::Entry* earlier = previous->entry(entry.id());
            const FolderChangeLogPosition since{*previous->changeLogEventID,
                                                *previous->changeLogJournal};
            if (earlier && (earlier->bytes || earlier->couldntCheck) &&
                earlier->item.places == entry.item.places &&
                unchangedSince(*changeLog, paths, since)) {
                entry.bytes = earlier->bytes;
                entry.couldntCheck = earlier->couldntCheck;
                continue;
            }
        }
        bool failed = false;
        std::int64_t bytes = 0;
        for (const std::string& path : paths) {
            const auto measurement = sizer.measure(path, stop);
            if (!measurement || measurement->unreadableCount > 0) {
                failed = true;
                continue;
            }
            bytes = saturatingAdd(bytes, measurement->allocatedBytes);
        }
        entry.bytes = failed ? std::nullopt : std::optional(bytes);
        entry.couldntCheck = failed;
    }
    return facts;
}

bool GameCatalogMeasurer::isDownloadInProgress(const std::string& place) const
{
    const std::filesystem::path path(place);
    const std::string appID = path.filename().string();
    const std::filesystem::path working = path.parent_path();
    const std::filesystem::path steamapps = working.parent_path();
    if (appID.empty() || !SteamFiles::integerValue(appID) || steamapps.filename() != "steamapps" ||
        (working.filename() != "downloading" && working.filename() != "temp")) {
        return false;
    }
    const auto text =
        readLauncherFile((steamapps / ("appmanifest_" + appID + ".acf")).string(), launcherFileLimit);
    const auto manifest = text ? SteamFiles::readManifest(*text) : std::nullopt;
    return manifest && manifest->appID == appID && manifest->isUpdateRunning();
}

GameFacts GameCatalogMeasurer::measure(const Request& request, std::stop_token stop) const
{
    const GameCatalog catalog = discoverGames(GameDiscoveryRequest{
        .home = request.home,
        .sharedFolder = request.sharedFolder,
        .applicationFolders = request.applicationFolders,
        .includesContainers = request.includesAppData,
        .volumesFolder = request.volumes,
        .otherDriveRoots = std::nullopt,
    });
    const std::optional<std::string> home =
        request.home.empty() ? std::nullopt : std::optional(request.home);
    return measuredGameFacts(GameFacts::fromCatalog(catalog), home, request.previous,
                             request.changeLog.get(), request.sizer, std::move(stop));
}

} // namespace korvane
