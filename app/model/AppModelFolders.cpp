// The folders the user keeps an eye on: pinning by path or by location,
// stopping, and taking in the sizes a scan measured after storing its
// snapshot.

#include "model/AppModel.h"
#include "model/PinnedFolders.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "timeline/HeroSummaryBuilder.h"

#include <algorithm>

namespace korvane::app {

std::string FolderNotInHome::description() const
{
    return localized("Choose a folder in your home folder, such as Movies or a project folder, or "
                     "an app's folder in Library \u203A Application Support. Korvane measures the "
                     "rest of Library itself.",
                     "Why a folder cannot be kept an eye on");
}

// Pins a folder by its path relative to home. When `mayKeepAnEyeOn` refuses the path, nothing
// changes and no toast appears, so the toast is tied to a pin that was really added.
void AppModel::keepAnEyeOn(const std::string& relativePath)
{
    if (!PinnedFolders::mayKeepAnEyeOn(relativePath, m_pinnedFolders))
        return;
    // The setter takes the whole list, so the change is made on a copy and handed over in one
    // step. `rebuildEvents` has to come after it, because the engine it builds reads
    // `m_pinnedFolders`.
    auto pinned = m_pinnedFolders;
    pinned.push_back(relativePath);
    setPinnedFolders(std::move(pinned));
    rebuildEvents();
    showToast(localizedWithKey("map.keepAnEye.done",
                               "Korvane keeps an eye on %@. It gets its own line in What Changed "
                               "from the next scan.",
                               "After choosing Keep an Eye on This Folder on the storage map; the "
                               "placeholder is the folder",
                               {PinnedFolders::label(relativePath)}));
}

// Pins a folder by its location. The error means that `pinnablePath` found no pinnable path for it
// under this home. A folder that is already pinned counts as success and leaves the list alone, so
// pinning twice gives one entry.
std::expected<void, FolderNotInHome> AppModel::pinFolder(const std::string& folder)
{
    auto relative = PinnedFolders::pinnablePath(folder, m_services.pathContext.home);
    if (!relative)
        return std::unexpected(FolderNotInHome{});
    if (std::ranges::find(m_pinnedFolders, *relative) != m_pinnedFolders.end())
        return {};
    auto pinned = m_pinnedFolders;
    pinned.push_back(*relative);
    setPinnedFolders(std::move(pinned));
    rebuildEvents();
    return {};
}

void AppModel::stopKeepingAnEyeOn(const std::string& relativePath)
{
    auto pinned = m_pinnedFolders;
    std::erase(pinned, relativePath);
    setPinnedFolders(std::move(pinned));
    // The trends may be showing the very folder that is being dropped. They go back to the
    // used-space metric, so that they don't stay on a folder that is no longer pinned.
    if (m_trendsMetric == TimelineMetric::folder(relativePath))
        setTrendsMetric(TimelineMetric::used());
    rebuildEvents();
}

// Takes in the folder sizes for one stored snapshot; an empty `sizes` means there are none to
// store. The sizes are written first, then the system facts derived from them, and each list in
// memory changes after its write has succeeded.
QCoro::Task<> AppModel::saveFolderSizes(std::optional<FolderSizes> sizes, std::int64_t snapshotID)
{
    TaskGuard guard(this);
    // The snapshot stops being pending on every path, also when there are no sizes or the write
    // fails. This comes before `finish`, because the engine built there reads `m_foldersPending`.
    auto pending = m_foldersPending;
    pending.erase(snapshotID);
    setFoldersPending(std::move(pending));

    auto finish = [this] {
        rebuildEvents();
        setHero(heroSummary(makeTimelineEngine(), snapshots(), m_services.now()));
    };
    if (!sizes) {
        finish();
        co_return;
    }
    // The closure owns the store pointer and copies of the values and doesn't capture `this`,
    // since the model may be destroyed while the worker runs.
    auto saveSizes = [store = m_stores.snapshots, folders = *sizes, snapshotID] {
        return store->saveFolders(folders, snapshotID);
    };
    auto saved = co_await onWorkerThread(m_workerJobs, std::move(saveSizes));
    if (!guard.modelExists())
        co_return;
    if (!saved) {
        persistenceLog().error("Saving folder sizes failed: {}", saved.error().description());
        finish();
        co_return;
    }
    // The list may have changed during the write, so the snapshot is looked up now, and by id. If
    // it is gone, the events and the hero are still rebuilt.
    auto stored = std::ranges::find_if(
        snapshots(), [&](const StorageSnapshot& snapshot) { return snapshot.id == snapshotID; });
    if (stored == snapshots().end()) {
        finish();
        co_return;
    }
    std::vector<StorageSnapshot> list = snapshots();
    // `stored` points into the model's list, not into the copy, so it is turned into an index
    // first.
    StorageSnapshot& snapshot = list[static_cast<std::size_t>(stored - snapshots().begin())];
    snapshot.folders = *sizes;
    setSnapshots(list);
    if (snapshot.system && snapshot.system->games) {
        SystemFacts facts = *snapshot.system;
        facts.games = facts.games->libraryFolderShares(*sizes);
        auto saveFacts = [store = m_stores.snapshots, facts, snapshotID] {
            return store->saveSystemFacts(facts, snapshotID);
        };
        auto factsSaved = co_await onWorkerThread(m_workerJobs, std::move(saveFacts));
        if (!guard.modelExists())
            co_return;
        if (!factsSaved) {
            persistenceLog().error("Saving folder sizes failed: {}",
                                   factsSaved.error().description());
        } else {
            // The list is read again after the second wait. Reusing `list` from before it would
            // undo changes made in the meantime.
            auto withFacts = snapshots();
            for (auto& entry : withFacts)
                if (entry.id == snapshotID)
                    entry.system = facts;
            setSnapshots(std::move(withFacts));
        }
    }
    finish();
}

} // namespace korvane::app
