#pragma once

// The application model: the one observable state that every screen, the
// menu-bar panel, the scheduler of automatic checks and the notification
// handlers read and change. One model exists per start of the services; it is
// made from the service bundle (AppServices) and replaced, never reused, when
// Demo Mode is switched or the history is moved aside.
//
// Observation: every observed property has a getter, a change signal, and a
// setter that stores the value and signals only when it differs from the
// current one (assign()). latestScan, scanFinishedHandler, aiStorageScan,
// aiCleanupTask, aiCleanup, cleanupFlow, budgetDraft and the task handles
// signal on every set (assignNotifying()). Some setters have side effects on
// every assignment, also of an equal value: setSelection clears
// selectedDriveID; setShowsRecoveryGuide, setPinnedFolders and
// setWarnsAboutFreeSpaceDrops write their preference key; setSnapshots
// empties systemDataCache; setReceipts and setOperations request a Trash
// outcome refresh. Properties marked "not observed" have no signal.
//
// Order: a setter finishes every write of its own (the value, what is
// derived from it and kept, the preference it mirrors) before it emits, so a
// reader woken by a change signal sees the new value and nothing made from
// the old one. No kept derived value refers into a list it does not own.
//
// Threads: main thread only. Asynchronous work is QCoro coroutines on the
// main thread; kit work runs on workers through onWorkerThread() and its
// result is applied here. Every task follows the guard pattern of
// model/ModelTask.h (TaskGuard, ModelTask, RunGeneration): after every await
// it checks that the model still exists, that its task was not cancelled and
// that its run is still current, and only then touches the model.
//
// The history is reached only through stores() (the services' store, or the
// stores a test injects); never call a store on the main thread.
//
// The model is split over files by concern: AppModel.cpp (construction,
// setters with side effects), AppModelNavigation.cpp, AppModelStart.cpp,
// AppModelPersistence.cpp, AppModelPlan.cpp, AppModelHooks.cpp,
// AppModelModal.cpp, AppModelMeasurement.cpp, AppModelDemoHistory.cpp, and
// the scanning and clean-up halves in their own files.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#ifndef Q_MOC_RUN
#include "cleanup/CleanupPlan.h"
#include "cleanup/CleanupProgress.h"
#include "cleanup/PlanItem.h"
#include "cleanup/PlanSort.h"
#include "cleanup/StorageFinding.h"
#include "demo/DemoScenario.h"
#include "intelligence/AppleIntelligenceFacts.h"
#include "intelligence/AppleIntelligenceReport.h"
#include "model/AICleanupFlow.h"
#include "model/AppModelCleanupTypes.h"
#include "model/AppRoute.h"
#include "model/ApplicationControlling.h"
#include "model/AutomaticCheckOutcome.h"
#include "model/BudgetDraft.h"
#include "model/CleanupFlow.h"
#include "model/EnergyConditions.h"
#include "model/HistoryStores.h"
#include "model/HomePresentation.h"
#include "model/ModelError.h"
#include "model/ModelTask.h"
#include "model/Navigation.h"
#include "model/RecoveryComparison.h"
#include "model/ScanState.h"
#include "model/SerialRefresh.h"
#include "model/StorageGroupPresentation.h"
#include "model/TimelineMetric.h"
#include "records/BudgetEvaluation.h"
#include "records/BudgetRule.h"
#include "records/BudgetViolation.h"
#include "records/CleanupReceipt.h"
#include "records/InstalledApplication.h"
#include "records/OSUpdateRecord.h"
#include "records/OperationFailure.h"
#include "records/OperationRecord.h"
#include "records/PermissionState.h"
#include "records/RecoverySession.h"
#include "records/RegrowthFinding.h"
#include "records/RegrowthWatch.h"
#include "records/RuleHistory.h"
#include "records/RuleScanResult.h"
#include "records/ScanCoverage.h"
#include "records/ScanResult.h"
#include "records/StorageEvent.h"
#include "records/StorageSnapshot.h"
#include "records/SystemInfo.h"
#include "records/Uuid.h"
#include "records/VolumeStats.h"
#include "report/ReportInput.h"
#include "report/ShareCardData.h"
#include "safety/OrphanAssessment.h"
#include "services/AppServices.h"
#include "services/BundleInfo.h"
#include "store/LocalDataStatistics.h"
#include "support/Date.h"
#include "support/Json.h"
#include "system/AppsChangeCheck.h"
#include "system/PrivilegedHelperAvailability.h"
#include "system/ScheduledScanner.h"
#include "system/TrashChangeMonitor.h"
#include "timeline/FreeSpaceDrop.h"
#include "timeline/HeroSummary.h"
#include "timeline/OwnerGrowth.h"
#include "timeline/SystemDataBreakdown.h"
#include "timeline/TimelineEngine.h"
#include "vocabulary/ScanKind.h"
#endif

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
class SystemDataHistory;
}

namespace korvane::app {

class ApplicationControlling;
class DrivesModel;
class PowerProfileMonitor;
class SpotlightAppIndex;
class SpotlightAppSizes;
class SheetEvents;
class StorageToolsModel;
struct StorageToolsServices;
class UserDefaults;
enum class StorageToolSection;

class AppModel final : public QObject {
    Q_OBJECT

public:
    // A failed read or write of the history, as the user and the diagnostic
    // report see it.
    struct PersistenceIssue {
        Uuid id;
        Date date;
        std::string subject; // completes "Korvane couldn't save or read ...", e.g. "your history"
        std::string message; // the sentence shown to the user
        std::string diagnostic; // "<domain> · code <code> · <description>"

        bool operator==(const PersistenceIssue&) const = default;
    };

    // A fresh reading of the startup volume taken between scans.
    struct VolumeReading {
        VolumeStats stats;
        Date readAt;

        bool operator==(const VolumeReading&) const = default;
    };

    // What construction may be given instead of its defaults.
    struct Overrides {
        // Default: the demo control in Demo Mode, else the live one.
        std::shared_ptr<ApplicationControlling> applicationControl;
        // The standard user defaults (the controller's); default: the
        // application's domain in UserDefaults::liveFolder().
        std::shared_ptr<UserDefaults> standardDefaults;
        // The demo preference store; default: one per process, the
        // "Korvane.Demo.Preferences" domain beside the standard defaults.
        std::shared_ptr<UserDefaults> demoDefaults;
        // The history; default: the services' store.
        std::optional<HistoryStores> stores;
        // The desktop search index of application sizes; default: none in
        // Demo Mode, else the search items file of this user.
        std::shared_ptr<SpotlightAppIndex> spotlightIndex;
        // The change log of the application folders; default: the live one.
        std::shared_ptr<const FolderChangeLog> appsChangeLog;
        // Changes the storage tools' services once they are composed (a
        // scan a test holds); default: none.
        std::function<void(StorageToolsServices&)> adjustStorageTools;
    };

    // Builds the model and its companions from `services`; reads the
    // preferences and nothing else (no scan, no history read, no waiting).
    explicit AppModel(AppServices services, Overrides overrides = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // --- Services and companions (constant) ---
    const AppServices& services() const { return m_services; }
    const HistoryStores& stores() const { return m_stores; }
    StorageToolsModel& storageTools() const { return *m_storageTools; }
    DrivesModel& drives() const { return *m_drives; }
    const std::shared_ptr<ApplicationControlling>& applicationControl() const
    {
        return m_applicationControl;
    }
    // Where the model's own preferences are read and written: the standard
    // defaults, or the emptied demo suite in Demo Mode.
    const std::shared_ptr<UserDefaults>& preferenceDefaults() const { return m_preferenceDefaults; }
    // Where the privacy setup remembers itself: the standard defaults, also in Demo Mode.
    const std::shared_ptr<UserDefaults>& permissionSetupDefaults() const
    {
        return m_permissionSetupDefaults;
    }
    // The runner of the Trash outcome refresh, made on first use.
    SerialRefresh& trashRefresh();

    // --- Desktop search of application sizes ---
    // The companion that publishes the measured applications.
    SpotlightAppSizes& spotlight() const { return *m_spotlight; }
    // Whether the installed applications may have changed since measured.
    const AppsChangeCheck& appsChangeCheck() const { return m_appsChangeCheck; }
    // The mark stored once the pending applications measurement ends (not observed).
    const std::optional<AppsChangeCheck::Mark>& pendingAppsMark() const
    {
        return m_pendingAppsMark;
    }
    void setPendingAppsMark(std::optional<AppsChangeCheck::Mark> mark)
    {
        m_pendingAppsMark = std::move(mark);
    }

    // --- Navigation ---
    // application sizes are published to the desktop search; setShowsAppSizesInSpotlight is the
    // settings action
    bool showsAppSizesInSpotlight() const { return m_showsAppSizesInSpotlight; }
    void setShowsAppSizesInSpotlight(bool value);
    // the sidebar page; every assignment clears selectedDriveID
    const std::optional<SidebarItem>& selection() const { return m_selection; }
    void setSelection(std::optional<SidebarItem> value);
    // the external drive whose page is shown instead of a sidebar page
    const std::optional<std::string>& selectedDriveID() const { return m_selectedDriveID; }
    void setSelectedDriveID(std::optional<std::string> value)
    {
        assign(m_selectedDriveID, std::move(value), &AppModel::selectedDriveIDChanged);
    }
    // detail pages over the selected page, last on top
    const std::vector<AppRoute>& path() const { return m_path; }
    void setPath(std::vector<AppRoute> value)
    {
        assign(m_path, std::move(value), &AppModel::pathChanged);
    }
    ActivityTab activityTab() const { return m_activityTab; }
    void setActivityTab(ActivityTab value)
    {
        assign(m_activityTab, std::move(value), &AppModel::activityTabChanged);
    }
    SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab value)
    {
        assign(m_settingsTab, std::move(value), &AppModel::settingsTabChanged);
    }
    // every request to show the Settings window adds one
    int settingsOpenRequests() const { return m_settingsOpenRequests; }
    void setSettingsOpenRequests(int value)
    {
        assignNotifying(m_settingsOpenRequests, std::move(value),
                        &AppModel::settingsOpenRequestsChanged);
    }
    // a request to show the Settings window waits; the main window clears it
    bool settingsOpenPending() const { return m_settingsOpenPending; }
    void setSettingsOpenPending(bool value)
    {
        assign(m_settingsOpenPending, std::move(value), &AppModel::settingsOpenPendingChanged);
    }
    // the record selected on the Cleanup History page
    const std::optional<std::string>& historySelection() const { return m_historySelection; }
    void setHistorySelection(std::optional<std::string> value)
    {
        assign(m_historySelection, std::move(value), &AppModel::historySelectionChanged);
    }
    // the search text of the Activity page's tabs
    const std::string& searchText() const { return m_searchText; }
    void setSearchText(std::string value)
    {
        assign(m_searchText, std::move(value), &AppModel::searchTextChanged);
    }
    // what the Storage Trends chart plots
    const TimelineMetric& trendsMetric() const { return m_trendsMetric; }
    void setTrendsMetric(TimelineMetric value)
    {
        assign(m_trendsMetric, std::move(value), &AppModel::trendsMetricChanged);
    }
    // an event the Activity page is asked to reveal
    const std::optional<std::string>& requestedEventID() const { return m_requestedEventID; }
    void setRequestedEventID(std::optional<std::string> value)
    {
        assign(m_requestedEventID, std::move(value), &AppModel::requestedEventIDChanged);
    }

