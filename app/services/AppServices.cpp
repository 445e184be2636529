/*
 * Assembles the set of services the program runs on, either working on the real machine or acting
 * out a demo computer. make loads the recipes first, then hands them to makeDemo or makeLive and
 * turns whatever error comes back into a StartupError. Both builders fill one AppServices value
 * from top to bottom, and later steps use earlier ones: the store, trash and validator have to
 * exist before the journal, executor and drives that take them. Many members are callables, so
 * facts such as the time or the inventory are fetched when asked for. They capture what they need
 * by value, because the builder's locals are gone by then.
 */
#include "services/AppServices.h"

#include "cleanup/CleanupExecutor.h"
#include "cleanup/ReceiptStoreJournal.h"
#include "cleanup/SystemTrash.h"
#include "demo/DemoCleanupExecutor.h"
#include "demo/DemoInventory.h"
#include "demo/DemoScanner.h"
#include "demo/DemoTrash.h"
#include "demo/DemoVolumeInspector.h"
#include "demo/DemoWorld.h"
#include "games/GameCatalogMeasurer.h"
#include "helper-core/TrashMover.h"
#include "inventory/ApplicationScanner.h"
#include "platform/ProcessToolRunner.h"
#include "platform/ProcfsProcessTable.h"
#include "platform/XdgTrash.h"
#include "scan/FileSystemScanner.h"
#include "scan/ScannerEnvironment.h"
#include "services/LaunchServicesInventory.h"
#include "services/LiveDesktop.h"
#include "services/UserDefaults.h"
#include "support/Clock.h"
#include "support/Localized.h"
#include "system/AppLog.h"
#include "system/DesktopNotifications.h"
#include "system/InstallHistoryReader.h"
#include "system/LiveNotificationScheduler.h"
#include "system/NotificationScheduling.h"
#include "system/PermissionProviding.h"
#include "system/PrivilegedHelperClient.h"
#include "system/StaticPermissions.h"
#include "system/SystemDataPlaces.h"
#include "system/SystemInfoReader.h"
#include "system/SystemdHelperDaemon.h"
#include "system/VolumeInspector.h"

#include <QDBusConnection>
#include <filesystem>
#include <unistd.h>

