#include "games/GameCatalogMeasurer.h"

#include "games/GameDiscovery.h"
#include "support/CheckedNumber.h"
#include "system/FolderChangeLog.h"

#include <algorithm>

namespace korvane {

namespace {

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool affects(const ChangedFolder& changed, const std::string& path)
{
    const std::string folder = withoutTrailingSlash(changed.path);
    return folder == path || folder.starts_with(path + "/") ||
           (changed.recursive && path.starts_with(folder + "/"));
}

// Whether the change log proves that nothing under any of `paths` changed
// since `since`.
bool unchangedSince(const FolderChangeLog& changeLog, const std::vector<std::string>& paths,
                    const FolderChangeLogPosition& since)
{
    return std::ranges::all_of(paths, [&](const std::string& path) {
        const auto changes = changeLog.changes(path, since);
        return changes && std::ranges::none_of(*changes, [&](const ChangedFolder& changed) {
                   return affects(changed, withoutTrailingSlash(path));
               });
    });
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
    const auto now = changeLog ? changeLog->position("/", stop) : std::nullopt;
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
