#include "model/AppModel.h"

#include "model/ApplicationControlling.h"
#include "model/DrivesModel.h"
#include "model/PinnedFolders.h"
#include "model/SheetEvents.h"
#include "model/StorageToolsModel.h"
#include "services/UserDefaults.h"
#include "support/Clock.h"
#include "support/EnumText.h"
#include "system/AppLog.h"
#include "system/SearchItemStore.h"
#include "system/SpotlightAppSizes.h"

#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace korvane::app {

namespace {

constexpr std::string_view demoPreferencesDomain = "Korvane.Demo.Preferences";
constexpr std::string_view showsRecoveryGuideKey = "KorvaneShowsRecoveryGuide";
constexpr std::string_view pinnedFoldersKey = "KorvanePinnedFolders";
constexpr std::string_view warnsAboutFreeSpaceDropsKey = "KorvaneWarnsAboutFreeSpaceDrops";
constexpr std::string_view spotlightAppSizesKey = "KorvaneSpotlightAppSizes";
constexpr std::string_view planSortKey = "KorvanePlanSort";

// The demo preference store: one per process, emptied when first made.
std::shared_ptr<UserDefaults> processDemoDefaults()
{
    static std::once_flag once;
    static std::shared_ptr<UserDefaults> defaults;
    std::call_once(once, [] {
        defaults = std::make_shared<UserDefaults>(UserDefaults::liveFolder(),
                                                  std::string(demoPreferencesDomain));
        (void)defaults->clear();
    });
    return defaults;
}

} // namespace