    // --- Preferences (mirrored into preferenceDefaults under their keys) ---
    // Whether the recovery guide for the system's AI models is offered at
    // all: only in Demo Mode. This computer has no system AI models to
    // recover, so live the guide's one step could never be taken.
    bool offersRecoveryGuide() const { return m_services.isDemo; }
    // "KorvaneShowsRecoveryGuide" where the guide is offered; false where it
    // is not, whatever is stored. Written on every assignment.
    bool showsRecoveryGuide() const { return offersRecoveryGuide() && m_showsRecoveryGuide; }
    void setShowsRecoveryGuide(bool value);
    // "KorvanePinnedFolders"; written on every assignment
    const std::vector<std::string>& pinnedFolders() const { return m_pinnedFolders; }
    void setPinnedFolders(std::vector<std::string> value);
    // "KorvaneWarnsAboutFreeSpaceDrops"; written on every assignment
    bool warnsAboutFreeSpaceDrops() const { return m_warnsAboutFreeSpaceDrops; }
    void setWarnsAboutFreeSpaceDrops(bool value);
    // read once at construction from the standard defaults; never written
    PlanSort planSort() const { return m_planSort; }
    void setPlanSort(PlanSort value)
    {
        assign(m_planSort, std::move(value), &AppModel::planSortChanged);
    }

    // --- Scanning ---
    // stored snapshots whose folder sizes are still being measured
    const std::set<std::int64_t>& foldersPending() const { return m_foldersPending; }
    void setFoldersPending(std::set<std::int64_t> value)
    {
        assign(m_foldersPending, std::move(value), &AppModel::foldersPendingChanged);
    }
    // the task delivering the folder sizes of each such snapshot
    const std::map<std::int64_t, ModelTask>& pendingFolderTasks() const
    {
        return m_pendingFolderTasks;
    }
    std::map<std::int64_t, ModelTask>& pendingFolderTasks()
    {
        return m_pendingFolderTasks;
    } // not observed
    // the stored history has been loaded
    bool isLoaded() const { return m_isLoaded; }
    void setIsLoaded(bool value)
    {
        assign(m_isLoaded, std::move(value), &AppModel::isLoadedChanged);
    }
    // why loading the history failed
    const std::optional<std::string>& loadError() const { return m_loadError; }
    void setLoadError(std::optional<std::string> value)
    {
        assign(m_loadError, std::move(value), &AppModel::loadErrorChanged);
    }
    // what the scan status area shows
    const ScanState& scanState() const { return m_scanState; }
private: // set by the model's own scan operations only
    // A new report of the same running scan changes only its progress: it
    // is told apart (scanProgressChanged), so views that show no progress
    // are not woken by every report.
    void setScanState(ScanState value)
    {
        const bool progressOnly = m_scanState.isScanning() && value.isScanning() &&
                                  m_scanState.kind == value.kind;
        assign(m_scanState, std::move(value),
               progressOnly ? &AppModel::scanProgressChanged : &AppModel::scanStateChanged);
    }
public:
    // the latest finished scan of this run
    const std::optional<ScanResult>& latestScan() const { return m_latestScan; }
    void setLatestScan(std::optional<ScanResult> value)
    {
        assignNotifying(m_latestScan, std::move(value), &AppModel::latestScanChanged);
    }
    // called when a scan finished, with whether it was an automatic check
    const std::function<void(bool)>& scanFinishedHandler() const { return m_scanFinishedHandler; }
    void setScanFinishedHandler(std::function<void(bool)> value)
    {
        assignNotifying(m_scanFinishedHandler, std::move(value),
                        &AppModel::scanFinishedHandlerChanged);
    }
    // the goal chosen before the first scan
    const std::optional<FirstScanGoal>& firstScanGoal() const { return m_firstScanGoal; }
    void setFirstScanGoal(std::optional<FirstScanGoal> value)
    {
        assign(m_firstScanGoal, std::move(value), &AppModel::firstScanGoalChanged);
    }
    // The jobs this model has on workers (the model goes after them).
    const WorkerJobs& workerJobs() const { return m_workerJobs; }
    // the current or last scan's task
    const ModelTask& scanTask() const { return m_scanTask; }
private: // set by the model's own scan operations only
    void setScanTask(ModelTask value)
    {
        assignNotifying(m_scanTask, std::move(value), &AppModel::scanTaskChanged);
    }
public:
    // a fresh reading of the startup volume between scans
    const std::optional<VolumeReading>& volumeReading() const { return m_volumeReading; }
    void setVolumeReading(std::optional<VolumeReading> value)
    {
        assign(m_volumeReading, std::move(value), &AppModel::volumeReadingChanged);
    }
    // the current scan was started by an automatic check
    bool isAutomaticScan() const { return m_isAutomaticScan; }
private: // set by the model's own scan operations only
    void setIsAutomaticScan(bool value)
    {
        assign(m_isAutomaticScan, std::move(value), &AppModel::isAutomaticScanChanged);
    }
public:
    // the current scan; updates of any other change nothing
    const std::optional<Uuid>& currentScanID() const { return m_currentScanID; }
private: // set by the model's own scan operations only
    void setCurrentScanID(std::optional<Uuid> value)
    {
        assign(m_currentScanID, std::move(value), &AppModel::currentScanIDChanged);
    }
public:
    // --- History and derived data ---
    // stored snapshots, oldest first; every assignment empties systemDataCache
    // and drops systemDataHistory before snapshotsChanged is emitted
    const std::vector<StorageSnapshot>& snapshots() const { return *m_snapshots; }
    void setSnapshots(std::vector<StorageSnapshot> value);
    // breakdowns computed since snapshots was last assigned, by snapshot date
    const std::map<Date, SystemDataBreakdown>& systemDataCache() const { return m_systemDataCache; }
    std::map<Date, SystemDataBreakdown>& systemDataCache()
    {
        return m_systemDataCache;
    } // not observed
    const std::vector<StorageFinding>& findings() const { return m_findings; }
    void setFindings(std::vector<StorageFinding> value)
    {
        assign(m_findings, std::move(value), &AppModel::findingsChanged);
    }
    const std::vector<OrphanAssessment>& orphanAssessments() const { return m_orphanAssessments; }
    void setOrphanAssessments(std::vector<OrphanAssessment> value)
    {
        assign(m_orphanAssessments, std::move(value), &AppModel::orphanAssessmentsChanged);
    }
    // the event list of the Activity page
    const std::vector<StorageEvent>& events() const { return m_events; }
    void setEvents(std::vector<StorageEvent> value)
    {
        assign(m_events, std::move(value), &AppModel::eventsChanged);
    }
    // the headline of what changed
    const HeroSummary& hero() const { return m_hero; }
    void setHero(HeroSummary value) { assign(m_hero, std::move(value), &AppModel::heroChanged); }
    const std::vector<OwnerGrowth>& ownerGrowth() const { return m_ownerGrowth; }
    void setOwnerGrowth(std::vector<OwnerGrowth> value)
    {
        assign(m_ownerGrowth, std::move(value), &AppModel::ownerGrowthChanged);
    }
    // by recipe id
    const std::map<std::string, RuleHistory>& histories() const { return m_histories; }
    void setHistories(std::map<std::string, RuleHistory> value)
    {
        assign(m_histories, std::move(value), &AppModel::historiesChanged);
    }
    const std::vector<OSUpdateRecord>& osUpdates() const { return m_osUpdates; }
    void setOsUpdates(std::vector<OSUpdateRecord> value)
    {
        assign(m_osUpdates, std::move(value), &AppModel::osUpdatesChanged);
    }
    // failed history reads and writes, oldest first
    const std::vector<PersistenceIssue>& persistenceIssues() const { return m_persistenceIssues; }
    void setPersistenceIssues(std::vector<PersistenceIssue> value)
    {
        assign(m_persistenceIssues, std::move(value), &AppModel::persistenceIssuesChanged);
    }
    // the services' system facts, read at construction
    const SystemInfo& system() const { return m_system; }
    void setSystem(SystemInfo value)
    {
        assign(m_system, std::move(value), &AppModel::systemChanged);
    }
    const std::optional<LocalDataStatistics>& localData() const { return m_localData; }
    void setLocalData(std::optional<LocalDataStatistics> value)
    {
        assign(m_localData, std::move(value), &AppModel::localDataChanged);
    }

