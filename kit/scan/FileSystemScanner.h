#pragma once

// The live scanner: measures the places the recipes name, a bounded number of
// recipes at a time in recipe order, with a place named by several recipes
// measured once and what inner places of other recipes hold taken off the
// outer ones; measures the home folder beside them and waits a short, fixed
// time for it; estimates purgeable space and the used space no recipe
// explains; and adds the startup volumes, the home Trash and the games.
//
// The scanner is a value fixed at creation; each scan works on state of its
// own, so one scanner serves any number of scans, also at once. Every member
// may be called from any thread.
//
// Sizes are allocated bytes; every lowering of a size stops at 0. A missing
// place, an unreadable place or a missing tool never fails a scan: it is a
// status on the recipe's result. Only cancellation fails a measurement.

#include "platform/TrashLocations.h"
#include "records/FolderSizes.h"
#include "records/GameFacts.h"
#include "records/LocalSnapshotInfo.h"
#include "records/RuleScanResult.h"
#include "records/ScanProgress.h"
#include "records/ScanRequest.h"
#include "records/ScanResult.h"
#include "records/StartupVolumes.h"
#include "scan/ScannerEnvironment.h"
#include "scan/ScannerService.h"
#include "sizing/DirectorySizer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class FileSystemScanner final : public ScannerService {
public:
    // The home-folder measurement running beside a scan: it yields the
    // folder sizes, or none when it was cancelled, and never fails.
    using FolderTask = std::shared_future<std::optional<FolderSizes>>;

    // How the wait for the folder task ended.
    struct FolderWait {
        enum class Kind { finished, stillMeasuring };
        Kind kind = Kind::stillMeasuring;
        std::optional<FolderSizes> sizes; // with finished: the task's value

        static FolderWait finished(std::optional<FolderSizes> sizes)
        {
            return {Kind::finished, std::move(sizes)};
        }
        static FolderWait stillMeasuring() { return {Kind::stillMeasuring, std::nullopt}; }

        bool operator==(const FolderWait&) const = default;
    };

    // The visible children of a folder, or why they were not listed.
    struct ChildListing {
        enum class Outcome {
            listed,    // `children` holds them
            denied,    // the folder may not be opened or read
            notOpened, // the folder could not be opened for another reason
        };
        Outcome outcome = Outcome::listed;
        std::vector<std::string> children; // paths, ascending by name

        bool operator==(const ChildListing&) const = default;
    };

    // Which recipe measures which place.
    struct Claims {
        // Recipe id to its places in the order of its paths and their
        // expansion; every taking recipe has an entry, possibly empty.
        std::map<std::string, std::vector<std::string>> placesByRule;
        // Recipes for which listing the children of a place failed.
        std::set<std::string> unlistable;

        bool operator==(const Claims&) const = default;
    };

    struct TrashMeasurement {
        std::int64_t bytes = 0;
        bool isPartial = false;

        bool operator==(const TrashMeasurement&) const = default;
    };

    // The environment's tools, volume inspector, Trash locations and games
    // must be set. The application's sizer checks for cancellation every
    // 2048 entries.
    FileSystemScanner(ScannerEnvironment environment, DirectorySizer sizer);

    const ScannerEnvironment& environment() const { return m_environment; }
    const DirectorySizer& sizer() const { return m_sizer; }

    // Runs run() on a thread of its own (see ScannerService). A background
    // request runs at a lower CPU priority. When the consumer cancels, the
    // run's stop token is requested.
    Channel<ScanUpdate> scan(ScanRequest request) const override;

    // The scan itself, on the calling thread. `progress` is called on this
    // thread, one call at a time: "Reading disk capacity" once the recipes
    // are sorted and their places claimed, once per measured recipe as it
    // ends (labelled with its title, in order of completion), and "Measuring
    // your folders" before waiting for the home folder. At most
    // maxConcurrentRules recipes are measured at once, on threads of their
    // own, started in request order.
    //
    // `progress` may be empty.
    //
    // Throws CancellationError when `stop` is requested while recipes are
    // measured or before the result is assembled; no partial result is ever
    // returned. The home-folder measurement is cancelled whenever the run
    // fails; when it is still running after folderWaitLimit, the result
    // hands it over in pendingFolders instead of waiting.
    ScanResult run(const ScanRequest& request,
                   const std::function<void(const ScanProgress&)>& progress,
                   std::stop_token stop = {}) const;

    // Overlapping places.

    // The places of the recipes whose probe is directorySize, agedChildren or
    // librarySurvey: each path expanded (at most 20,000 places each), for a
    // recipe that targets children replaced by their children. A place named
    // by several recipes goes to the highest priority, then to the more
    // specific path (a child counts one more than its folder), then to the
    // earlier recipe. A general recipe (negative priority) never claims a
    // place that a package manager, daemon or environment tool owns
    // (ManagedPlaces). Reads the disk; never fails.
    Claims claimPlaces(const std::vector<ClassificationRule>& rules) const;

    // The children of `folder` in ascending byte order of their names, without
    // ".DS_Store", ".localized", ".com.apple.timemachine.donotpresent",
    // symbolic links and entries whose status cannot be read.
    static ChildListing listChildren(const std::string& folder);

    // Takes off every measured or partial item what the nearest measured item
    // nested inside it holds (simulator runtimes aside): an inner item of the
    // same recipe is dropped from the list and its bytes taken off the
    // recipe's total; an inner item of another recipe lowers the outer item
    // (which then may not be cleaned up) and the outer recipe's total.
    // Lowering stops at 0 and always uses the inner item's sizes as measured.
    // Of several items at one path, the one of the recipe id first in order
    // counts.
    static void subtractNestedLocations(std::map<std::string, RuleScanResult>& results);

    // Recipe measurement.

    // The recipe's result by its probe: directory size (also the library
    // survey), aged children, the simulator probes; the probes a scan
    // handles itself give a notMeasurable placeholder. Throws only
    // CancellationError.
    RuleScanResult measure(const ClassificationRule& rule, const std::vector<std::string>& places,
                           bool unlistable, std::stop_token stop = {}) const;

    // Sizes each place; a vanished place leaves no trace, a denied one an
    // item of status accessDenied. Status: notPresent without items (or
    // accessDenied when a listing failed), accessDenied when every item was
    // denied, partial when some were or something was unreadable, else
    // measured. Device backups carry what their Info.plist says. An item is
    // eligible unless the recipe excludes its name or its launcher is still
    // downloading into it (GameMeasuring::isDownloadInProgress).
    RuleScanResult measureDirectorySize(const ClassificationRule& rule,
                                        const std::vector<std::string>& places, bool unlistable,
                                        std::stop_token stop = {}) const;

    // Keeps the places whose last activity lies strictly before now minus the
    // recipe's minimumAgeDays (90 days without). The activity is the latest
    // of the newest modification inside, the place's own modification and
    // status change (which Linux updates when an item is moved into a
    // folder, so it stands for the date added) and, for a file, its last
    // access. A folder's last access is left out: listing a folder, as every
    // scan does, sets it.
    RuleScanResult measureAgedChildren(const ClassificationRule& rule,
                                       const std::vector<std::string>& places, bool unlistable,
                                       std::stop_token stop = {}) const;

    RuleScanResult measureSimulatorRuntimes(const ClassificationRule& rule,
                                            std::stop_token stop = {}) const;
    RuleScanResult measureSimulatorDevices(const ClassificationRule& rule,
                                           std::stop_token stop = {}) const;

    // The local-snapshots recipe's result from a reading: failed when the
    // listing was not read, notPresent without snapshots, else notMeasurable
    // with the counts as subjects and a note.
    static RuleScanResult localSnapshotResult(const ClassificationRule& rule,
                                              const LocalSnapshotInfo& info);

    // How the startup container divides its space, from the disk tool's
    // listing; none when there is no startup device or the tool fails.
    std::optional<StartupVolumes> startupVolumes(std::stop_token stop = {}) const;

    // The places of the Flatpak and Snap probes are those its templates name
    // that FlatpakInstallation::unusedRuntimeFolders() and
    // SnapInstallation::disabledRevisionFiles() list for the installations
    // of the scan's context, measured as directorySize; a projectOutput
    // probe measures the places beside their project's marker as
    // agedChildren.

    // Whether a project's output folder sits beside the file that marks its
    // project: node_modules beside package.json, target beside Cargo.toml,
    // .venv beside pyproject.toml, requirements.txt, setup.py, setup.cfg,
    // Pipfile or poetry.lock (a regular file, not a link). False for any
    // other name.
    static bool isBesideItsProjectMarker(const std::string& place);

    // Whether `name` matches one of the recipe's excludeNames.
    static bool isExcluded(std::string_view name, const ClassificationRule& rule);

    // Side measurements.

    // Starts the home-folder measurement of `request` on a thread of its own
    // (a lower CPU priority for a background request). It stops at its next
    // check once `stop` is requested, and then yields none.
    FolderTask startFolderTask(const ScanRequest& request, std::stop_token stop) const;

    // Waits for `task` at most `limit` (counted on the boot clock, so time
    // suspended counts) and says how it ended. A task that is already done
    // is finished even with a zero limit. Never cut short by cancellation;
    // never fails.
    static FolderWait wait(const FolderTask& task, std::chrono::duration<double> limit);

    // The Trash folders whose bytes the scan's Trash figure counts: the home
    // Trash and, where the system places are measured, every per-user Trash
    // that exists now on the data volume (a btrfs "/" beside "/home" is one
    // volume): their bytes are the Trash's, never a place's.
    std::vector<platform::TrashFolder> countedTrashFolders() const;

    // The allocated bytes of countedTrashFolders(), reused from the previous
    // complete figure when none of them has changed since it was taken; none
    // without the fullDiskAccess tier, or when the home Trash could not be
    // measured, or when `stop` was requested while it was. A per-volume
    // Trash that could not be measured leaves the figure partial.
    std::optional<TrashMeasurement> measureTrash(const ScanRequest& request,
                                                 std::stop_token stop = {}) const;

    // The games through the environment's games measurement.
    GameFacts measureGames(const ScanRequest& request, std::stop_token stop = {}) const;

private:
    ScannerEnvironment m_environment;
    DirectorySizer m_sizer;
};

} // namespace korvane