AppModel::AppModel(AppServices services, Overrides overrides, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Step 1: the initial values are the members' own. The standard defaults
    // serve the preferences and the privacy setup until Demo Mode swaps the
    // first for its own suite (step 8).
    m_standardDefaults =
        overrides.standardDefaults ? overrides.standardDefaults : UserDefaults::standard();
    m_preferenceDefaults = m_standardDefaults;
    m_permissionSetupDefaults = m_standardDefaults;
    // The machine's own power state; Demo Mode is never short of energy.
    if (m_services.isDemo) {
        m_energyConditions = [] { return EnergyConditions{}; };
    } else {
        // With the desktop's power profile once the energy observers follow it.
        QPointer<AppModel> weak(this);
        m_energyConditions = [weak] {
            return readEnergyConditions(weak ? weak->m_powerProfile : nullptr);
        };
    }
    m_isMainWindowOpen = [] { return true; };
    m_trashEventsAvailable = [](const std::string& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        return true;
    };

    // The applications' change check: "/Applications", then the home's.
    m_appsChangeCheck = AppsChangeCheck::standard(
        overrides.appsChangeLog ? overrides.appsChangeLog : m_services.folderChangeLog,
        m_services.pathContext.home);

    // Step 2: the services; the history through their store unless a test gives its own.
    m_stores = overrides.stores ? *overrides.stores : HistoryStores::of(m_services.store);

    // Step 3: the control of running applications.
    if (overrides.applicationControl) {
        m_applicationControl = overrides.applicationControl;
    } else if (m_services.isDemo) {
        m_applicationControl = std::make_shared<DemoApplicationControl>(
            DemoScenario::runningBundleIDs(), std::set<std::string>{},
            DemoApplicationControl::demoApplicationNames());
    } else {
        m_applicationControl = std::make_shared<LiveApplicationControl>(
            m_services.inventory, m_services.runningApplications);
    }

    // Step 4: the storage tools over their composed services.
    StorageToolsServices tools = StorageToolsServices::compose(m_services, m_stores.operations);
    if (overrides.adjustStorageTools)
        overrides.adjustStorageTools(tools);
    m_storageTools = new StorageToolsModel(m_services.isDemo, std::move(tools), this);

    // Step 5: the desktop search companion; never an index in Demo Mode.
    std::shared_ptr<SpotlightAppIndex> index = overrides.spotlightIndex;
    if (!index && !m_services.isDemo) {
        index = std::make_shared<SearchItemStore>(
            SearchItemStore::liveFile(), [] { return SystemClock().now().secondsSince1970; });
    }
    m_spotlight = std::make_unique<SpotlightAppSizes>(std::move(index), m_services.isDemo);

    // Step 6: the system facts, read once.
    if (m_services.system) {
        m_system = m_services.system();
    }

    // Steps 7 and 8: the drives model reads its own preferences from the demo
    // suite in Demo Mode; the model's preferences move to the demo suite,
    // emptied for every model so Demo Mode starts from the defaults.
    std::shared_ptr<UserDefaults> demoDefaults;
    if (m_services.isDemo) {
        demoDefaults = overrides.demoDefaults ? overrides.demoDefaults : processDemoDefaults();
    }
    m_drives = new DrivesModel(m_services.drives, m_services.isDemo,
                               m_services.isDemo ? demoDefaults : m_standardDefaults, this);
    if (m_services.isDemo) {
        if (auto cleared = demoDefaults->clear(); !cleared) {
            appLog().warning("Emptying the demo preferences failed: {}",
                             cleared.error().description());
        }
        m_preferenceDefaults = demoDefaults;
    }

    // Step 9: the preferences, each assigned so the first three are written back.
    setShowsRecoveryGuide(m_preferenceDefaults->boolValue(showsRecoveryGuideKey));
    std::vector<std::string> pinned;
    if (const auto stored = m_preferenceDefaults->value(pinnedFoldersKey);
        stored && stored->is_array() &&
        std::ranges::all_of(*stored, [](const auto& entry) { return entry.is_string(); })) {
        for (const auto& entry : *stored) {
            pinned.push_back(entry.template get<std::string>());
        }
    }
    // A stored list passes the same rules as a new pin: an edited file cannot
    // make a scan measure "../.." or an absolute path.
    setPinnedFolders(PinnedFolders::validated(pinned));
    setWarnsAboutFreeSpaceDrops(
        m_preferenceDefaults->storedBool(warnsAboutFreeSpaceDropsKey).value_or(true));
    m_showsAppSizesInSpotlight =
        m_preferenceDefaults->storedBool(spotlightAppSizesKey).value_or(true);
    (void)m_spotlight->setEnabled(m_showsAppSizesInSpotlight);

    // Step 10: the Clean Up page's order, from the standard defaults only.
    if (const auto stored = m_standardDefaults->stringValue(planSortKey)) {
        if (const auto sort = enumFromRawValue<PlanSort>(*stored)) {
            m_planSort = *sort;
        }
    }

    // Steps 11 and 12: the companions' hooks, each holding the model weakly.
    QPointer<AppModel> weak(this);
    m_drives->now = m_services.now;
    m_drives->hasFullDiskAccess = [weak] {
        return weak && weak->permissions().fullDiskAccess == PermissionStatus::granted;
    };
    m_drives->onScansChanged = [weak] {
        if (weak) {
            weak->rebuildEvents();
        }
    };
    // The drives follow the mount table; the places the tools name and look
    // for follow the drives.
    connect(m_drives, &DrivesModel::connectedDrivesChanged, m_storageTools,
            &StorageToolsModel::refreshOtherVolumes);
    m_storageTools->onOperationFinished =
        [weak](OperationRecord record, std::optional<OperationFailure> failure) -> QCoro::Task<> {
        if (weak) {
            co_await weak->saveOperation(std::move(record), std::move(failure));
        }
    };
    m_storageTools->onApplicationsMeasured = [weak](const ApplicationScanResult& result) {
        if (weak) {
            weak->applicationsMeasured(result);
        }
    };
    // Clean-up, Trash and put-back actions end with a verification scan.
    m_verificationScan = [weak]() -> QCoro::Task<> {
        if (weak) {
            // Its own stop, which Stop Scan reaches like the scan task's.
            weak->m_verificationStop = std::stop_source();
            auto scan = weak->runScan(ScanKind::verification, false, false,
                                      weak->m_verificationStop.get_token());
            co_await scan;
        }
    };
    followModalState();
    followReportInputs();
}