    // --- Plan ---
    const CleanupPlan& plan() const { return m_plan; }
    // The running applications the plan was made with: one reading per
    // rebuild, made on a worker, which the plan's pages read from too.
    const RunningApplications& planRunningApplications() const { return m_planRunning; }
    void setPlan(CleanupPlan value) { assign(m_plan, std::move(value), &AppModel::planChanged); }
    // action ids of the selected plan items
    const std::set<std::string>& planSelection() const { return m_planSelection; }
    void setPlanSelection(std::set<std::string> value)
    {
        assign(m_planSelection, std::move(value), &AppModel::planSelectionChanged);
    }
    // chosen target ids by action id
    const std::map<std::string, std::set<std::string>>& planTargetChoices() const
    {
        return m_planTargetChoices;
    }
    void setPlanTargetChoices(std::map<std::string, std::set<std::string>> value)
    {
        assign(m_planTargetChoices, std::move(value), &AppModel::planTargetChoicesChanged);
    }
    // eligible items of the previous plan
    const std::set<std::string>& knownPlanItems() const { return m_knownPlanItems; }
    void setKnownPlanItems(std::set<std::string> value)
    {
        assign(m_knownPlanItems, std::move(value), &AppModel::knownPlanItemsChanged);
    }

    // --- Storage alerts, watches and records ---
    const std::vector<BudgetRule>& budgets() const { return m_budgets; }
    void setBudgets(std::vector<BudgetRule> value)
    {
        assign(m_budgets, std::move(value), &AppModel::budgetsChanged);
    }
    const std::vector<BudgetEvaluation>& budgetEvaluations() const { return m_budgetEvaluations; }
    void setBudgetEvaluations(std::vector<BudgetEvaluation> value)
    {
        assign(m_budgetEvaluations, std::move(value), &AppModel::budgetEvaluationsChanged);
    }
    // newest first
    const std::vector<BudgetViolation>& violations() const { return m_violations; }
    void setViolations(std::vector<BudgetViolation> value)
    {
        assign(m_violations, std::move(value), &AppModel::violationsChanged);
    }
    const std::vector<RegrowthWatch>& watches() const { return m_watches; }
    void setWatches(std::vector<RegrowthWatch> value)
    {
        assign(m_watches, std::move(value), &AppModel::watchesChanged);
    }
    const std::vector<RegrowthFinding>& regrowth() const { return m_regrowth; }
    void setRegrowth(std::vector<RegrowthFinding> value)
    {
        assign(m_regrowth, std::move(value), &AppModel::regrowthChanged);
    }
    // newest first; every assignment requests a Trash outcome refresh
    const std::vector<CleanupReceipt>& receipts() const { return m_receipts; }
    void setReceipts(std::vector<CleanupReceipt> value);
    // newest first; every assignment requests a Trash outcome refresh
    const std::vector<OperationRecord>& operations() const { return m_operations; }
    void setOperations(std::vector<OperationRecord> value);
    // receipts whose saving failed, shown until a save succeeds
    const std::vector<CleanupReceipt>& unsavedReceipts() const { return m_unsavedReceipts; }
    void setUnsavedReceipts(std::vector<CleanupReceipt> value)
    {
        assign(m_unsavedReceipts, std::move(value), &AppModel::unsavedReceiptsChanged);
    }

    // --- Permissions and privacy setup ---
    const PermissionState& permissions() const { return m_permissions; }
    void setPermissions(PermissionState value)
    {
        assign(m_permissions, std::move(value), &AppModel::permissionsChanged);
    }
    // the administrator helper's state, once asked
    const std::optional<PrivilegedHelperAvailability>& helperAvailability() const
    {
        return m_helperAvailability;
    }
    void setHelperAvailability(std::optional<PrivilegedHelperAvailability> value)
    {
        assign(m_helperAvailability, std::move(value), &AppModel::helperAvailabilityChanged);
    }
    bool showingPermissionSetup() const { return m_showingPermissionSetup; }
    void setShowingPermissionSetup(bool value)
    {
        assign(m_showingPermissionSetup, std::move(value),
               &AppModel::showingPermissionSetupChanged);
    }
    bool permissionSetupOfferedAtLaunch() const { return m_permissionSetupOfferedAtLaunch; }
    void setPermissionSetupOfferedAtLaunch(bool value)
    {
        assign(m_permissionSetupOfferedAtLaunch, std::move(value),
               &AppModel::permissionSetupOfferedAtLaunchChanged);
    }
    bool permissionSetupOpenedSettings() const { return m_permissionSetupOpenedSettings; }
    void setPermissionSetupOpenedSettings(bool value)
    {
        assign(m_permissionSetupOpenedSettings, std::move(value),
               &AppModel::permissionSetupOpenedSettingsChanged);
    }
    const std::optional<PermissionState>& permissionsWhenSetupOpened() const
    {
        return m_permissionsWhenSetupOpened;
    }
    void setPermissionsWhenSetupOpened(std::optional<PermissionState> value)
    {
        assign(m_permissionsWhenSetupOpened, std::move(value),
               &AppModel::permissionsWhenSetupOpenedChanged);
    }

    // --- Apple Intelligence and snapshot thinning ---
    const std::optional<AppleIntelligenceFacts>& aiFacts() const { return m_aiFacts; }
    void setAiFacts(std::optional<AppleIntelligenceFacts> value)
    {
        assign(m_aiFacts, std::move(value), &AppModel::aiFactsChanged);
    }
    bool isThinningSnapshots() const { return m_isThinningSnapshots; }
    void setIsThinningSnapshots(bool value)
    {
        assign(m_isThinningSnapshots, std::move(value), &AppModel::isThinningSnapshotsChanged);
    }
    // Asks for the backup snapshots to be thinned, one request at a time, and
    // keeps what it did as snapshotThinningMessage (AppModelReports.cpp).
    QCoro::Task<> thinSnapshots();
    const std::optional<std::string>& snapshotThinningMessage() const
    {
        return m_snapshotThinningMessage;
    }
    void setSnapshotThinningMessage(std::optional<std::string> value)
    {
        assign(m_snapshotThinningMessage, std::move(value),
               &AppModel::snapshotThinningMessageChanged);
    }
    const std::optional<AppleIntelligenceReport>& aiReport() const { return m_aiReport; }
    void setAiReport(std::optional<AppleIntelligenceReport> value)
    {
        assign(m_aiReport, std::move(value), &AppModel::aiReportChanged);
    }
    const std::optional<AICleanupFlow>& aiCleanup() const { return m_aiCleanup; }
    void setAiCleanup(std::optional<AICleanupFlow> value)
    {
        assignNotifying(m_aiCleanup, std::move(value), &AppModel::aiCleanupChanged);
    }
    bool showingAIDetails() const { return m_showingAIDetails; }
    void setShowingAIDetails(bool value)
    {
        assign(m_showingAIDetails, std::move(value), &AppModel::showingAIDetailsChanged);
    }
    const std::optional<ScanResult>& aiStorageScan() const { return m_aiStorageScan; }
    void setAiStorageScan(std::optional<ScanResult> value)
    {
        assignNotifying(m_aiStorageScan, std::move(value), &AppModel::aiStorageScanChanged);
    }
    // the running clean-up and the flow it belongs to
    const std::optional<std::pair<Uuid, ModelTask>>& aiCleanupTask() const
    {
        return m_aiCleanupTask;
    }
    void setAiCleanupTask(std::optional<std::pair<Uuid, ModelTask>> value)
    {
        assignNotifying(m_aiCleanupTask, std::move(value), &AppModel::aiCleanupTaskChanged);
    }
    const ModelTask& aiRefreshTask() const { return m_aiRefreshTask; }
    void setAiRefreshTask(ModelTask value)
    {
        assignNotifying(m_aiRefreshTask, std::move(value), &AppModel::aiRefreshTaskChanged);
    }

    // --- Recovery comparison ---
    const std::optional<RecoverySession>& pendingRecovery() const { return m_pendingRecovery; }
    void setPendingRecovery(std::optional<RecoverySession> value)
    {
        assign(m_pendingRecovery, std::move(value), &AppModel::pendingRecoveryChanged);
    }
    const std::optional<RecoveryComparison>& recoveryComparison() const
    {
        return m_recoveryComparison;
    }
    void setRecoveryComparison(std::optional<RecoveryComparison> value)
    {
        assign(m_recoveryComparison, std::move(value), &AppModel::recoveryComparisonChanged);
    }

