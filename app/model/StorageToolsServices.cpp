/*
 * Builds the StorageToolsServices record by filling its closures either from real scanners,
 * removers and the Trash or from simulated demo data. compose settles the journal first and then
 * picks one of the two builders, which differ in what their closures capture. Live closures share
 * one set of Trash locations, so scanning, moving and deleting refer to the same place; demo
 * closures share the demo world, so a removal shows up in later Trash questions. Helpers in the
 * unnamed namespace supply defaults where the service bundle leaves a clock or Trash unset.
 * Closures hold values and shared pointers, never a reference to the bundle, and so can outlive
 * the call that built them.
 */
#include "model/StorageToolsServices.h"

#include "cleanup/SystemTrash.h"
#include "demo/DemoDrives.h"
#include "demo/DemoStorageTools.h"
#include "demo/DemoWorld.h"
#include "drives/DriveFinder.h"
#include "helper-core/PrivilegedHelperNaming.h"
#include "helper-core/TrashMover.h"
#include "inventory/AppImage.h"
#include "inventory/ApplicationScanner.h"
#include "model/AppUninstallFlow.h"
#include "model/ApplicationControlling.h"
#include "operations/AppUninstaller.h"
#include "platform/ProcessToolRunner.h"
#include "platform/RealPath.h"
#include "platform/XdgTrash.h"
#include "removal/AppUninstallRun.h"
#include "removal/DuplicateRemover.h"
#include "removal/LargestFileRemover.h"
#include "services/AppServices.h"
#include "services/LaunchOptions.h"
#include "services/UserDefaults.h"
#include "support/Localized.h"
#include "system/PermissionProviding.h"
#include "system/PrivilegedHelperClient.h"
#include "tools/ApplicationComponentInspector.h"
#include "tools/DuplicateScanner.h"
#include "tools/LargestFilesScanner.h"
#include "tools/StorageFileSupport.h"
#include "tools/TrashScanner.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::app {

namespace {

// 1024 * 1024, handed to the DuplicateRemover of both the live and the demo record.
constexpr std::size_t readChunkSize = 1'048'576;

// Asks the permission provider each time (not a cached state); `absent` once
// the provider is gone.
std::function<QCoro::Task<PermissionStatus>()>
fullDiskAccessOf(const std::shared_ptr<PermissionProviding>& provider, PermissionStatus absent)
{
    // The closure holds the provider weakly, so keeping the record around does not prolong the
    // provider's life.
    std::weak_ptr<PermissionProviding> weak = provider;
    return [weak, absent]() -> QCoro::Task<PermissionStatus> {
        if (const auto permissions = weak.lock()) {
            // The local strong pointer lives in the coroutine frame and keeps the provider alive
            // while the task is suspended here. The captures belong to the closure object and not
            // to the frame, so they are read before this point; a read after it would need the
            // closure itself to outlive the task.
            const PermissionState state = co_await permissions->currentState();
            co_return state.fullDiskAccess;
        }
        co_return absent;
    };
}

// Chooses the time source once, when the record is composed; the returned function is then called
// anew whenever a scan needs the time. An empty `now` in the bundle means the system clock.
std::function<Date()> clockOf(const AppServices& services)
{
    if (services.now) {
        return services.now;
    }
    return [] { return SystemClock().now(); };
}

// The user's Trash folders: the bundle's, else the freedesktop Trash of the
// bundle's home folder alone (no other disk).
std::shared_ptr<const platform::TrashLocations> trashLocationsOf(const AppServices& services)
{
    if (services.trashLocations) {
        return services.trashLocations;
    }
    platform::XdgTrash::Environment environment;
    environment.home = services.pathContext.home;
    // The real user ID, not the effective one.
    environment.userID = ::getuid();
    return std::make_shared<platform::XdgTrash>(std::move(environment));
}

// The Trash the removers move to: the bundle's, else the system Trash over
// `locations`.
std::shared_ptr<const TrashOperating>
trashOf(const AppServices& services,
        const std::shared_ptr<const platform::TrashLocations>& locations)
{
    // A Trash given by the bundle wins, and `locations` is then not used here. Otherwise the mover
    // is built over the same locations the Trash scanner reads, so that what a removal moves can
    // be found by the next scan.
    if (services.trash) {
        return services.trash;
    }
    return std::make_shared<SystemTrash>(
        std::make_shared<TrashMover>(locations, std::make_shared<SystemClock>()));
}

// The executable that runs: what the uninstaller must never remove.
std::vector<std::string> ownBundlePaths()
{
    std::error_code error;
    // The kernel's link names the running executable whatever the command line said. The overload
    // with an error code does not throw: when the link cannot be read, for example without /proc,
    // the result is an empty list.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return {executable.string()};
}

} // namespace

