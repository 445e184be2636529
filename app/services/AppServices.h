#pragma once

// The one bundle of every service and fact source the application model uses.
// A model never builds a service itself: each start of the services (at
// launch, when Demo Mode is switched, after a damaged history was moved
// aside) builds a fresh bundle, live (this computer: the file-system scanner,
// the SQLite history, the freedesktop Trash, the system's tools, the
// privileged helper) or demo (the simulated world of one scenario over an
// in-memory history), and hands it to a new model. Live and demo services
// never mix in one bundle.
//
// The bundle is where the start-up failures are decided: when the built-in
// recipes or the history cannot be opened, make() logs it and returns a
// StartupError instead of a bundle.
//
// A bundle is a value: copies share the same services. Apart from `drives`
// nothing is changed after it is built. The services and closures may be
// called from any thread; the closures block (call them off the main
// thread), as do the scanner's, the store's and the executor's operations.

#include "cleanup/CleanupExecuting.h"
#include "cleanup/ReceiptVerifier.h"
#include "cleanup/TrashOperating.h"
#include "demo/DemoScenario.h"
#include "intelligence/AppleIntelligenceFacts.h"
#include "inventory/ApplicationInventory.h"
#include "inventory/RunningApplicationFinder.h"
#include "operations/PrivilegedApplicationMoving.h"
#include "paths/PathContext.h"
#include "platform/TrashLocations.h"
#include "recipes/RuleStore.h"
#include "records/OSUpdateRecord.h"
#include "records/SystemInfo.h"
#include "report/PrivacyRedactor.h"
#include "safety/PathValidator.h"
#include "scan/ScannerService.h"
#include "services/DriveServices.h"
#include "services/HistoryLocation.h"
#include "services/LaunchOptions.h"
#include "services/StartupError.h"
#include "store/DatabaseError.h"
#include "store/LocalStore.h"
#include "support/Date.h"
#include "system/FolderChangeLog.h"
#include "system/TimeMachineThinning.h"
#include "system/VolumeInspecting.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
class DemoWorld;
} // namespace korvane

namespace korvane::app {

// Desktop integration (app/system).
class PermissionProviding;
class NotificationScheduling;

struct AppServices {
    bool isDemo = false;
    // `standard` live; the chosen scenario in Demo Mode.
    LaunchOptions::Scenario scenario = LaunchOptions::Scenario::standard;
    // The built-in recipes.
    RuleStore ruleStore{Ruleset{}};
    // The current user's folders, or the demo computer's ("/home/demo").
    PathContext pathContext;
    // FileSystemScanner, or DemoScanner.
    std::shared_ptr<const ScannerService> scanner;
    // The history: every store interface (snapshots, receipts, operations,
    // storage alerts, watches, the Recovery session, local data, drives). On
    // the history file, or an empty history in memory.
    std::shared_ptr<LocalStore> store;
    // CleanupExecutor (recording in the history through the receipt
    // journal), or DemoCleanupExecutor.
    std::shared_ptr<const CleanupExecuting> executor;
    // Over the user's Trash, or the demo Trash.
    ReceiptVerifier verifier;
    // For the current user's paths, or the demo paths.
    std::shared_ptr<const PathValidator> validator;
    // A fresh inventory of the installed and running applications per call
    // (live), or the demo inventory.
    std::function<std::shared_ptr<const ApplicationInventory>()> inventory;
    // This user's running applications over /proc, which the inventory and
    // the control of running applications read and signal through (live);
    // none in Demo Mode.
    std::shared_ptr<const RunningApplicationFinder> runningApplications;
    // The provider given to make() (live), or fixed permissions per scenario.
    std::shared_ptr<PermissionProviding> permissions;
    // Desktop notifications, or none posted (demo).
    std::shared_ptr<NotificationScheduling> notifications;
    // Read from the system, or fixed per scenario.
    std::function<AppleIntelligenceFacts()> aiFacts;
    // The system updates of the install history, or the scenario's.
    std::function<std::vector<OSUpdateRecord>()> osUpdates;
    std::function<SystemInfo()> system;
    // When the system started; none in Demo Mode.
    std::function<std::optional<Date>()> bootTime;
    std::shared_ptr<const VolumeInspecting> volumeInspector;
    // An item on the volume whose capacity the application reports: the
    // file system of the home folder (live), "/" (demo).
    std::string volumeURL = "/";
    std::function<Date()> now;
    PrivacyRedactor redactor;
    // The scenario in Demo Mode; none live.
    std::optional<DemoScenario> demo;
    // The history database's path; none in Demo Mode.
    std::optional<std::string> storeLocation;
    // The privileged helper's client (live); none in Demo Mode.
    std::shared_ptr<PrivilegedApplicationMoving> privilegedHelper;
    // Thins the local Time Machine snapshots (live); a fixed outcome (demo).
    std::function<TimeMachineThinning::Outcome()> thinTimeMachineSnapshots;
    // The size of the search index as the helper measures it; none when the
    // helper is not enabled, or in Demo Mode.
    std::function<std::optional<std::int64_t>()> spotlightIndexBytes;
    DriveServices drives;

    // The Trash the clean-up, the removers and put back work through: the
    // user's freedesktop Trash, or the demo Trash.
    std::shared_ptr<const TrashOperating> trash;
    // The user's Trash folders (live); none in Demo Mode.
    std::shared_ptr<const platform::TrashLocations> trashLocations;
    // The file-event journal the scanner and the drives follow folders with,
    // shared with the applications' change check (live); none in Demo Mode.
    std::shared_ptr<const FolderChangeLog> folderChangeLog;
    // The simulated world every demo service shares; none live.
    std::shared_ptr<DemoWorld> world;

    // How the built-in recipes are read; replaced in tests.
    using RecipeLoader = std::function<std::expected<RuleStore, RuleStoreError>()>;

    // Loads the recipes first (a failure is logged and gives
    // StartupError::recipes, with nothing on disk touched), then builds the
    // demo bundle (its failure gives StartupError::other) or the live one
    // (its failure is logged and gives StartupError::history with the
    // database's path). Blocks while it opens the history.
    static std::expected<AppServices, StartupError>
    make(const LaunchOptions& options, std::shared_ptr<PermissionProviding> permissions,
         const RecipeLoader& loadRecipes = {});

    // The live bundle for the current user ($HOME and the XDG folders): moves
    // an earlier product's history into place, opens the history, settles
    // clean-ups that stopped part way (their receipts saved), and builds the
    // live services. Fails with the history's opening error.
    static std::expected<AppServices, HistoryOpenError>
    makeLive(RuleStore recipes, std::shared_ptr<PermissionProviding> permissions);

    // The demo bundle of `scenario`: touches no file. Fails only when the
    // in-memory history cannot be opened.
    static std::expected<AppServices, DatabaseError> makeDemo(RuleStore recipes,
                                                              LaunchOptions::Scenario scenario);
};

} // namespace korvane::app