    // --- Flows, drafts and messages ---
    const std::optional<CleanupFlow>& cleanupFlow() const { return m_cleanupFlow; }
    // A finished flow that closes hands the memory of its run back to the
    // system (returnMemoryOfARun).
    void setCleanupFlow(std::optional<CleanupFlow> value)
    {
        const bool closesARun = !value && m_cleanupFlow &&
                                m_cleanupFlow->stage.phase == CleanupFlow::Stage::Phase::done;
        assignNotifying(m_cleanupFlow, std::move(value), &AppModel::cleanupFlowChanged);
        if (closesARun)
            returnMemoryOfARun();
    }
    // Once what the pages drew from a large run has gone (a moment after
    // the call), the allocator's free memory goes back to the system
    // (returnFreedMemory): nothing of the run stays resident beyond its
    // record and what is still shown.
    void returnMemoryOfARun();
    // The running clean-up's latest progress, none before its first report
    // and once the run has ended. Apart from the flow, so that a report
    // neither copies nor compares the flow's items; set at most about ten
    // times a second.
    const std::optional<CleanupProgress>& cleanupProgress() const { return m_cleanupProgress; }
    void setCleanupProgress(std::optional<CleanupProgress> value)
    {
        assign(m_cleanupProgress, std::move(value), &AppModel::cleanupProgressChanged);
    }
    const std::optional<BudgetDraft>& budgetDraft() const { return m_budgetDraft; }
    void setBudgetDraft(std::optional<BudgetDraft> value)
    {
        assignNotifying(m_budgetDraft, std::move(value), &AppModel::budgetDraftChanged);
    }
    const std::optional<std::string>& toast() const { return m_toast; }
    void setToast(std::optional<std::string> value)
    {
        assign(m_toast, std::move(value), &AppModel::toastChanged);
    }
    // an error shown in an alert
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> value)
    {
        assign(m_errorMessage, std::move(value), &AppModel::errorMessageChanged);
    }
    const ModelTask& toastTask() const { return m_toastTask; }
    void setToastTask(ModelTask value)
    {
        assignNotifying(m_toastTask, std::move(value), &AppModel::toastTaskChanged);
    }
    const std::set<std::string>& itemsWaitingForQuit() const { return m_itemsWaitingForQuit; }
    void setItemsWaitingForQuit(std::set<std::string> value)
    {
        assign(m_itemsWaitingForQuit, std::move(value), &AppModel::itemsWaitingForQuitChanged);
    }
    const std::set<std::string>& quittingItemIDs() const { return m_quittingItemIDs; }
    void setQuittingItemIDs(std::set<std::string> value)
    {
        assign(m_quittingItemIDs, std::move(value), &AppModel::quittingItemIDsChanged);
    }
    bool isStartingToWatch() const { return m_isStartingToWatch; }
    void setIsStartingToWatch(bool value)
    {
        assign(m_isStartingToWatch, std::move(value), &AppModel::isStartingToWatchChanged);
    }

    // --- Automatic checks and energy ---
    bool automaticCheckWaiting() const { return m_automaticCheckWaiting; }
    void setAutomaticCheckWaiting(bool value)
    {
        assign(m_automaticCheckWaiting, std::move(value), &AppModel::automaticCheckWaitingChanged);
    }
    ScanKind waitingCheckKind() const { return m_waitingCheckKind; }
    void setWaitingCheckKind(ScanKind value)
    {
        assign(m_waitingCheckKind, std::move(value), &AppModel::waitingCheckKindChanged);
    }
    // replaceable source of the energy conditions
    const std::function<EnergyConditions()>& energyConditions() const { return m_energyConditions; }
    void setEnergyConditions(std::function<EnergyConditions()> value)
    {
        assignNotifying(m_energyConditions, std::move(value), &AppModel::energyConditionsChanged);
    }
    const std::vector<QMetaObject::Connection>& energyObservers() const
    {
        return m_energyObservers;
    }
    std::vector<QMetaObject::Connection>& energyObservers()
    {
        return m_energyObservers;
    } // not observed

    // --- Applications check ---
    bool measuringAppsAfterScan() const { return m_measuringAppsAfterScan; }
    void setMeasuringAppsAfterScan(bool value)
    {
        assign(m_measuringAppsAfterScan, std::move(value),
               &AppModel::measuringAppsAfterScanChanged);
    }
    bool isCheckingApps() const { return m_isCheckingApps; }
    void setIsCheckingApps(bool value)
    {
        assign(m_isCheckingApps, std::move(value), &AppModel::isCheckingAppsChanged);
    }

    // --- Windows and lifecycle ---
    bool windowShowsSheet() const { return m_windowShowsSheet; }
    void setWindowShowsSheet(bool value)
    {
        assign(m_windowShowsSheet, std::move(value), &AppModel::windowShowsSheetChanged);
    }
    const std::vector<QMetaObject::Connection>& sheetObservers() const { return m_sheetObservers; }
    std::vector<QMetaObject::Connection>& sheetObservers()
    {
        return m_sheetObservers;
    } // not observed
    // the start-up task
    const ModelTask& startup() const { return m_startup; }
    void setStartup(ModelTask value)
    {
        assignNotifying(m_startup, std::move(value), &AppModel::startupChanged);
    }
    int startupRuns() const { return m_startupRuns; }
    void setStartupRuns(int value)
    {
        assignNotifying(m_startupRuns, std::move(value), &AppModel::startupRunsChanged);
    }
    bool windowTasksDone() const { return m_windowTasksDone; }
    void setWindowTasksDone(bool value)
    {
        assign(m_windowTasksDone, std::move(value), &AppModel::windowTasksDoneChanged);
    }
    bool isShutDown() const { return m_isShutDown; }
    void setIsShutDown(bool value)
    {
        assign(m_isShutDown, std::move(value), &AppModel::isShutDownChanged);
    }
    // replaceable test used by the Trash watch
    const std::function<bool()>& isMainWindowOpen() const { return m_isMainWindowOpen; }
    void setIsMainWindowOpen(std::function<bool()> value)
    {
        assignNotifying(m_isMainWindowOpen, std::move(value), &AppModel::isMainWindowOpenChanged);
    }

    // --- Trash watch ---
    // replaceable test whether a folder can be watched by file events
    const std::function<bool(const std::string&)>& trashEventsAvailable() const
    {
        return m_trashEventsAvailable;
    }
    void setTrashEventsAvailable(std::function<bool(const std::string&)> value)
    {
        assignNotifying(m_trashEventsAvailable, std::move(value),
                        &AppModel::trashEventsAvailableChanged);
    }
    bool trashWatchUsesEvents() const { return m_trashWatchUsesEvents; }
    void setTrashWatchUsesEvents(bool value)
    {
        assign(m_trashWatchUsesEvents, std::move(value), &AppModel::trashWatchUsesEventsChanged);
    }

    // --- Derived answers ---
    // A scan of this run, or a stored snapshot, exists; screens start quick
    // scans when it is true and baseline scans otherwise.
    bool hasAnyScan() const;

    // --- Navigation ---
    // The sidebar entry highlighted for the current page and tab or tool.
    std::optional<SidebarEntry> sidebarEntry() const;
    // The title a sidebar row shows now.
    std::string sidebarTitle(SidebarItem item) const;
    // Opens the page of an entry; the detail path becomes empty.
    void select(SidebarEntry entry);
    // Opens the Activity page at `tab`, with the search text cleared.
    void showActivity(ActivityTab tab);
    // Opens Explore at `tool`; with none, the Duplicates tool falls back to the map.
    void openExplore(std::optional<StorageToolSection> tool);
    // Ends the first-scan goal; when `navigate`, goes where it leads.
    void finishFirstScanGoal(bool navigate);
    // Shows the privacy and access page over Home (or over the main section
    // shown now).
    void openPrivacyAccess();
    // Shows the privacy and access page, and at the next turn of the loop
    // asks it to export the diagnostic report (diagnosticExportRequested).
    void requestDiagnosticExport();
    // The kind of scan "Scan Now" starts: quick once any scan or stored
    // snapshot exists, a baseline otherwise.
    ScanKind scanNowKind() const;

    // --- Start and history load ---
    // Runs the start-up once per model; every call (also concurrent ones)
    // returns after that one run has ended.
    QCoro::Task<> start();

    // --- Persistence issues ---
    // Appends an issue dated now; with `showsError`, the alert shows the
    // message, two line breaks and the diagnostic.
    void recordPersistenceIssue(const std::string& subject, const std::string& message,
                                const ModelError& error, bool showsError);

    // --- Plan selection and target choices ---
    std::set<std::string> recentlyCleanedRuleIDs() const;
    std::vector<PlanItem> shownPlanItems() const;
    std::vector<PlanItem> selectedPlanItems() const;
    std::int64_t selectedPlanBytes() const;
    std::set<std::string> chosenTargets(const PlanItem& item) const;
    std::set<std::string> defaultTargets(const std::string& actionID) const;
    PlanItem applyingTargetChoice(const PlanItem& item) const;
    void setTarget(const std::string& targetID, bool chosen, const std::string& actionID);
    std::optional<StorageFinding> finding(const std::string& id) const;
    std::optional<PlanItem> planItem(const std::string& findingID) const;
    // Opens the clean-up review over `items` (none: the shown selected items).
    void startCleanupFlow(std::optional<std::vector<PlanItem>> items = std::nullopt);
    // The "Clean Up…" command.
    void cleanUpCommand();