// Static, so the helperAvailability closure can call it without holding on to a record.
PrivilegedHelperAvailability StorageToolsServices::noHelper()
{
    return PrivilegedHelperAvailability::unsupported(
        localized("This copy of Korvane doesn't include the administrator helper.",
                  "Helper availability when the build has no helper client"));
}

// The fallback to the bundle's store happens here alone. composeLive and composeDemo take the
// journal as given, so calling one of them directly with null leaves the removals unset even when
// the bundle has a store.
StorageToolsServices StorageToolsServices::compose(const AppServices& services,
                                                   std::shared_ptr<OperationJournal> journal)
{
    if (!journal) {
        journal = services.store;
    }
    return services.isDemo ? composeDemo(services, std::move(journal))
                           : composeLive(services, std::move(journal));
}

StorageToolsServices StorageToolsServices::composeLive(const AppServices& services,
                                                       std::shared_ptr<OperationJournal> journal)
{
    StorageToolsServices tools;
    // Home, clock and shared pointers are copied out of `services` because it is only a reference
    // for this call, while the closures run later and on other threads.
    const std::string home = services.pathContext.home;
    const std::function<Date()> now = clockOf(services);
    // One sizer serves both the application scan and the Trash scan, so their sizes are measured
    // with the same setting.
    const DirectorySizer sizer{2048};
    const auto locations = trashLocationsOf(services);
    // The files folder of the home Trash alone. The uninstall run, captureTrashedItem and
    // deleteFromTrash work with this folder, even where `locations` knows further Trash folders.
    const std::string trashFiles = locations->homeTrash().filesPath();
    const std::shared_ptr<const TrashOperating> trash = trashOf(services, locations);
    // One control answers two askers: the uninstaller's check for running applications and, as
    // applicationControl, the users of the record. Both therefore see the same state.
    const auto liveControl =
        std::make_shared<LiveApplicationControl>(services.inventory, services.runningApplications);

    // A new scanner for each call, so simultaneous scans share no scanner. Mind the order: the
    // closure takes the gate before the progress callback, the scanner takes them the other way
    // round.
    tools.scanLargestFiles = [](const std::vector<std::string>& roots, ScanPauseGate* gate,
                                const Progress& progress, std::stop_token stop) {
        const LargestFilesScanner scanner;
        return scanner.scan(roots, progress, gate, std::move(stop));
    };

    // Shared by the application scanner and by the inspector that assessUninstall creates.
    const auto toolRunner = std::make_shared<const platform::ProcessToolRunner>();
    // The runner reads application images' desktop entries with unsquashfs;
    // the package managers' applications are read from their records under "/".
    const auto applications = std::make_shared<const ApplicationScanner>(
        std::nullopt, home, sizer, toolRunner, std::string("/"));
    // std::function needs copyable captures, hence the shared pointer: copies of the record use
    // the same const scanner.
    tools.scanApplications = [applications](const Progress& progress, std::stop_token stop) {
        return applications->scan(std::move(stop), progress);
    };

    const auto duplicates = std::make_shared<const DuplicateScanner>();
    tools.scanDuplicates = [duplicates](const std::vector<std::string>& roots, ScanPauseGate* gate,
                                        const Progress& progress, std::stop_token stop) {
        return duplicates->scan(roots, progress, gate, std::move(stop));
    };

    const auto trashScanner = std::make_shared<const TrashScanner>(locations, sizer);
    // The clock is read when the scan starts, not when the record is composed.
    tools.scanTrash = [trashScanner, now](std::stop_token stop) {
        return trashScanner->scan(now(), std::move(stop));
    };

    // The two callbacks at the end are asked when the uninstaller needs them, so an application
    // started after composition still counts as running.
    const auto uninstaller = std::make_shared<const AppUninstaller>(
        home, std::nullopt, std::set<std::string>{std::string(UserDefaults::standardDomain)},
        ownBundlePaths(),
        [liveControl](const std::string& bundleIdentifier) {
            return liveControl->isRunning(bundleIdentifier);
        },
        [](const std::string& imagePath) {
            // The path is resolved before the lookup, so an image reached through a link is
            // matched by its target: for a link /home/u/tool pointing to /opt/tool.AppImage, the
            // second path is looked up. If it cannot be resolved, the path is compared as given.
            return AppImage::runningImagePaths().contains(
                platform::realPath(imagePath).value_or(imagePath));
        });
    tools.assessUninstall = [uninstaller, toolRunner](const InstalledApplication& application) {
        // The inspector gets a bare pointer to the runner. Capturing `toolRunner` in the closure
        // is what keeps that pointer valid during the assessment.
        const ApplicationComponentInspector inspector("/Library", toolRunner.get());
        return uninstaller->assessment(application, inspector);
    };

    const std::shared_ptr<PrivilegedApplicationMoving> helper = services.privilegedHelper;
    // The client may be null, which gives the fixed noHelper answer. With a client the question is
    // put again on each call, so the answer can change while the application runs.
    tools.helperAvailability = [helper] { return helper ? helper->availability() : noHelper(); };
    // Read on each call, and without regard to whether `helper` is set.
    tools.helperSetup = []() -> std::optional<HelperSetupFacts> {
        return HelperSetupFacts::read(PrivilegedHelperNaming::socketUnitName(
            PrivilegedHelperClient::installed().applicationIdentifier));
    };
    tools.fullDiskAccess = fullDiskAccessOf(services.permissions, PermissionStatus::unknown);

    // The removals take a clock object rather than `now`. The bundle's own time function therefore
    // reaches the Trash scan but not the times the removals read.
    const auto clock = std::make_shared<const SystemClock>();
    // Both removers are built outside the journal check below because duplicateRisk and
    // largestFileRisk need them even when nothing can be removed.
    const auto copies = std::make_shared<const DuplicateRemover>(home, trash, readChunkSize);
    const auto finder = std::make_shared<const DriveFinder>(DriveFinder::standard());
    const auto largeFiles = std::make_shared<const LargestFileRemover>(
        home, trash, [finder](const std::string& path) { return finder->kind(path); });
    // Without a journal the three closures stay empty, and calling an empty std::function throws
    // std::bad_function_call. Callers must test them first.
    if (journal) {
        const auto run = std::make_shared<const AppUninstallRun>(
            AppUninstallRun{*uninstaller, trash, helper, trashFiles});
        // Holding the journal and clock as shared pointers keeps the dereferenced objects alive
        // for as long as the closure exists.
        tools.uninstall = [run, journal, clock](const AppUninstallRequest& request,
                                                const std::function<bool()>& isCancelled,
                                                const UninstallProgress& progress) {
            return run->uninstall(request, *journal, *clock, isCancelled, progress);
        };
        tools.removeLargestFiles = [largeFiles, journal,
                                    clock](const LargestFileRemovalRequest& request) {
            return largeFiles->remove(request, *journal, *clock);
        };
        tools.removeDuplicates = [copies, journal, clock](const DuplicateRemovalRequest& request) {
            return copies->remove(request, *journal, *clock);
        };
    }
    tools.duplicateRisk = [copies](const std::string& path) { return copies->locationRisk(path); };
    tools.largestFileRisk = [largeFiles](const std::string& path) {
        return largeFiles->locationRisk(path);
    };

    tools.itemExists = [](const std::string& path) {
        struct stat status {};
        // lstat does not follow a final link, so a link whose target is missing still counts as
        // existing. Any failure reads as false, including a parent folder that may not be
        // searched.
        return ::lstat(path.c_str(), &status) == 0;
    };
    tools.trashItemPresence = [](const std::string& path) {
        // The qualification is needed: inside this class the bare name means the member being
        // assigned, not the free function.
        return korvane::trashItemPresence(path);
    };
    tools.captureTrashedItem =
        [trashFiles](const std::optional<std::string>& trashPath, const std::string& originalPath,
                     std::int64_t allocatedBytes, std::optional<Uuid> receiptID,
                     std::optional<Uuid> operationID) -> std::optional<TrashedItem> {
        // An item that never got a place in the Trash has nothing to capture, so the disk is not
        // touched.
        if (!trashPath) {
            return std::nullopt;
        }
        return TrashedItemDeleter{trashFiles}.capture(*trashPath, originalPath, allocatedBytes,
                                                      receiptID, operationID);
    };
    tools.deleteFromTrash = [trashFiles](const std::vector<TrashedItem>& items,
                                         const TrashedItemDeleter::BeforeDeleting& beforeDeleting,
                                         std::stop_token) {
        // The caller's hook hears the stop between two items.
        return TrashedItemDeleter{trashFiles}.deleteItems(items, beforeDeleting);
    };
    // The user's own Trash: the freedesktop home Trash, also when the Trash
    // scan covers other disks' Trash folders too.
    tools.homeTrashURL = locations->homeTrash().path;
    tools.applicationControl = liveControl;
    tools.homeURL = home;
    tools.otherVolumes = [home] { return StorageFileSupport::otherVolumes(home); };
    return tools;
}