namespace korvane::app {

namespace {

using Scenario = LaunchOptions::Scenario;

// Gives back a callable, not a date, so every call reads the clock again. The clock is created
// inside the call, which leaves nothing captured that could outlive its owner.
std::function<Date()> currentDate()
{
    return [] { return SystemClock{}.now(); };
}

// The permissions the demo computer reports in each scenario.
PermissionState demoPermissions(Scenario scenario)
{
    // Starts from a computer where everything is granted except opening at login, and each case
    // then changes only what differs. For accessLost that means full disk access is notGranted
    // while downloads access stays granted. A scenario without a case of its own keeps the
    // starting values.
    PermissionState state;
    state.fullDiskAccess = PermissionStatus::granted;
    state.downloadsAccess = PermissionStatus::granted;
    state.appDataEnabled = true;
    state.notifications = PermissionStatus::granted;
    state.openAtLogin = PermissionStatus::notGranted;
    switch (scenario) {
    case Scenario::permissionLimited:
        state.fullDiskAccess = PermissionStatus::notGranted;
        state.downloadsAccess = PermissionStatus::notRequested;
        state.appDataEnabled = false;
        state.notifications = PermissionStatus::notRequested;
        break;
    case Scenario::accessLost:
        state.fullDiskAccess = PermissionStatus::notGranted;
        break;
    case Scenario::notificationsOff:
        // This is denied, where permissionLimited uses notRequested: here the answer was no, there
        // the question was never put.
        state.notifications = PermissionStatus::denied;
        break;
    default:
        break;
    }
    return state;
}

// This system reports no status of on-device AI of its own: the facts say
// so, with what can be read of the machine.
AppleIntelligenceFacts linuxAIFacts(bool isAppleSilicon, std::optional<std::string> dataVolumeName)
{
    AppleIntelligenceFacts facts;
    facts.availability = AIAvailability::unknown(
        localized("This system doesn't report an Apple Intelligence status.",
                  "Apple Intelligence availability on a system that has none"));
    facts.siri = SiriState::unknown;
    facts.isAppleSilicon = isAppleSilicon;
    facts.dataVolumeName = std::move(dataVolumeName);
    return facts;
}

// The demo computer's facts are those of a Linux PC, as the live program
// reads them; the AI scenarios show what other answers look like.
AppleIntelligenceFacts demoAIFacts(Scenario scenario)
{
    AppleIntelligenceFacts facts = linuxAIFacts(false, VolumeInspector::startupDiskName());
    if (scenario == Scenario::aiUnsupported) {
        facts.availability = AIAvailability::of(AIAvailability::Kind::deviceNotEligible);
        facts.isAppleSilicon = false;
    } else if (scenario == Scenario::aiProtected) {
        // Only the availability changes, so the machine still counts as not Apple silicon.
        // makeDemo gives this same scenario its protected model folders, and the two belong
        // together.
        facts.availability = AIAvailability::of(AIAvailability::Kind::available);
    }
    return facts;
}

// The demo computer's Trash folders: its home's, and no other mount. Nothing of
// the real machine is looked up.
std::shared_ptr<const platform::TrashLocations> demoTrashLocations(const PathContext& context)
{
    platform::XdgTrash::Environment environment;
    environment.home = context.home;
    environment.userID = ::getuid();
    return std::make_shared<platform::XdgTrash>(std::move(environment));
}

// Reads the machine and the volume name anew at each call and keeps no reference to tools
// afterwards. Siri and availability stay unknown whatever is read, since linuxAIFacts sets them.
AppleIntelligenceFacts liveAIFacts(const platform::ToolRunning& tools)
{
    return linuxAIFacts(SystemInfoReader{}.isAppleSilicon(),
                        VolumeInspector{}.dataVolumeName(tools));
}

} // namespace

// The permissions are used only by the live path; demo mode ignores them and builds its own from
// the scenario. An empty loadRecipes means the bundled recipes.
std::expected<AppServices, StartupError>
AppServices::make(const LaunchOptions& options, std::shared_ptr<PermissionProviding> permissions,
                  const RecipeLoader& loadRecipes)
{
    // The recipes come first, so that a recipe failure leaves the disk untouched.
    auto recipes = loadRecipes ? loadRecipes() : RuleStore::bundled();
    if (!recipes) {
        const std::string description = recipes.error().description();
        appLog().error("Bundled recipes failed to load: {}", description);
        return std::unexpected(StartupError::recipes(description));
    }
    if (options.demoMode) {
        auto demo = makeDemo(std::move(*recipes), options.scenario);
        if (!demo) {
            return std::unexpected(StartupError::other(demo.error().description()));
        }
        // The builders have error types of their own, so their result can't be returned as it is:
        // the value is moved out and wrapped again.
        return std::move(*demo);
    }
    auto live = makeLive(std::move(*recipes), std::move(permissions));
    if (!live) {
        const std::string description = live.error().description();
        persistenceLog().error("History database failed to open: {}", description);
        // The services built so far are gone when makeLive fails, so the database location is
        // worked out again here. The last argument is false only for earlierHistoryNotMoved and
        // true for any other kind of failure.
        return std::unexpected(StartupError::history(
            description, historyDatabaseLocation(),
            live.error().kind != HistoryOpenError::Kind::earlierHistoryNotMoved));
    }
    return std::move(*live);
}

std::expected<AppServices, HistoryOpenError>
AppServices::makeLive(RuleStore recipes, std::shared_ptr<PermissionProviding> permissions)
{
    AppServices services;
    // A local that is completed step by step. Its developerDirectory, systemPlaces and games are
    // set below, and all three have to be in place before it is handed to the scanner.
    ScannerEnvironment environment = ScannerEnvironment::live();
    services.pathContext = environment.context;
    const std::string home = services.pathContext.home;
    // Looked up once at start and used twice: to find the developer directory and, captured by
    // value, for every later inventory. A root that appears while the program runs is not picked
    // up.
    const std::vector<std::string> applicationRoots =
        ApplicationScanner(std::nullopt, home).applicationRoots();
    environment.developerDirectory = developerDirectory(applicationRoots);

    // The history: an earlier product's history moved into place, then opened.
    const std::string applicationSupport = applicationSupportFolder();
    services.storeLocation = historyDatabaseLocation(applicationSupport);
    auto store = openLiveHistory(applicationSupport);
    if (!store) {
        // Leaving here means that no unfinished clean-up is settled and no helper client is
        // created when the history can't be opened.
        return std::unexpected(store.error());
    }
    services.store = std::move(*store);

    auto clock = std::make_shared<SystemClock>();
    services.trashLocations = environment.trashLocations;
    services.trash = std::make_shared<SystemTrash>(
        std::make_shared<TrashMover>(environment.trashLocations, clock));
    // Clean-ups that stopped part way (the program was killed between a move
    // and its record) are settled before anything else can run.
    auto journal = std::make_shared<ReceiptStoreJournal>(
        services.store,
        (std::filesystem::path(*services.storeLocation).parent_path() / "journal").string());
    const std::vector<CleanupReceipt> recovered =
        journal->recoverUnfinished(services.pathContext, *services.trash);
    if (!recovered.empty()) {
        cleanupLog().info("Settled {} clean-ups that stopped part way", recovered.size());
    }

    services.validator = std::make_shared<PathValidator>(services.pathContext, ::getuid(),
                                                         environment.trashLocations);

    // One client is shared by the services, the system places and the Spotlight size below. Each
    // lambda holds its own shared pointer, which keeps the client alive however long the callable
    // is kept.
    auto helper = std::make_shared<PrivilegedHelperClient>(
        PrivilegedHelperClient::installed(),
        std::make_shared<SystemdHelperDaemon>(QDBusConnection::systemBus(),
                                              std::string(UserDefaults::standardDomain)));
    services.privilegedHelper = helper;

    // The system places only root can read are measured by the helper, when
    // it is set up; by id, sizes only.
    environment.systemPlaces = std::make_shared<SystemDataPlaces>(SystemDataPlaces::live(
        home, ::getuid(), {environment.trashLocations->homeTrash().path},
        [helper](const std::vector<std::string>& ids) -> std::optional<HelperReply> {
            // Asked at every call, not once at start, so a helper that is enabled or disabled
            // while the program runs is noticed. A helper that isn't enabled and a request that
            // fails both come out as nullopt.
            if (helper->availability().kind != PrivilegedHelperAvailability::Kind::enabled) {
                return std::nullopt;
            }
            auto reply = helper->systemPlaceSizes(ids);
            return reply ? std::optional(std::move(*reply)) : std::nullopt;
        }));

    // The data volume is the file system that holds the home folder.
    services.volumeURL = environment.volumeURL;
    environment.games = std::make_shared<GameCatalogMeasurer>();
    services.scanner = std::make_shared<FileSystemScanner>(environment, DirectorySizer{});
    // Takes the same journal that settled the unfinished clean-ups above, and the same clock as
    // the trash mover. The validator is dereferenced here, so it has to be built first.
    services.executor = std::make_shared<CleanupExecutor>(CleanupExecutor::Services{
        *services.validator, services.trash, environment.tools, environment.developerDirectory,
        environment.volumeInspector, services.volumeURL, clock, journal});
    services.verifier = ReceiptVerifier{services.pathContext, services.trash,
                                        environment.volumeInspector, services.volumeURL};

    services.permissions = std::move(permissions);
    services.notifications = std::make_shared<LiveNotificationScheduler>(
        LiveDesktop::notifications(), LiveDesktop::preferences());
    services.volumeInspector = environment.volumeInspector;
    services.redactor = PrivacyRedactor::current();

    services.runningApplications = std::make_shared<const RunningApplicationFinder>(
        std::make_shared<platform::ProcfsProcessTable>(), services.pathContext.systemRoot, home,
        environment.tools);
    // Builds a new inventory at each call. The finder is captured as a copy of the pointer, since
    // services is a local that is returned and a reference to it would dangle.
    services.inventory =
        [applicationRoots,
         finder = services.runningApplications]() -> std::shared_ptr<const ApplicationInventory> {
        return std::make_shared<LaunchServicesInventory>(applicationRoots, *finder);
    };
    services.aiFacts = [tools = environment.tools] { return liveAIFacts(*tools); };
    services.osUpdates = [] { return InstallHistoryReader{}.records(); };
    services.system = environment.systemInfo;
    services.bootTime = [] { return SystemInfoReader{}.bootTime(); };
    services.now = currentDate();
    auto tools = environment.tools;
    services.thinTimeMachineSnapshots = [tools] { return TimeMachineThinning(*tools).thin(); };
    services.spotlightIndexBytes = [helper]() -> std::optional<std::int64_t> {
        if (helper->availability().kind != PrivilegedHelperAvailability::Kind::enabled) {
            return std::nullopt;
        }
        const auto size = helper->spotlightIndexSize();
        return size ? std::optional<std::int64_t>(*size) : std::nullopt;
    };
    services.folderChangeLog = environment.folderChangeLog;
    // Needs the store and the now callable, so both must be assigned before this line.
    services.drives =
        DriveServices::live(services.store, services.now, environment.folderChangeLog);

    services.isDemo = false;
    services.scenario = Scenario::standard;
    services.ruleStore = std::move(recipes);
    return services;
}

std::expected<AppServices, DatabaseError> AppServices::makeDemo(RuleStore recipes,
                                                                LaunchOptions::Scenario scenario)
{
    // The store location, trash locations, privileged helper, running applications and folder
    // change log are never assigned in the demo and keep their default values. Code that uses them
    // has to allow for that.
    AppServices services;
    services.now = currentDate();
    DemoScenario data(services.now(), recipes);
    // Both settings go in before the world is built from data. Only hugeSystemData adds the 420
    // gigabytes; any other scenario adds 0.
    data.setHasGames(scenario != Scenario::noGames);
    data.setExtraSystemDataGigabytes(scenario == Scenario::hugeSystemData ? 420 : 0);
    services.world = std::make_shared<DemoWorld>(data, scenario == Scenario::aiProtected
                                                           ? DemoScenario::protectedModelFolders()
                                                           : std::set<std::string>{});

    services.pathContext = DemoScenario::pathContext();
    services.scanner = std::make_shared<DemoScanner>(services.world, std::chrono::milliseconds(45));
    // The history lives in memory, so the demo neither opens nor changes the history database of
    // the live program.
    auto store = LocalStore::inMemory();
    if (!store) {
        return std::unexpected(store.error());
    }
    services.store = std::move(*store);
    services.executor = std::make_shared<DemoCleanupExecutor>(services.world);
    services.trash = std::make_shared<DemoTrash>(services.world);
    auto volumeInspector = std::make_shared<DemoVolumeInspector>(services.world);
    // Uses the world's own trash and volume inspector, so receipts are checked against the same
    // world the demo executor works on. The path "/" matches volumeURL below.
    services.verifier = ReceiptVerifier{services.pathContext, services.trash, volumeInspector, "/"};
    services.validator = std::make_shared<PathValidator>(services.pathContext, ::getuid(),
                                                         demoTrashLocations(services.pathContext));

    services.permissions = std::make_shared<StaticPermissions>(demoPermissions(scenario));
    services.notifications = std::make_shared<SilentNotificationScheduler>();

    services.inventory = []() -> std::shared_ptr<const ApplicationInventory> {
        return std::make_shared<DemoInventory>(DemoScenario::installedBundleIDs(),
                                               DemoScenario::runningBundleIDs());
    };
    // Worked out once and captured, unlike the live callable, which reads again each time. The
    // scenario can't change while the demo runs, so one answer is enough.
    const AppleIntelligenceFacts aiFacts = demoAIFacts(scenario);
    services.aiFacts = [aiFacts] { return aiFacts; };
    const std::vector<OSUpdateRecord> osUpdates = data.osUpdates();
    services.osUpdates = [osUpdates] { return osUpdates; };
    const SystemInfo system = DemoScenario::systemInfo();
    services.system = [system] { return system; };
    services.bootTime = [] { return std::optional<Date>(); };
    // A fixed outcome: no tool is run and no snapshot is touched.
    services.thinTimeMachineSnapshots = [] { return TimeMachineThinning::Outcome::thinned(3, 1); };
    services.spotlightIndexBytes = [] { return std::optional<std::int64_t>(); };

    services.volumeInspector = volumeInspector;
    services.volumeURL = "/";
    services.redactor =
        PrivacyRedactor{std::string(DemoScenario::homePath), "demo", std::nullopt, {}};
    services.drives = DriveServices::demo(data);
    // data is moved from here, so everything that reads it, such as the world, the OS updates and
    // the drives, has to come earlier.
    services.demo = std::move(data);

    services.isDemo = true;
    services.scenario = scenario;
    // The recipes are moved last because the DemoScenario above is built from them; moving them
    // sooner would hand it an emptied store.
    services.ruleStore = std::move(recipes);
    return services;
}

} // namespace korvane::app