    // --- Companion hooks and the event list ---
    QCoro::Task<> saveOperation(OperationRecord record, std::optional<OperationFailure> failure);
    void applicationsMeasured(const ApplicationScanResult& result);
    void rebuildEvents();
    std::vector<StorageEvent> mergingDriveEvents(std::vector<StorageEvent> list) const;
    TimelineEngine makeTimelineEngine() const;

    // --- Modal state, sheets and navigation requests ---
    // A sheet, an alert or a flow of the model or its tools is on screen;
    // isShowingModalChanged follows every input of it.
    bool isShowingModal() const;
    void startObservingSheets(SheetEvents& events);
    void stopObservingSheets();
    void openAlertSettings();
    void showApplication(std::optional<std::string> applicationID);

    // --- Current measurement ---
    std::optional<VolumeStats> currentVolume() const;
    std::optional<ScanCoverage> latestCoverage() const;
    std::optional<Date> latestMeasurementDate() const;
    std::vector<RuleScanResult> accessBlockedResults() const;
    // The process's energy conditions, read at each call: the kernel's, and
    // the desktop's power profile when `profile` is given.
    static EnergyConditions readEnergyConditions(const PowerProfileMonitor* profile = nullptr);

    // --- Demo history ---
    // Saves the scenario's history into the store, stopping at the first failure.
    QCoro::Task<std::expected<void, ModelError>> seedDemoHistory(DemoScenario scenario);

    // Scanning, rebuilding, checks and shutdown
    // (the start awaits some of these steps; AppModelScanning.cpp,
    // AppModelCompletion.cpp, AppModelRebuild.cpp, AppModelChecks.cpp,
    // and AppModelLifecycle.cpp define them)

    // Running a scan. startScan is the screens' entry: it starts a scan of
    // `kind` unless a user scan runs, and replaces a running automatic scan.
    void startScan(ScanKind kind);
    // Runs one scan to its end and mirrors it in scanState while it is the
    // current run; never fails (failures end in scanState). `stop` is the
    // calling task's: a requested stop cancels the scan.
    QCoro::Task<> runScan(ScanKind kind, bool automatic, bool alreadyMarked,
                          std::stop_token stop = {});
    // Cancels the scan task and the folder-size waits; a running scan ends
    // interrupted at once and its run is no longer current.
    void cancelScan();
    bool isCurrentScan(const std::optional<Uuid>& id) const { return m_currentScanID == id; }
    QCoro::Task<> measureDrivesForScan(bool automatic);

    // Completing a scan: records `result` (latest scan, stored snapshot,
    // late folder sizes, thinning) and rebuilds the derived state.
    QCoro::Task<> completeScan(ScanResult result);
    // The follow-up steps after a finished run, in their order.
    QCoro::Task<> runAfterScanSteps();
    // Decides, at the end of a current run, whether applications are measured again.
    void decideAppsCheck(bool automatic, bool finished);
    void checkAppsAfterScan(bool automatic, bool force);
    void refreshAIReport();
    // The longest wait for late folder sizes and the continuous clock it is
    // measured on (boot-time seconds); replaceable for tests.
    void setFolderSizeWait(double seconds, std::function<double()> continuousClock);

    // Derived state.
    QCoro::Task<> rebuildDerivedState(bool afterScan);
    void reconcilePlanSelection();
    QCoro::Task<> evaluateStorageAlerts(bool notify);
    QCoro::Task<> warnAboutFreeSpaceDrop(std::optional<FreeSpaceDrop> drop);

    // Automatic checks.
    std::int64_t automaticCheckHours() const;
    void startScheduledChecks();
    void cancelWaitingScheduledCheck();
    QCoro::Task<AutomaticCheckOutcome> runAutomaticCheck(ScanKind kind, bool ignoresRecentScan);
    void resumeWaitingCheck();
    // The hours of the running schedule; none when nothing is scheduled.
    std::optional<std::int64_t> scheduledHours() const;

    // Lifecycle: interrupted operations, shutdown, observers, window tasks.
    QCoro::Task<std::expected<std::vector<OperationRecord>, ModelError>>
    reconcileInterruptedOperations(std::vector<OperationRecord> loaded);
    void shutDown();
    void startEnergyObservers();
    void startTrashWatch(); // defined with the Trash watch (AppModelTrash.cpp)
    QCoro::Task<> startIfNeeded();
    void showPermissionSetup();

    // Local-data statistics (showToast is declared with the clean-up half).
    QCoro::Task<> reloadLocalDataStatistics();

    // Refresh on activation and the Recovery comparison.
    QCoro::Task<> refreshPermissions();
    QCoro::Task<> refreshAIStorage();
    QCoro::Task<> completeRecoveryComparison();

    // Scan follow-ups, the schedule of automatic checks and the Trash watch
    // (AppModelCompletion.cpp, AppModelChecks.cpp, AppModelTrash.cpp).
    // The search index's size for the System Data explanation: outside Demo
    // Mode, at most once per 86,400 s after the last reading that answered.
    QCoro::Task<> refreshSpotlightIndexSize();
    // Stores `bytes` as the newest snapshot's index size (nothing when equal).
    QCoro::Task<> recordSpotlightBytes(std::int64_t bytes);
    // Stores `bytes` in one byte-count field of the newest snapshot's system
    // facts, saved through the snapshot store (nothing when already equal).
    QCoro::Task<> recordNewestSystemFact(std::optional<std::int64_t> SystemFacts::*field,
                                         std::int64_t bytes);
    // Asks once, after a scan the user can see, for notification permission
    // on behalf of the free-space-drop warning.
    QCoro::Task<> askForDropNotificationsIfNeeded();
    // Whether the application is the active one; the window layer sets it.
    void setIsApplicationActive(std::function<bool()> value)
    {
        m_isApplicationActive = std::move(value);
    }
    // The scheduler of automatic checks, made on first use on the boot clock
    // or on the clock a test gives first.
    ScheduledScanner& scheduler();
    void setScheduleClock(ScheduledScanner::Now now);
    // The shutdown's part: the schedule is dropped, the Trash watch ends.
    void stopScheduledChecks();
    void stopTrashWatch();
    // The Trash watch's wait after a change and its polling interval.
    void setTrashWatchTiming(std::chrono::milliseconds settle, std::chrono::milliseconds poll);
    const TrashChangeMonitor* trashMonitor() const { return m_trashWatch.monitor(); }

private:
    std::function<bool()> m_isApplicationActive{[] { return true; }};
    ScheduledScanner::Now m_scheduleClock;
    std::chrono::milliseconds m_trashSettle{500};
    std::chrono::milliseconds m_trashPoll{TrashChangeMonitor::defaultPollInterval};

    // Requested when the model goes away: scans and waits still running on
    // workers stop at their next check.
    struct LifetimeStop {
        std::stop_source source;
        ~LifetimeStop() { source.request_stop(); }
    };
    QCoro::Task<> runScanBody(ScanKind kind, bool automatic, std::stop_token stop, TaskGuard guard);
    QCoro::Task<> waitForFolderSizes(std::shared_future<std::optional<FolderSizes>> sizes,
                                     std::int64_t snapshotID, std::stop_token stop);
    QCoro::Task<> completeRecoveryComparisonRun(TaskGuard guard);

    double m_folderSizeWait = 1'800;
    std::function<double()> m_continuousClock;
    ScheduledScanner* m_scheduler = nullptr; // a child; scheduled checks
    QTimer* m_energyPoll = nullptr;          // a child; the energy observer
    EnergyConditions m_lastEnergy;
    ModelTask m_recoveryRun; // the comparison runs one at a time
    LifetimeStop m_lifetime; // declared last of these: stops first

public:
    // Clean-up, Trash, pins, records and actions
    // (the Trash outcome refresh that trashRefresh() runs)
    QCoro::Task<> refreshTrashOutcome();
    // Takes in the records a Trash refresh found put back outside Korvane
    // (already written, but those whose ids are in `unsaved`); whether
    // there were any.
    bool followPutBackElsewhere(const std::vector<CleanupReceipt>& receipts,
                                const std::vector<OperationRecord>& operations,
                                const std::set<Uuid>& unsaved);
    QCoro::Task<> recordApplicationsTotal(std::int64_t bytes);

    // History writes and reloads (AppModelHistoryWrites.cpp). A failed write
    // is logged, listed as a persistence issue and shown; the answer says
    // whether it worked. A failed reload keeps the list it would replace.
    QCoro::Task<bool> performSave(std::string subject, std::string message, HistoryWrite write);
    // The write of a later state of a receipt or operation record: a record
    // whose last save failed (unsaved) is saved whole; any other only
    // replaces its stored row, and when the history no longer holds it (the
    // user deleted it meanwhile) the state is dropped and the write succeeds.
    HistoryWrite receiptWrite(const CleanupReceipt& receipt) const;
    HistoryWrite operationWrite(const OperationRecord& record) const;
    // The same writes for the states a job reaches on its worker, of any
    // record; whether a record is saved whole is decided by the unsaved
    // records at the time of the call.
    ReceiptWriter receiptWriter() const;
    OperationWriter operationWriter() const;
    // What performSave does with a write that failed, for a write made elsewhere.
    void noteFailedSave(const std::string& subject, const std::string& message,
                        const DatabaseError& error);
    QCoro::Task<> reloadReceipts();
    QCoro::Task<> reloadWatches();
    QCoro::Task<> reloadBudgets();
    QCoro::Task<> reloadViolations();
    QCoro::Task<> reloadAlertsAndWatches();
    // The stored operation records, with `keeping` first when the store lacks
    // it and every record whose last save failed in place of its stored form.
    QCoro::Task<> reloadOperations(std::optional<OperationRecord> keeping = std::nullopt);
    void showToast(std::string text);
    // A verification scan, awaited: runScan of kind verification, unless a
    // test set another (setVerificationScan).
    QCoro::Task<> runVerificationScan();
    void setVerificationScan(std::function<QCoro::Task<>()> scan)
    {
        m_verificationScan = std::move(scan);
    }
    // Operation records whose latest state the history could not store.
    const std::vector<OperationRecord>& unsavedOperations() const { return m_unsavedOperations; }