// Works from DemoStorageTools and the demo world, and uses neither the bundle's inventory nor its
// running applications. helperSetup gets no closure here and stays empty, so it too must be tested
// before a call.
StorageToolsServices StorageToolsServices::composeDemo(const AppServices& services,
                                                       std::shared_ptr<OperationJournal> journal)
{
    using Scenario = LaunchOptions::Scenario;
    DemoStorageTools::Flags flags;
    // All three flags compare the same scenario, so at most one is true: slowExplore gives slow
    // alone, and a scenario not named here gives none.
    flags.slow = services.scenario == Scenario::slowExplore;
    flags.limited = services.scenario == Scenario::permissionLimited;
    flags.failing = services.scenario == Scenario::uninstallFailure;
    const auto demo = std::make_shared<const DemoStorageTools>(flags);
    const std::function<Date()> now = clockOf(services);

    StorageToolsServices tools;
    tools.scanLargestFiles = [demo, now](const std::vector<std::string>& roots, ScanPauseGate* gate,
                                         const Progress& progress, std::stop_token stop) {
        return demo->scanLargestFiles(roots, gate, progress, std::move(stop), now());
    };
    tools.scanApplications = [demo, now](const Progress& progress, std::stop_token stop) {
        return demo->scanApplications(progress, std::move(stop), now());
    };
    tools.scanDuplicates = [demo, now](const std::vector<std::string>& roots, ScanPauseGate* gate,
                                       const Progress& progress, std::stop_token stop) {
        // The large sets are a preview switch of the standard defaults, read
        // at every scan whatever scenario runs.
        const bool large = UserDefaults::standard()->stringValue(scenarioDefaultsKey) ==
                           rawValue(LaunchOptions::Scenario::largeDuplicates);
        return demo->scanDuplicates(roots, gate, progress, std::move(stop), now(), large);
    };
    // The demo world's one Trash: what it held and what the clean-ups and
    // removals moved there since.
    tools.scanTrash = [demo, now, world = services.world](std::stop_token) {
        // Without a world the report shows the fixed initial Trash, so earlier demo removals do
        // not appear in it.
        return demo->trashReport(now(), world ? world->trash() : DemoScenario::initialTrash);
    };
    tools.assessUninstall = [demo](const InstalledApplication& application) {
        return demo->assessment(application);
    };
    tools.helperAvailability = [] {
        return PrivilegedHelperAvailability::of(PrivilegedHelperAvailability::Kind::notRegistered);
    };
    tools.fullDiskAccess = []() -> QCoro::Task<PermissionStatus> {
        co_return PermissionStatus::granted;
    };
    if (journal) {
        const auto clock = std::make_shared<const SystemClock>();
        // What the demo removals move to the Trash goes into the demo world's
        // simulated Trash, the one the clean-ups use, so that every Trash
        // question of Demo Mode has one answer.
        const std::shared_ptr<DemoWorld> world = services.world;
        // Copies the outcome of a finished demo removal into the world's Trash. Without a world it
        // does nothing, and the removal's own result is unaffected.
        const auto intoTrash = [world](const OperationRecord& record) {
            if (!world) {
                return;
            }
            std::vector<std::pair<std::string, std::int64_t>> trashed;
            for (const OperationItem& item : record.items) {
                // Both conditions are required, since the path is dereferenced next. Of three
                // items, two in the Trash with 100 and 250 bytes and one that failed, only the two
                // pairs are passed on; if none qualifies, the world is not called.
                if (item.isInTrash() && item.trashPath) {
                    trashed.emplace_back(*item.trashPath, item.allocatedBytes);
                }
            }
            if (!trashed.empty()) {
                world->record({}, 0, trashed);
            }
        };
        tools.uninstall = [demo, journal, clock,
                           intoTrash](const AppUninstallRequest& request,
                                      const std::function<bool()>& isCancelled,
                                      const UninstallProgress& progress) {
            auto transaction = demo->uninstall(request, *journal, *clock, isCancelled, progress);
            // Must come before the return: a caller that asks trashItemPresence about the moved
            // items right afterwards then finds them. The other two removals keep the same order.
            intoTrash(transaction.record);
            return transaction;
        };
        tools.removeLargestFiles = [demo, journal, clock,
                                    intoTrash](const LargestFileRemovalRequest& request) {
            auto transaction = demo->removeLargestFiles(request, *journal, *clock);
            intoTrash(transaction.record);
            return transaction;
        };
        tools.removeDuplicates = [demo, journal, clock,
                                  intoTrash](const DuplicateRemovalRequest& request) {
            auto transaction = demo->removeDuplicates(request, *journal, *clock);
            intoTrash(transaction.record);
            return transaction;
        };
    }
    // The live rule, for the demo home: the demo paths are judged like real ones.
    const auto copies = std::make_shared<const DuplicateRemover>(
        std::string(DemoStorageTools::home), services.trash, readChunkSize);
    // This remover only judges locations; demo removals run through DemoStorageTools instead.
    tools.duplicateRisk = [copies](const std::string& path) { return copies->locationRisk(path); };
    // Every demo file lies on the startup disk.
    const auto largeFiles = std::make_shared<const LargestFileRemover>(
        std::string(DemoStorageTools::home), services.trash,
        [](const std::string&) { return std::optional<Drive::Kind>(); });
    tools.largestFileRisk = [largeFiles](const std::string& path) {
        return largeFiles->locationRisk(path);
    };
    // Answered without a look at the disk, so a real file that happens to have a demo path makes
    // no difference.
    tools.itemExists = [](const std::string&) { return false; };
    // The demo world's simulated Trash answers for every item, whoever moved
    // it; nothing on the disk is looked at. The permission-limited scenario
    // cannot look into the Trash.
    const std::shared_ptr<DemoWorld> world = services.world;
    const bool limited = flags.limited;
    tools.trashItemPresence = [world, limited](const std::string& path) {
        // Tested before the world is asked, so an item the Trash does hold is reported as unknown
        // in the limited scenario, not as gone.
        if (limited || !world) {
            return TrashItemPresence::unknown;
        }
        return world->trashHolds(path) ? TrashItemPresence::present : TrashItemPresence::gone;
    };
    tools.captureTrashedItem = [](const std::optional<std::string>& trashPath,
                                  const std::string& originalPath, std::int64_t allocatedBytes,
                                  std::optional<Uuid> receiptID,
                                  std::optional<Uuid> operationID) -> std::optional<TrashedItem> {
        if (!trashPath) {
            return std::nullopt;
        }
        // The demo world's Trash keeps each item with the size it moved with.
        TrashedItem item;
        item.trashURL = *trashPath;
        item.originalPath = originalPath;
        item.allocatedBytes = allocatedBytes;
        // The size passed in is taken over as measured; unlike the live capture, nothing is
        // walked.
        item.bytesMeasured = true;
        item.receiptID = receiptID;
        item.operationID = operationID;
        return item;
    };
    // Nothing on a disk is deleted, so there is no intent to record first.
    tools.deleteFromTrash = [world](const std::vector<TrashedItem>& items,
                                    const TrashedItemDeleter::BeforeDeleting&,
                                    std::stop_token stop) {
        std::vector<TrashedItemResult> results;
        std::vector<std::string> deleted;
        for (const TrashedItem& item : items) {
            // Stopping ends the loop but keeps what was gathered. With five items held and a stop
            // seen before the third, two results are returned and those two items are still
            // deleted below.
            if (stop.stop_requested())
                break;
            // The world is only changed after the loop, so each item is judged against the Trash
            // as it was at the start. A path listed twice is reported as deleted both times.
            if (world && world->trashHolds(item.trashURL)) {
                results.push_back({item, {TrashedItemOutcome::Deleted{}}});
                deleted.push_back(item.trashURL);
            } else {
                results.push_back({item, {TrashedItemOutcome::Gone{}}});
            }
        }
        if (world) {
            // One call removes all collected paths. Without a world the list is empty anyway,
            // because every item was answered as gone.
            world->deleteFromTrash(deleted);
        }
        return results;
    };
    tools.homeTrashURL = DemoStorageTools::trashURL();
    tools.homeURL = std::string(DemoStorageTools::home);
    tools.otherVolumes = [] {
        std::vector<std::string> volumes;
        for (const Drive& drive : DemoDrives::drives())
            volumes.push_back(drive.mountPath);
        return volumes;
    };
    tools.applicationControl = std::make_shared<DemoApplicationControl>(
        std::set<std::string>{DemoApplicationControl::demoBrowserBundleID}, std::set<std::string>{},
        DemoApplicationControl::demoApplicationNames());
    return tools;
}

} // namespace korvane::app