AppModel::~AppModel()
{
    // Every task stops at its next check; the jobs it has on workers read
    // the services until they return, so the model goes after them (within
    // a bound).
    for (ModelTask* task : {&m_scanTask, &m_appsCheckTask, &m_aiRefreshTask, &m_toastTask,
                            &m_startup, &m_recoveryRun}) {
        task->cancel();
    }
    if (m_aiCleanupTask) {
        m_aiCleanupTask->second.cancel();
    }
    for (auto& [id, task] : m_pendingFolderTasks) {
        task.cancel();
    }
    m_verificationStop.request_stop();
    m_cleanupStop.request_stop(); // a clean-up ends after the item under way, recorded
    m_lifetime.source.request_stop(); // ends the streams of the scans
    m_workerJobs.waitForAll();
}

SerialRefresh& AppModel::trashRefresh()
{
    if (!m_trashRefresh) {
        QPointer<AppModel> weak(this);
        m_trashRefresh = std::make_unique<SerialRefresh>([weak]() -> QCoro::Task<> {
            if (weak) {
                co_await weak->refreshTrashOutcome();
            }
        });
    }
    return *m_trashRefresh;
}

void AppModel::writePreference(std::string_view key, nlohmann::json value)
{
    if (auto written = m_preferenceDefaults->set(key, std::move(value)); !written) {
        appLog().error("Saving the preference {} failed: {}", key, written.error().description());
    }
}

void AppModel::setSelection(std::optional<SidebarItem> value)
{
    // Both fields are written before either signal: a page that follows the
    // selection never sees the new section with the old drive.
    const bool selectionChanged = m_selection != value;
    const bool driveChanged = m_selectedDriveID.has_value();
    m_selection = std::move(value);
    m_selectedDriveID.reset();
    if (!selectionChanged && !driveChanged)
        return;
    ++m_revision;
    if (selectionChanged)
        emit this->selectionChanged();
    if (driveChanged)
        emit selectedDriveIDChanged();
}

void AppModel::setShowsRecoveryGuide(bool value)
{
    writePreference(showsRecoveryGuideKey, value);
    assign(m_showsRecoveryGuide, value, &AppModel::showsRecoveryGuideChanged);
}

void AppModel::setPinnedFolders(std::vector<std::string> value)
{
    writePreference(pinnedFoldersKey, value);
    assign(m_pinnedFolders, std::move(value), &AppModel::pinnedFoldersChanged);
}

void AppModel::setWarnsAboutFreeSpaceDrops(bool value)
{
    writePreference(warnsAboutFreeSpaceDropsKey, value);
    assign(m_warnsAboutFreeSpaceDrops, value, &AppModel::warnsAboutFreeSpaceDropsChanged);
}

void AppModel::setSnapshots(std::vector<StorageSnapshot> value)
{
    // What was worked out from the old list goes first: a page redrawn by
    // snapshotsChanged computes its System Data from the new one.
    m_systemDataCache.clear();
    m_systemDataHistory.reset();
    if (*m_snapshots == value)
        return;
    m_snapshots = std::make_shared<const std::vector<StorageSnapshot>>(std::move(value));
    ++m_revision;
    emit snapshotsChanged();
}

void AppModel::setReceipts(std::vector<CleanupReceipt> value)
{
    assign(m_receipts, std::move(value), &AppModel::receiptsChanged);
    trashRefresh().request();
}

void AppModel::setOperations(std::vector<OperationRecord> value)
{
    assign(m_operations, std::move(value), &AppModel::operationsChanged);
    trashRefresh().request();
}

bool AppModel::hasAnyScan() const
{
    return m_latestScan.has_value() || !m_snapshots->empty();
}

} // namespace korvane::app