    // Clean-up flow (AppModelCleanup.cpp). A flow is not opened while a run
    // continues, a run writes its done stage only into its own flow, and two
    // runs never overlap.
    bool togglePlanItemSelection(const std::string& id);
    // The applications to quit before `item` is cleaned, by `running` (one
    // reading); none without an application control.
    std::optional<std::vector<std::string>>
    appsToQuitBeforeCleanup(const PlanItem& item, const RunningApplications& running) const;
    QCoro::Task<> quitAppsAndClean(PlanItem item, std::chrono::milliseconds timeout);
    QCoro::Task<> runConfirmedCleanup();
    bool isCleanupRunning() const { return m_runningCleanupID.has_value(); }
    // Asks the running clean-up to stop after the Trash batch under way:
    // nothing after it starts, and the done stage says the clean-up was
    // cancelled and what stayed. Sets the running stage's `stopping`; does
    // nothing when no run of the current flow is in progress.
    void cancelRunningCleanup();
    // How the quit wait sleeps and reads the monotonic clock; replaced in tests.
    void setQuitWaitClock(std::function<std::chrono::steady_clock::time_point()> now,
                          std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep);
    QCoro::Task<bool> startRegrowthWatch(CleanupReceipt& receipt, const ClassificationRule& rule);
    std::vector<CleanupReceipt> currentCleanupReceipts() const;
    QCoro::Task<> watchCleanedItemsForReturn();
    // Asks the desktop to allow notifications; gives the desktop's answer
    // (the state read back afterwards may still say "not asked").
    QCoro::Task<PermissionStatus> requestNotificationPermission();
    // A control's request: as above, and when the desktop refuses (it has no
    // notification service), the toast says so.
    QCoro::Task<> askForNotifications();
    std::vector<RecentTrashEntry> recentTrashEntries() const;

    // Trash outcome, deletion and watch (AppModelTrash.cpp).
    const std::optional<TrashLine>& trashLine() const { return m_trashLine; }
    const std::vector<TrashRunOutcome>& trashRunOutcomes() const { return m_trashRunOutcomes; }
    const std::map<std::string, Date>& unshownTrashResult() const
    {
        return m_unshownTrashResult;
    } // not observed
    const std::optional<TrashOutcomeMemory>& trashMemory() const
    {
        return m_trashMemory;
    } // not observed
    QCoro::Task<> refreshTrashAndWait();
    void acknowledgeTrashOutcome();
    void openTrash();
    QCoro::Task<TrashDeletionAnswer> deleteFromTrash(std::vector<TrashedItem> items);
    void setTrashDeletion(const TrashDeletionState& state, const std::vector<TrashedItem>& items);
    // Whether a main window is visible now; a polling watch follows it.
    void updateTrashWatch(bool isOpen);

    // Pinned folders (AppModelFolders.cpp).
    void keepAnEyeOn(const std::string& relativePath);
    std::expected<void, FolderNotInHome> pinFolder(const std::string& folder);
    void stopKeepingAnEyeOn(const std::string& relativePath);
    QCoro::Task<> saveFolderSizes(std::optional<FolderSizes> sizes, std::int64_t snapshotID);

    // Records (AppModelRecords.cpp).
    // The receipts and operation records (by id) whose check, put back or
    // deletion runs now. A record takes one action at a time: an action asked
    // for a busy record does nothing, so two runs never race on the same
    // items, nor does the later save overwrite the earlier one's result.
    const std::set<Uuid>& busyRecords() const { return m_busyRecords; }
    bool isRecordBusy(const Uuid& id) const { return m_busyRecords.contains(id); }
    // Whether "Delete All Cleanup History…" may run now: not while a record
    // is checked, put back or deleted, a clean-up runs or its items start
    // being watched (each of them writes receipts), nor while a deletion of
    // the history runs. Changes come with busyRecordsChanged,
    // cleanupFlowChanged or isStartingToWatchChanged.
    bool canDeleteCleanupHistory() const;
    QCoro::Task<> verifyCleanup(CleanupReceipt receipt, bool quietly);
    QCoro::Task<> putBackReceipt(CleanupReceipt receipt);
    QCoro::Task<> deleteRecord(CleanupReceipt receipt);
    QCoro::Task<> deleteCleanupHistory();
    QCoro::Task<> putBackOperation(OperationRecord record);
    QCoro::Task<> deleteOperationRecord(OperationRecord record);
    std::string expandedPath(const std::string& path) const;
    // How a record's place is shown: a "~/" path expanded against the path
    // context, then named as the Explore pages name places ("Home › Movies",
    // "Backup › Photos"; StorageToolsModel::locationName).
    std::string locationName(const std::string& path) const;
    static bool pathExists(const std::string& path);
    QCoro::Task<> eraseLocalHistory();

    // Reports, the share card and the history export (AppModelReports.cpp).
    // Each is made anew from the current state on every call; nothing is kept
    // but the System Data breakdowns in systemDataCache. reportInputChanged
    // is emitted after any change of what the report or the card reads.
    // The input of the diagnostic report and the privacy export; the bundle
    // gives the version ("1.0" without one) and the build.
    ReportInput diagnosticReportInput(const BundleInfo& bundle = BundleInfo::main());
    // The application-state lines of the diagnostic report.
    std::vector<std::string>
    diagnosticAppStateLines(const BundleInfo& bundle = BundleInfo::main()) const;
    // The storage map of the startup disk at `latest`: the one the map
    // screen shows and whose coverage the report, the System Data page and
    // Home read. Its System Data is the model's breakdown of `latest` (and
    // of `baseline`, the snapshot the changes start from, when given), over
    // the stored snapshots, with `changes`, the findings' items and the
    // storage tools' applications.
    std::shared_ptr<const DiskMap> startupDiskMap(const StorageSnapshot& latest,
                                                  std::optional<DiskMap::PeriodChanges> changes,
                                                  const std::optional<StorageSnapshot>& baseline);
    // The coverage of that map at the newest snapshot (how much of its used
    // space the map measures, by how much its figures exceed it and why the
    // rest isn't measured); none without a snapshot.
    std::optional<DiskMap::Coverage> startupDiskCoverage();
    // The share card of the newest snapshot's System Data; of an empty
    // breakdown (not measured yet) without a snapshot.
    ShareCardData shareCardData();
    // The history export of the loaded snapshots and receipts, redacted with
    // the services' redactor; none when it cannot be made, after logging the
    // failure and showing it in errorMessage.
    std::optional<std::string> exportHistory();

    // Home (AppModelHome.cpp): the derived values that the home page, the
    // storage group page and the menu-bar panel read. Widgets repaint often,
    // so each value is kept with the revision() it was made at and made
    // again only after the model changed; a repaint of an unchanged model
    // costs a comparison. (The storage group page's 30-day trend is cut at
    // the clock's now when it is made, not at every read.)
    //
    // The newest snapshot: built from the latest scan when that finished
    // after the last stored snapshot (when it cannot be built, for want of
    // volume figures, the last stored one); the last stored one otherwise;
    // none without either.
    const std::optional<StorageSnapshot>& latestSnapshot() const;
    // Recipes cleaned (moved to the Trash, not failed) since the latest scan
    // of this run finished; without one, every such receipt's recipe.
    const std::set<std::string>& cleanedSinceLastScan() const;
    // The ticked items, else the top pick alone, else nothing.
    const std::vector<PlanItem>& homeSelection() const;
    // Opens the review of the ticked items, else of the top pick alone.
    void reviewFromHome();
    const HomePresentation::Opportunity& homeOpportunity() const;
    // The startup disk's storage with `selection`'s shares hatched; none
    // without volume figures.
    const std::optional<HomePresentation::Storage>&
    homeStorage(const std::vector<PlanItem>& selection) const;
    // The page of storage part `partID`; none without storage or such a part.
    std::optional<StorageGroupPresentation::Page> storageGroupPage(const std::string& partID) const;
    // What Korvane moved to the Trash during the headline's period.
    std::int64_t heroRemovedBytes() const;
    // Regrowth found after the headline's period began (all without one).
    std::vector<RegrowthFinding> homeRegrowth() const;
    // The first alert over its limit that is not a returns-after-cleanup
    // alert and whose recipe is still measured; none when there is none.
    std::optional<BudgetEvaluation> exceededAlertEvaluation() const;
    // Goes up by one at every change of an observed property.
    std::uint64_t revision() const { return m_revision; }
    // The System Data breakdown of `snapshot`, from systemDataCache or
    // computed over the stored snapshots and kept there.
    SystemDataBreakdown systemDataBreakdown(const StorageSnapshot& snapshot);
    // The System Data figures of the stored snapshots worked out so far:
    // each one's breakdown along the history, the steps between them and the
    // app-data sizes, from which the System Data pages take their changes and
    // charts. Made on first use with the model's timeline engine, kept across
    // redraws (a change of the search text keeps it), dropped at every
    // assignment of snapshots, and made anew when the engine (recipes, pinned
    // folders, clean-ups) no longer matches. Not observed. The reference is
    // valid until the next assignment of snapshots or call of this.
    SystemDataHistory& systemDataHistory();

