// The measurements of FileSystemScanner beside the recipes: the home folder
// with its bounded wait, the Trash and the games.

#include "paths/PathText.h"
#include "platform/TrashLocations.h"
#include "scan/FileSystemScanner.h"
#include "scan/GameMeasuring.h"
#include "scan/HomeFolderSizer.h"
#include "scan/internal/ScanThreads.h"
#include "support/BootClock.h"
#include "support/CancellationError.h"
#include "support/CheckedNumber.h"
#include "system/SystemDataPlaces.h"
#include "tools/TrashScanner.h"

#include <algorithm>
#include <sys/stat.h>
#include <thread>

namespace korvane {

namespace {

constexpr std::int64_t sideCheckInterval = 2048;

// When the Trash last changed, as far as its own folders tell: the latest
// modification of the Trash folder and of its files/ and info/ folders (an
// item put in or taken out changes those two, not the Trash folder itself).
// None when the Trash folder's status cannot be read.
std::optional<Date> trashChangeDate(const platform::TrashFolder& trash)
{
    std::optional<Date> latest;
    for (const std::string& path : {trash.path, trash.filesPath(), trash.infoPath()}) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            if (path == trash.path) {
                return std::nullopt;
            }
            continue;
        }
        const Date modified = Date::fromTimespec(status.st_mtim);
        latest = latest ? std::max(*latest, modified) : modified;
    }
    return latest;
}

} // namespace

FileSystemScanner::FolderTask FileSystemScanner::startFolderTask(const ScanRequest& request,
                                                                 std::stop_token stop) const
{
    auto promise = std::make_shared<std::promise<std::optional<FolderSizes>>>();
    FolderTask task = promise->get_future().share();
    HomeFolderSizer homeSizer(m_environment.context.home, m_sizer, m_environment.folderChangeLog);
    // The home Trash is the Trash's, never the folder around it's.
    homeSizer.setApart.push_back(m_environment.trashLocations->homeTrash().path);
    try {
        std::thread([sizer = std::move(homeSizer), previous = request.previousFolders,
                     pinned = request.pinnedFolders, tiers = request.enabledTiers,
                     priority = request.priority, stop = std::move(stop), promise] {
            internal::applyTaskPriority(priority);
            std::optional<FolderSizes> sizes;
            try {
                sizes = sizer.measure(previous, pinned, tiers, stop);
            } catch (...) {
                // Cancelled (or out of resources): the task yields no sizes.
            }
            promise->set_value(std::move(sizes));
        }).detach();
    } catch (...) {
        promise->set_value(std::nullopt);
    }
    return task;
}

FileSystemScanner::FolderWait FileSystemScanner::wait(const FolderTask& task,
                                                      std::chrono::duration<double> limit)
{
    if (!task.valid()) {
        return FolderWait::finished(std::nullopt);
    }
    const double deadline = BootClock::now() + limit.count();
    for (;;) {
        if (task.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            return FolderWait::finished(task.get());
        }
        const double remaining = deadline - BootClock::now();
        if (!(remaining > 0)) {
            return FolderWait::stillMeasuring();
        }
        // The future waits on the monotonic clock, which stops during a
        // suspend; short slices let the boot clock decide.
        task.wait_for(std::chrono::duration<double>(std::min(remaining, bootWaitSliceSeconds)));
    }
}

std::vector<platform::TrashFolder> FileSystemScanner::countedTrashFolders() const
{
    std::vector<platform::TrashFolder> folders{m_environment.trashLocations->homeTrash()};
    const std::shared_ptr<const SystemDataPlaces>& places = m_environment.systemPlaces;
    if (!places) {
        return folders;
    }
    for (platform::TrashFolder& folder : m_environment.trashLocations->trashFolders()) {
        if (!folder.isHomeTrash() && (!places->onVolume || places->onVolume(folder.path))) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

std::optional<FileSystemScanner::TrashMeasurement>
FileSystemScanner::measureTrash(const ScanRequest& request, std::stop_token stop) const
{
    if (!request.enabledTiers.contains(AccessTier::fullDiskAccess)) {
        return std::nullopt;
    }
    const std::vector<platform::TrashFolder> folders = countedTrashFolders();
    if (request.previousTrash && !request.previousTrash->isPartial) {
        const bool unchanged =
            std::ranges::all_of(folders, [&](const platform::TrashFolder& folder) {
                const auto changed = trashChangeDate(folder);
                return changed && *changed < request.previousTrash->measuredAt;
            });
        if (unchanged) {
            return TrashMeasurement{request.previousTrash->bytes, false};
        }
    }

    DirectorySizer sizer;
    sizer.cancellationCheckInterval = sideCheckInterval;
    const TrashScanner scanner(m_environment.trashLocations, sizer);
    TrashMeasurement total;
    for (const platform::TrashFolder& folder : folders) {
        std::optional<TrashLocationReport> report;
        try {
            report =
                scanner.measureLocation(folder,
                                        folder.isHomeTrash() ? TrashLocationReport::Kind::home
                                                             : TrashLocationReport::Kind::volume,
                                        std::nullopt, stop);
        } catch (const CancellationError&) {
            return std::nullopt;
        }
        const auto* readable = std::get_if<TrashLocationReport::Readable>(&report->state);
        const bool unsized =
            readable == nullptr || (!readable->sizeIsComplete && readable->allocatedBytes <= 0 &&
                                    readable->itemCount != 0);
        if (unsized && folder.isHomeTrash()) {
            return std::nullopt; // the home Trash, or items in it, could not be measured at all
        }
        if (unsized) {
            total.isPartial = true; // another Trash of the volume: the figure misses it
            continue;
        }
        total.bytes = saturatingAdd(total.bytes, readable->allocatedBytes);
        total.isPartial = total.isPartial || !readable->sizeIsComplete;
    }
    return total;
}

GameFacts FileSystemScanner::measureGames(const ScanRequest& request, std::stop_token stop) const
{
    const std::string& home = m_environment.context.home;
    const std::string& root = m_environment.context.systemRoot;

    GameMeasuring::Request games;
    games.home = home;
    games.sharedFolder = joinedPath(root, "Users/Shared");
    games.applicationFolders = {joinedPath(root, "Applications"), joinedPath(home, "Applications")};
    games.includesAppData = request.enabledTiers.contains(AccessTier::appData);
    games.volumes = joinedPath(root, "Volumes");
    games.previous = request.previousGames;
    games.changeLog = m_environment.folderChangeLog;
    games.sizer.cancellationCheckInterval = sideCheckInterval;
    return m_environment.games->measure(games, std::move(stop));
}

} // namespace korvane