    // Storage alerts (AppModelAlerts.cpp).
    void beginStorageAlert(std::optional<StorageFinding> finding);
    QCoro::Task<> saveStorageAlert(BudgetRule alert);
    QCoro::Task<> deleteStorageAlert(BudgetRule alert);
    QCoro::Task<> snoozeStorageAlert(BudgetRule alert, int days);
    QCoro::Task<> changeStorageAlert(BudgetRule alert, bool enabled);
    QCoro::Task<> handleStorageAlertAction(Uuid alertID, BudgetNotificationAction action);
    bool storageAlertWatching(const std::string& ruleID) const;
    // Adds or removes the finding's return alert; ends with budgetsChanged
    // whether or not the alerts changed, so the switch shows the outcome.
    // Requests for one recipe run one at a time: a request made while another
    // runs waits for it, and the last wish is what the alerts end with.
    QCoro::Task<> setStorageAlertWatching(StorageFinding finding, bool enabled);
    QCoro::Task<> setRegrowthIgnored(RegrowthWatch watch);

    // Apple Intelligence clean-up (AppModelIntelligence.cpp).
    void beginAICleanup();
    std::vector<AICleanupBlocker> aiCleanupBlockers() const;
    void confirmAICleanup();
    void cancelAICleanup();
    // The small scan of the Apple Intelligence recipes; fails with the
    // scanner's error, aiMeasurementCancelled when `stop` was requested, or
    // "The measurement didn't finish." when no usable result came.
    QCoro::Task<std::expected<ScanResult, ModelError>> measureAIStorage(std::stop_token stop = {});
    static bool isAIMeasurementCancelled(const ModelError& error);

    // Helper, Recovery, permissions and settings links (AppModelSettingsActions.cpp).
    QCoro::Task<> refreshHelperAvailability();
    QCoro::Task<> enableAdministratorHelper();
    QCoro::Task<> disableAdministratorHelper();
    RecoveryGuide appleIntelligenceRecoveryGuide() const;
    QCoro::Task<> startRecoveryComparison();
    QCoro::Task<> cancelRecoveryComparison();
    static ReceiptPath recoveryComparisonPaths(const std::string& folderName);
    QCoro::Task<> requestDownloadsAccess(bool rescan);
    QCoro::Task<> requestPermissions();
    void openFullDiskAccessSettings();
    void openSettingsLink(SystemSettingsLink link);
    void finishPermissionSetup();
    void quitAndReopen();
    // Asks for the login item, then reads the permissions again; ends with
    // permissionsChanged whether or not they changed.
    QCoro::Task<> setOpensAtLogin(bool on);
    // Opens a pane of the desktop's settings through the settings opener; in
    // Demo Mode opens nothing and says which pane it would have opened.
    void openSystemSettings(std::string_view address, const std::string& title);
    // Shows `path` in the file manager through the storage tools' reveal
    // hook; in Demo Mode says the path is only an illustration.
    void revealInFinder(const std::string& path);
    // Shows the running program's own file, in Demo Mode too.
    void showApplicationInFiles();
    // Where settings panes and relaunches go; set by the program's wiring.
    void setSettingsOpener(std::function<void(std::string_view address)> opener)
    {
        m_settingsOpener = std::move(opener);
    }
    void setRelauncher(std::function<void()> relaunch) { m_relauncher = std::move(relaunch); }

Q_SIGNALS:
    void trashLineChanged();
    void trashRunOutcomesChanged();
    // A full scan is asked for (finishing the permission setup, Downloads granted).
    void fullScanRequested();

private:
    // Emits reportInputChanged whenever a property the report reads changes
    // (AppModelReports.cpp, beside what it reads).
    void followReportInputs();
    QCoro::Task<> runCleanup(CleanupFlow flow);
    QCoro::Task<std::vector<CleanupReceipt>>
    recordCleanupReceipts(std::vector<CleanupReceipt> receipts, bool startsWatches);
    QCoro::Task<> prepareAICleanup(Uuid flowID, TaskGuard guard);
    QCoro::Task<> removeAICaches(AICleanupFlow flow, TaskGuard guard);
    void startAICleanupTask(Uuid flowID, std::function<QCoro::Task<>(TaskGuard)> body);
    void setAICleanupStage(const Uuid& flowID, AICleanupFlow::Stage stage);
    std::optional<CleanupAction> plannedAICacheAction(const ScanResult& scan, Date now,
                                                      const RunningApplications& running) const;
    // One reading of the running applications, on a worker (none without an
    // application control).
    QCoro::Task<RunningApplications> readRunningApplications();
    void startPollingOrEventWatch();
    void rememberUnsavedOperation(const OperationRecord& record);
    // Marks `id` busy; false (nothing marked) when it already is.
    bool beginRecordAction(const Uuid& id);
    void endRecordAction(const Uuid& id);
    std::set<Uuid> m_busyRecords;
    // A deletion of the whole cleanup history runs: no record action starts.
    bool m_deletingCleanupHistory = false;

    std::optional<TrashLine> m_trashLine;
    std::vector<TrashRunOutcome> m_trashRunOutcomes;
    std::map<std::string, Date> m_unshownTrashResult;
    std::optional<TrashOutcomeMemory> m_trashMemory;
    std::vector<OperationRecord> m_unsavedOperations;
    std::optional<Uuid> m_runningCleanupID; // the flow of the executor run in progress
    std::stop_source m_cleanupStop;         // of that run; cancelRunningCleanup requests it
    std::function<QCoro::Task<>()> m_verificationScan;
    // Stops the running verification scan; Stop Scan requests it.
    std::stop_source m_verificationStop;
    std::function<std::chrono::steady_clock::time_point()> m_quitWaitNow;
    std::function<QCoro::Task<>(std::chrono::milliseconds)> m_quitWaitSleep;
    std::function<void(std::string_view)> m_settingsOpener;
    std::function<void()> m_relauncher;
    TrashWatchHandle m_trashWatch; // the running watch, if any

public:
signals:
    // Sent by openAlertSettings(): the Settings window is to be opened or raised.
    void settingsWindowRequested();
    // Navigation
    void showsAppSizesInSpotlightChanged();
    void selectionChanged();
    void selectedDriveIDChanged();
    void pathChanged();
    void activityTabChanged();
    void settingsTabChanged();
    void settingsOpenRequestsChanged();
    void settingsOpenPendingChanged();
    void historySelectionChanged();
    void searchTextChanged();
    void trendsMetricChanged();
    void requestedEventIDChanged();
    // Preferences (mirrored into preferenceDefaults under their keys)
    void showsRecoveryGuideChanged();
    void pinnedFoldersChanged();
    void warnsAboutFreeSpaceDropsChanged();
    void planSortChanged();
    // Scanning
    void foldersPendingChanged();
    void isLoadedChanged();
    void loadErrorChanged();
    void scanStateChanged();
    // Only the running scan's progress changed (scanState() has it).
    void scanProgressChanged();
    void latestScanChanged();
    void scanFinishedHandlerChanged();
    void firstScanGoalChanged();
    void scanTaskChanged();
    void volumeReadingChanged();
    void isAutomaticScanChanged();
    void currentScanIDChanged();
    // History and derived data
    void snapshotsChanged();
    void findingsChanged();
    void orphanAssessmentsChanged();
    void eventsChanged();
    void heroChanged();
    void ownerGrowthChanged();
    void historiesChanged();
    void osUpdatesChanged();
    void persistenceIssuesChanged();
    void systemChanged();
    void localDataChanged();
    // Plan
    void planChanged();
    void planSelectionChanged();
    void planTargetChoicesChanged();
    void knownPlanItemsChanged();
    // Storage alerts, watches and records
    void budgetsChanged();
    void budgetEvaluationsChanged();
    void violationsChanged();
    void watchesChanged();
    void regrowthChanged();
    void receiptsChanged();
    void operationsChanged();
    void unsavedReceiptsChanged();
    void busyRecordsChanged();
    // Permissions and privacy setup
    void permissionsChanged();
    void helperAvailabilityChanged();
    void showingPermissionSetupChanged();
    void permissionSetupOfferedAtLaunchChanged();
    void permissionSetupOpenedSettingsChanged();
    void permissionsWhenSetupOpenedChanged();
    // Apple Intelligence and snapshot thinning
    void aiFactsChanged();
    void isThinningSnapshotsChanged();
    void snapshotThinningMessageChanged();
    void aiReportChanged();
    void aiCleanupChanged();
    void showingAIDetailsChanged();
    void aiStorageScanChanged();
    void aiCleanupTaskChanged();
    void aiRefreshTaskChanged();
    // Recovery comparison
    void pendingRecoveryChanged();
    void recoveryComparisonChanged();
    // Flows, drafts and messages
    void cleanupFlowChanged();
    void cleanupProgressChanged();
    void budgetDraftChanged();
    void toastChanged();
    void errorMessageChanged();
    void toastTaskChanged();
    void itemsWaitingForQuitChanged();
    void quittingItemIDsChanged();
    void isStartingToWatchChanged();
    // Automatic checks and energy
    void automaticCheckWaitingChanged();
    void waitingCheckKindChanged();
    void energyConditionsChanged();
    void diagnosticExportRequested();
    // Something the diagnostic report, the privacy export or the share card
    // reads changed (after that property's own signal): a view that shows
    // one follows this signal alone.
    void reportInputChanged();
    // Applications check
    void measuringAppsAfterScanChanged();
    void isCheckingAppsChanged();
    // Windows and lifecycle
    void windowShowsSheetChanged();
    void isShowingModalChanged();
    void startupChanged();
    void startupRunsChanged();
    void windowTasksDoneChanged();
    void isShutDownChanged();
    void isMainWindowOpenChanged();
    // Trash watch
    void trashEventsAvailableChanged();
    void trashWatchUsesEventsChanged();

private:
    template <class T> void assign(T& field, T value, void (AppModel::*changed)())
    {
        if (field == value) {
            return;
        }
        field = std::move(value);
        ++m_revision;
        emit(this->*changed)();
    }
    template <class T> void assignNotifying(T& field, T value, void (AppModel::*changed)())
    {
        field = std::move(value);
        ++m_revision;
        emit(this->*changed)();
    }
    // Signals a property that did not change: a control bound to it shows
    // the model's value once the operation it started has ended.
    void renotify(void (AppModel::*changed)())
    {
        ++m_revision;
        emit(this->*changed)();
    }
    std::uint64_t m_revision = 0;
    struct HomeMemo;
    mutable std::shared_ptr<HomeMemo> m_homeMemo; // made on first use (AppModelHome.cpp)
    HomeMemo& homeMemo() const;
    void writePreference(std::string_view key, nlohmann::json value);
    QCoro::Task<> startupRun(TaskGuard guard);
    // In Demo Mode with the demo scanner, latestScan becomes the world's scan of 40 s ago.
    void setDemoLatestScan();

    // Constants
    const AppServices m_services;
    HistoryStores m_stores;
    std::shared_ptr<ApplicationControlling> m_applicationControl;
    RunningApplications m_planRunning; // the last rebuild's reading
    // Desktop search of application sizes
    std::unique_ptr<SpotlightAppSizes> m_spotlight;
    AppsChangeCheck m_appsChangeCheck;
    std::optional<AppsChangeCheck::Mark> m_pendingAppsMark;
    // The desktop's power profile, a child made by the energy observers
    // (never in Demo Mode).
    PowerProfileMonitor* m_powerProfile = nullptr;
    std::shared_ptr<UserDefaults> m_standardDefaults;
    std::shared_ptr<UserDefaults> m_preferenceDefaults;
    std::shared_ptr<UserDefaults> m_permissionSetupDefaults;
    StorageToolsModel* m_storageTools = nullptr; // a child
    DrivesModel* m_drives = nullptr;             // a child
    std::unique_ptr<SerialRefresh> m_trashRefresh;
    // The return alert of each recipe whose switch was flipped: the newest
    // wish and the one runner that applies it.
    struct ReturnAlertRequests {
        bool wanted = false;
        std::unique_ptr<SerialRefresh> runner;
    };
    std::map<std::string, ReturnAlertRequests> m_returnAlertRequests;
    // Brings the recipe's return alert to the newest wish.
    QCoro::Task<> applyReturnAlertWish(ClassificationRule rule);
    QPointer<SheetEvents> m_sheetEvents;

    // Navigation
    bool m_showsAppSizesInSpotlight{true};
    std::optional<SidebarItem> m_selection{SidebarItem::today};
    std::optional<std::string> m_selectedDriveID{};
    std::vector<AppRoute> m_path{};
    ActivityTab m_activityTab{ActivityTab::history};
    SettingsTab m_settingsTab{SettingsTab::general};
    int m_settingsOpenRequests{0};
    bool m_settingsOpenPending{false};
    std::optional<std::string> m_historySelection{};
    std::string m_searchText{};
    TimelineMetric m_trendsMetric{};
    std::optional<std::string> m_requestedEventID{};
    // Preferences (mirrored into preferenceDefaults under their keys)
    bool m_showsRecoveryGuide{false};
    std::vector<std::string> m_pinnedFolders{};
    bool m_warnsAboutFreeSpaceDrops{true};
    PlanSort m_planSort{PlanSort::recommended};
    // Scanning
    std::set<std::int64_t> m_foldersPending{};
    std::map<std::int64_t, ModelTask> m_pendingFolderTasks{};
    bool m_isLoaded{false};
    std::optional<std::string> m_loadError{};
    ScanState m_scanState{};
    std::optional<ScanResult> m_latestScan{};
    std::function<void(bool)> m_scanFinishedHandler{};
    std::optional<FirstScanGoal> m_firstScanGoal{};
    ModelTask m_scanTask{};
    ModelTask m_appsCheckTask{}; // the after-scan check of the applications
    std::optional<VolumeReading> m_volumeReading{};
    bool m_isAutomaticScan{false};
    std::optional<Uuid> m_currentScanID{};
    // History and derived data
    // Shared, never changed in place: the System Data walk keeps the list it
    // was made over alive, whatever the model is given meanwhile.
    std::shared_ptr<const std::vector<StorageSnapshot>> m_snapshots =
        std::make_shared<const std::vector<StorageSnapshot>>();
    std::map<Date, SystemDataBreakdown> m_systemDataCache{};
    struct SystemDataWalk;
    std::shared_ptr<SystemDataWalk> m_systemDataHistory{}; // systemDataHistory(); not observed
    std::vector<StorageFinding> m_findings{};
    std::vector<OrphanAssessment> m_orphanAssessments{};
    std::vector<StorageEvent> m_events{};
    HeroSummary m_hero{HeroSummary::empty()};
    std::vector<OwnerGrowth> m_ownerGrowth{};
    std::map<std::string, RuleHistory> m_histories{};
    std::vector<OSUpdateRecord> m_osUpdates{};
    std::vector<PersistenceIssue> m_persistenceIssues{};
    SystemInfo m_system{};
    std::optional<LocalDataStatistics> m_localData{};
    // Plan
    CleanupPlan m_plan{CleanupPlan::empty()};
    std::set<std::string> m_planSelection{};
    std::map<std::string, std::set<std::string>> m_planTargetChoices{};
    std::set<std::string> m_knownPlanItems{};
    // Storage alerts, watches and records
    std::vector<BudgetRule> m_budgets{};
    std::vector<BudgetEvaluation> m_budgetEvaluations{};
    std::vector<BudgetViolation> m_violations{};
    std::vector<RegrowthWatch> m_watches{};
    std::vector<RegrowthFinding> m_regrowth{};
    std::vector<CleanupReceipt> m_receipts{};
    std::vector<OperationRecord> m_operations{};
    std::vector<CleanupReceipt> m_unsavedReceipts{};
    // Permissions and privacy setup
    PermissionState m_permissions{PermissionState::initial()};
    std::optional<PrivilegedHelperAvailability> m_helperAvailability{};
    bool m_showingPermissionSetup{false};
    bool m_permissionSetupOfferedAtLaunch{false};
    bool m_permissionSetupOpenedSettings{false};
    std::optional<PermissionState> m_permissionsWhenSetupOpened{};
    // Apple Intelligence and snapshot thinning
    std::optional<AppleIntelligenceFacts> m_aiFacts{};
    bool m_isThinningSnapshots{false};
    std::optional<std::string> m_snapshotThinningMessage{};
    std::optional<AppleIntelligenceReport> m_aiReport{};
    std::optional<AICleanupFlow> m_aiCleanup{};
    bool m_showingAIDetails{false};
    std::optional<ScanResult> m_aiStorageScan{};
    std::optional<std::pair<Uuid, ModelTask>> m_aiCleanupTask{};
    ModelTask m_aiRefreshTask{};
    // Recovery comparison
    std::optional<RecoverySession> m_pendingRecovery{};
    std::optional<RecoveryComparison> m_recoveryComparison{};
    // Flows, drafts and messages
    std::optional<CleanupFlow> m_cleanupFlow{};
    std::optional<CleanupProgress> m_cleanupProgress{};
    std::optional<BudgetDraft> m_budgetDraft{};
    std::optional<std::string> m_toast{};
    std::optional<std::string> m_errorMessage{};
    ModelTask m_toastTask{};
    std::set<std::string> m_itemsWaitingForQuit{};
    std::set<std::string> m_quittingItemIDs{};
    bool m_isStartingToWatch{false};
    // Automatic checks and energy
    bool m_automaticCheckWaiting{false};
    // A history laid out by a newer release is only read: said once, not after every scan.
    bool m_saidHistoryIsOnlyRead{false};
    ScanKind m_waitingCheckKind{ScanKind::scheduled};
    std::function<EnergyConditions()> m_energyConditions{};
    std::vector<QMetaObject::Connection> m_energyObservers{};
    // Applications check
    bool m_measuringAppsAfterScan{false};
    bool m_isCheckingApps{false};
    // Windows and lifecycle
    bool m_windowShowsSheet{false};
    bool m_showingModal{false}; // isShowingModal() when last told
    void followModalState();
    std::vector<QMetaObject::Connection> m_sheetObservers{};
    ModelTask m_startup{};
    WorkerJobs m_workerJobs; // waited for (within a bound) when the model goes
    int m_startupRuns{0};
    bool m_windowTasksDone{false};
    bool m_isShutDown{false};
    std::function<bool()> m_isMainWindowOpen{};
    // Trash watch
    std::function<bool(const std::string&)> m_trashEventsAvailable{};
    bool m_trashWatchUsesEvents{false};
};

} // namespace korvane::app
