#pragma once

// The companion model of the Explore tools (map, largest files, applications,
// duplicates, Trash): the selected tool and its automatic loading, the last
// result of every tool, the one tool scan that may run at a time (with its
// pause gate and progress), the ticks and focus of the result tables, the
// notices and failures the tool pages show, which removal flows are open, and
// the hooks through which the application model learns of finished
// operations and measured applications.
//
// Main thread only. Scans run their service closure on a worker; whatever a
// scan delivers after it was replaced or stopped is dropped (each run is
// matched by its operation's identifier). The hooks are set by the
// application model and hold it weakly.

#include <QObject>

#ifndef Q_MOC_RUN
#include "model/AppUninstallFlow.h"
#include "model/CleanupFlow.h"
#include "model/ModelTask.h"
#include "model/StorageToolsServices.h"
#include "model/StorageToolsSorting.h"
#include "support/Date.h"
#include "records/OperationFailure.h"
#include "records/OperationRecord.h"
#include "records/TaskPriority.h"
#include "records/Uuid.h"
#include "safety/ManagedPlaces.h"
#include "tools/ScanPauseGate.h"
#endif

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane::app {

enum class StorageToolSection { map, largestFiles, applications, duplicates, trash };

// The tool's title: "Map", "Largest Files", "Applications", "Duplicates", "Trash".
std::string storageToolTitle(StorageToolSection section);

// The one running Explore scan.
struct StorageToolScanOperation {
    Uuid id;
    StorageToolSection tool = StorageToolSection::map;
    StorageToolProgress progress;
    bool isQuiet = false; // a measurement nobody asked for on the page: no notice, no alert
    // The priority its work runs at: utility for what the user asked for,
    // background only for the quiet measurement after an automatic check.
    TaskPriority priority = TaskPriority::utility;
    bool isPaused = false;

    // Only the largest-files and duplicates scans run with a pause gate.
    bool canPause() const;
    // "Largest files scan paused", "Duplicate scan paused", else "<Title> scan paused".
    std::string pausedAnnouncement() const;

    bool operator==(const StorageToolScanOperation&) const = default;
};

// A failed largest-files or duplicates scan, as that tool's page shows it.
struct StorageToolScanFailure {
    StorageToolSection tool = StorageToolSection::largestFiles;
    std::string message;
    std::string details;

    bool operator==(const StorageToolScanFailure&) const = default;
};

// What the Trash page shows.
struct TrashPageState {
    enum class Kind {
        notScanned,
        loading,
        available,
        partiallyAvailable,
        accessDenied,
        confirmedEmpty,
        failed
    };
    Kind kind = Kind::notScanned;
    std::string message; // failed only

    // The case's name ("notScanned", ...).
    std::string name() const;
    bool operator==(const TrashPageState&) const = default;
};

// The state of the Trash page from the last report, the last error and
// whether a Trash measurement runs.
TrashPageState trashPageStateOf(const std::optional<TrashScanReport>& report,
                                const std::optional<std::string>& error, bool trashScanRuns);

// "<Title> is scanning. Stop that scan before starting another."
std::string scanBusyMessage(StorageToolSection tool);

// The removal reviews the pages open; the sheets that run them work on these.
// A flow goes from review (method, reviewed paths, the typed word) through
// running to done, which carries the run's transactions; then it shows what
// of the removal is still in the Trash and the offer to delete it there.
struct LargestFileRemovalStage {
    enum class Phase { review, running, done };
    Phase phase = Phase::review;
    std::optional<LargestFileRemovalTransaction> transaction; // done only

    bool operator==(const LargestFileRemovalStage&) const = default;
};

struct LargestFileRemovalFlow {
    Uuid id;
    std::vector<LargestFileItem> files;
    std::vector<std::string> scanRoots;
    bool reviewedPaths = false;
    RemovalMethod method = RemovalMethod::trash;
    std::string permanentConfirmation; // what the user typed
    LargestFileRemovalStage stage;
    std::int64_t inTrashBytes = 0; // of the run's items still in the Trash, when done
    std::int64_t inTrashCount = 0;
    std::vector<TrashedItem> trashedItems;
    TrashDeletionState trashDeletion;

    // The Trash method, or a permanent deletion with the paths reviewed and
    // the confirmation word typed exactly.
    bool canConfirm() const;
    bool operator==(const LargestFileRemovalFlow&) const = default;
};

struct DuplicateSetSelection {
    DuplicateGroup group;                 // the whole set
    std::vector<std::string> selectedFileIDs; // the ticked copies' paths

    bool operator==(const DuplicateSetSelection&) const = default;
};

struct DuplicateRemovalStage {
    enum class Phase { review, running, done };
    Phase phase = Phase::review;
    std::vector<DuplicateRemovalTransaction> transactions; // done only: one per set, in order

    bool operator==(const DuplicateRemovalStage&) const = default;
};

struct DuplicateRemovalFlow {
    Uuid id;
    std::vector<DuplicateSetSelection> sets;
    std::vector<std::string> scanRoots;
    bool reviewedPaths = false;
    RemovalMethod method = RemovalMethod::trash;
    std::string permanentConfirmation;
    DuplicateRemovalStage stage;
    std::int64_t inTrashBytes = 0;
    std::int64_t inTrashCount = 0;
    std::vector<TrashedItem> trashedItems;
    TrashDeletionState trashDeletion;

    // The ticked copies of every set, each set in its group's order.
    std::vector<DuplicateFileItem> selectedFiles() const;
    std::int64_t selectedBytes() const;
    // Some set is open, every set has a copy ticked and keeps one, and the
    // method's confirmation holds (as for large files).
    bool canConfirm() const;
    bool operator==(const DuplicateRemovalFlow&) const = default;
};

// The answers of the duplicate-risk service by path, each path asked once for
// the cache's life. Any thread: the duplicates scan asks every copy of its
// sets on its worker, so that the pages' first reads of a large result do not
// ask on the main thread.
class DuplicateRiskCache {
public:
    using Ask = std::function<std::optional<DuplicateLocationRisk>(const std::string& path)>;

    explicit DuplicateRiskCache(Ask ask);

    // The known answer, else asks once and keeps it; none without a service.
    std::optional<DuplicateLocationRisk> riskOf(const std::string& path);
    // Asks every copy of `result` not known yet, until `stop` is requested.
    void learn(const DuplicateScanResult& result, const std::stop_token& stop);

private:
    const Ask m_ask;
    std::mutex m_mutex;
    std::map<std::string, std::optional<DuplicateLocationRisk>> m_risks; // guarded by m_mutex
};

// A focused duplicate copy with its set and the set's number in the display
// order (from 1).
struct FocusedDuplicate {
    DuplicateFileItem file;
    DuplicateGroup group;
    int setNumber = 0;
};

class StorageToolsModel : public QObject {
    Q_OBJECT

public:
    using OperationFinished =
        std::function<QCoro::Task<>(OperationRecord, std::optional<OperationFailure>)>;
    using ApplicationsMeasured = std::function<void(const ApplicationScanResult&)>;
    // Shows a path in the file manager, outside Demo Mode.
    using Reveal = std::function<void(const std::string& path)>;

    StorageToolsModel(bool isDemo, StorageToolsServices services, QObject* parent = nullptr);
    ~StorageToolsModel() override;

    bool isDemo() const { return m_isDemo; }
    const StorageToolsServices& services() const { return m_services; }
    // The home folder the tools start from (the demo home in Demo Mode).
    std::string homeFolder() const;

    // Selection and automatic loading -----------------------------------
    StorageToolSection selection() const { return m_selection; }
    // Writes the selection without loading anything.
    void setSelection(StorageToolSection section);
    // Selects the tool, raises a background measurement to the user's
    // priority (promoteQuietScan) and starts the tool's automatic load (the
    // applications when never measured, the Trash without a report or with
    // a refresh pending), or defers that load while another scan runs.
    void selectTool(StorageToolSection section);
    // A running applications measurement at background priority starts
    // again at utility priority, as quiet as it was (a new operation); any
    // other scan is left alone. The person is in Explore and waiting.
    void promoteQuietScan();
    bool needsAutomaticLoad(StorageToolSection section) const;
    const std::optional<StorageToolSection>& deferredAutomaticLoad() const
    {
        return m_deferredAutomaticLoad;
    }
    bool pendingTrashRefresh() const { return m_pendingTrashRefresh; }

    // Results -----------------------------------------------------------
    const std::optional<LargestFilesResult>& largestFiles() const { return m_largestFiles; }
    const std::optional<ApplicationScanResult>& applications() const { return m_applications; }
    const std::optional<DuplicateScanResult>& duplicates() const { return m_duplicates; }
    const std::optional<TrashScanReport>& trashReport() const { return m_trashReport; }
    const std::optional<std::string>& trashError() const { return m_trashError; }

    // Scans -------------------------------------------------------------
    const std::optional<StorageToolScanOperation>& activeScan() const { return m_activeScan; }
    // Measures the installed applications, replacing any running scan. A
    // quiet measurement leaves the page messages alone and fails only into
    // the log; `priority` is what its work runs at.
    void measureApplications(bool quiet, TaskPriority priority = TaskPriority::utility);
    // The largest files, or the duplicate sets, below the roots; an empty
    // list starts nothing. Replace any running scan.
    void findLargestFiles(const std::vector<std::string>& roots);
    void findDuplicates(const std::vector<std::string>& roots);
    // Measures the Trash now, replacing any running scan.
    void measureTrash();
    // Measures the Trash again when it was measured or is shown: now, or
    // when the running scan ends.
    void refreshTrash();
    // The one rule after a run that acts on files (a removal here, a
    // clean-up in the application model): when it moved `movedCount` items
    // to the Trash, more than none, the Trash page follows (refreshTrash()),
    // whether or not anything watches the Trash folder (Demo Mode watches
    // nothing).
    void followMovesToTrash(std::int64_t movedCount);
    // Stops the running scan; its tool's previous result stays.
    void stopScan();
    void pauseScan();
    void resumeScan();
    // The help of every scan button: why a scan cannot start now, or
    // "Start a storage scan.".
    std::string scanButtonHelp() const;
    TrashPageState trashPageState() const;
    // A Trash measurement runs over a report that is shown.
    bool isRemeasuringTrash() const;
    // Speaks `text` to assistive technology (pausing and resuming a scan say
    // so): set by the program's wiring; nothing is said while unset.
    std::function<void(const std::string& text)> announce;

    // Messages ------------------------------------------------------------
    const std::optional<StorageToolScanFailure>& scanFailure() const { return m_scanFailure; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> message);
    const std::optional<std::string>& notice() const { return m_notice; }
    const std::optional<StorageToolSection>& noticeTool() const { return m_noticeTool; }
    void setNotice(std::optional<std::string> text, std::optional<StorageToolSection> tool);

    // Applications --------------------------------------------------------
    const std::string& applicationSearch() const { return m_applicationSearch; }
    void setApplicationSearch(std::string text);
    const std::optional<std::string>& focusedApplicationID() const
    {
        return m_focusedApplicationID;
    }
    void setFocusedApplicationID(std::optional<std::string> id);
    const std::vector<ApplicationComparator>& applicationSortOrder() const
    {
        return m_applicationSortOrder;
    }
    void setApplicationSortOrder(std::vector<ApplicationComparator> order);
    // The measured applications the search text keeps, in the sort order.
    std::vector<InstalledApplication> visibleApplications() const;
    std::optional<InstalledApplication> focusedApplication() const;
    // Opens the uninstall of an application that is not part of the system,
    // unless one is open: in assessing, with the Trash method and every data
    // item ticked that holds none of the user's own data (none when other
    // copies of the application share them); then assesses it, and stores
    // the assessment, whether the application runs (read with it, off the
    // main thread), the helper's availability and Full Disk Access together,
    // moving the same flow, still assessing, to review.
    // (StorageToolsUninstall.cpp)
    void beginUninstall(const InstalledApplication& application);

    // Largest files -------------------------------------------------------
    const std::set<std::string>& selectedLargestFileIDs() const { return m_selectedLargestFileIDs; }
    const std::vector<LargestFileComparator>& largestFileSortOrder() const
    {
        return m_largestFileSortOrder;
    }
    void setLargestFileSortOrder(std::vector<LargestFileComparator> order);
    const std::optional<std::string>& focusedLargestFileID() const
    {
        return m_focusedLargestFileID;
    }
    void setFocusedLargestFileID(std::optional<std::string> id);
    std::optional<LargestFileItem> largestFile(const std::string& id) const;
    std::vector<LargestFileItem> sortedLargestFiles() const;
    // The files of the last result were judged on the scan's worker as it
    // ended; any other file is judged now.
    std::optional<DuplicateLocationRisk> largestFileRisk(const LargestFileItem& item) const;
    void setLargestFileSelected(const LargestFileItem& item, bool ticked);
    std::vector<LargestFileItem> selectedLargestFiles() const;
    std::int64_t selectedLargestFileBytes() const;
    void beginLargestFileRemoval();
    // Opens the largest-file removal's review of one file found elsewhere
    // (the storage map), below `roots`; nothing while a review is open or for
    // a file the tools would not let the user tick.
    void beginLargestFileRemovalOf(const LargestFileItem& file, std::vector<std::string> roots);
    void rescanLargestFiles();

    // Duplicates ----------------------------------------------------------
    const std::set<std::string>& duplicateSelection() const { return m_duplicateSelection; }
    const std::optional<std::string>& focusedDuplicateFileID() const
    {
        return m_focusedDuplicateFileID;
    }
    void setFocusedDuplicateFileID(std::optional<std::string> id);
    const std::set<std::string>& expandedDuplicateSets() const { return m_expandedDuplicateSets; }
    void setDuplicateSetExpanded(const std::string& groupID, bool expanded);
    // Asked once per path for the model's life; the copies of a duplicates
    // result were asked on the scan's worker before it arrived.
    std::optional<DuplicateLocationRisk> duplicateRisk(const std::string& path) const;
    // Who keeps the place holding `path` when a package manager, daemon or
    // tool does (ManagedPlaces), judged on the path's text against the home:
    // what the pages name beside a file of the managedPlace risk.
    std::optional<ManagedPlace::Owner> managedPlaceOwner(const std::string& path) const;
    // Sets with a choice left (two or more ordinary copies) first, then by
    // repeated bytes, larger first; ties keep the scan's order.
    std::vector<DuplicateGroup> orderedDuplicateGroups() const;
    void setDuplicateSelected(const DuplicateFileItem& file, bool ticked);
    bool isKeptDuplicateCopy(const DuplicateFileItem& file) const;
    void keepNewestSelectRest(const DuplicateGroup& group);
    std::optional<FocusedDuplicate> focusedDuplicateFile() const;
    std::vector<DuplicateFileItem> selectedDuplicateFiles() const;
    std::int64_t selectedDuplicateBytes() const;
    void beginDuplicateRemoval();
    void rescanDuplicates();

    // Finder and Trash ----------------------------------------------------
    // Outside Demo Mode shows the path through `reveal`; in Demo Mode says
    // why nothing opens.
    void revealInFinder(const std::string& path);
    void openTrash();
    // Whether an item in a Trash is still there; unknown for a path in a
    // drive's place (/Volumes, /media, /run/media, /mnt) that no mounted
    // volume holds: the empty folder of an unplugged drive would say gone.
    TrashItemPresence trashItemPresence(const std::string& path) const;
    // How paths are shown and the Trash opened: set by the program's wiring
    // (the file manager); nothing opens while unset. The application model's
    // own Show in Files and Open Trash go through them too.
    Reveal reveal;
    std::function<void()> showTrash;

    // Volumes ---------------------------------------------------------------
    // The top folders of the volumes mounted besides the home's file system,
    // as read at construction and at the last refreshOtherVolumes() (the
    // application model calls it whenever the mounted drives change).
    const std::vector<std::string>& otherVolumes() const { return m_otherVolumes; }
    void refreshOtherVolumes();
    // exploreLocationName of `path` against the tools' home folder and the
    // other volumes: "Home › Movies", "Backup › Photos".
    std::string locationName(const std::string& path) const;

    // Removal flows -------------------------------------------------------
    // The open uninstall (StorageToolsUninstall.cpp). Setting none closes it
    // without cancelling a run that goes on: its result then fills no flow,
    // and what it removed still leaves the list and reaches the history.
    const std::optional<AppUninstallFlow>& uninstallFlow() const { return m_uninstallFlow; }
    void setUninstallFlow(std::optional<AppUninstallFlow> flow);
    // Changes the open flow in place (always notifying); nothing without one.
    void modifyUninstallFlow(const std::function<void(AppUninstallFlow&)>& change);
    // Asks the helper's availability (with this computer's set-up facts) and
    // Full Disk Access again, and stores them in the flow while it is still
    // open. Nothing without an open flow.
    void recheckUninstallAccess();
    // With a flow open: stores the method, then empties the typed
    // confirmation, then clears the reviewed paths.
    void setUninstallMethod(RemovalMethod method);
    // In review with canConfirm: reads the running applications once, off
    // the main thread (a confirmation while that reading runs does nothing);
    // then, while the flow is still in review and can be confirmed, a
    // running application only sets isApplicationRunning (nothing starts),
    // otherwise the run starts with that reading.
    void confirmUninstall();
    // With canConfirm, from review or quitTimedOut: asks the application to
    // quit and waits, looking every 0.25 s (the asking and every look off the
    // main thread, each look one reading); the run starts once it has quit,
    // and after 60 looks that still find it running the flow is quitTimedOut.
    void quitAndUninstall();
    // In quitTimedOut: ends the application without asking, then waits and
    // uninstalls as above.
    void forceQuitAndUninstall();
    // Nothing once the flow cannot be cancelled. A run that has not moved
    // anything yet is asked to stop (the flow ends in done with its result);
    // quitting or quitTimedOut closes the flow and records a cancelled
    // uninstall ("Uninstall of <name> cancelled. Nothing was moved."); assessing
    // or review closes it.
    void cancelUninstall();
    // A cancellation of the open flow's running uninstall was asked and that
    // run has not ended. Each run keeps its own cancellation: a run whose
    // sheet was closed neither takes nor clears the open flow's.
    bool isCancellingUninstall() const;
    // How the quit wait sleeps between looks; a fake in tests.
    using QuitWaitSleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    void setQuitWaitSleep(QuitWaitSleep sleep) { m_quitWaitSleep = std::move(sleep); }
    static constexpr std::chrono::milliseconds quitLookInterval{250};
    static constexpr int quitLooks = 60;
    const std::optional<LargestFileRemovalFlow>& largestFileRemovalFlow() const
    {
        return m_largestFileRemovalFlow;
    }
    void setLargestFileRemovalFlow(std::optional<LargestFileRemovalFlow> flow);
    const std::optional<DuplicateRemovalFlow>& duplicateRemovalFlow() const
    {
        return m_duplicateRemovalFlow;
    }
    void setDuplicateRemovalFlow(std::optional<DuplicateRemovalFlow> flow);
    // The removal flows' own operations (StorageToolsRemoval.cpp). Changes
    // in place notify always and do nothing without an open flow; the method
    // setters store the method, then empty the typed word, then clear the
    // reviewed paths.
    void modifyLargestFileRemovalFlow(const std::function<void(LargestFileRemovalFlow&)>& change);
    void modifyDuplicateRemovalFlow(const std::function<void(DuplicateRemovalFlow&)>& change);
    void setLargestFileRemovalMethod(RemovalMethod method);
    void setDuplicateRemovalMethod(RemovalMethod method);
    // In review with canConfirm: runs the removal (the Trash method counts as
    // reviewed). Every run is its own: when it ends, what it removed always
    // leaves the tools' lists and ticks and its record reaches
    // onOperationFinished; it fills its flow's done stage and sets the
    // notice only when that flow is still the open one.
    void confirmLargestFileRemoval();
    void confirmDuplicateRemoval();
    // Removals still running.
    std::size_t runningRemovals() const { return m_removalRuns.size(); }

    // The deletion from the Trash of items that removals moved there: the
    // state of the offer for each removal's operation record (by its id),
    // which the removal's Trash footer shows. Set by the application model,
    // which deletes the items.
    void noteTrashedItemsDeleted(const TrashDeletionState& state,
                                 const std::set<Uuid>& operationIDs);
    std::optional<TrashDeletionState> trashDeletionOf(const Uuid& operationID) const;

    // Hooks set by the application model.
    OperationFinished onOperationFinished;
    ApplicationsMeasured onApplicationsMeasured;

    // Changes by the model's own revision: one number that grows with every
    // change a page may draw, for memoised reads.
    std::uint64_t revision() const { return m_revision; }

signals:
    void selectionChanged();
    void applicationSearchChanged();
    void focusedApplicationIDChanged();
    void errorMessageChanged();
    void noticeChanged();
    void scanFailureChanged();
    void uninstallFlowChanged();
    void largestFileRemovalFlowChanged();
    void duplicateRemovalFlowChanged();
    // The running scan started, ended, paused, resumed or was replaced.
    void activeScanChanged();
    // Only the running scan's progress moved (activeScanChanged is not
    // emitted for it): for the scan status and nothing else.
    void scanProgressChanged();
    void applicationsChanged();
    void largestFilesChanged();
    void duplicatesChanged();
    void trashReportChanged();
    void trashDeletionsChanged();
    void isCancellingUninstallChanged();
    void ticksChanged();
    void focusChanged();
    void sortOrderChanged();
    // Any of the above.
    void changed();

private:
    struct ProgressMailbox;
    // Writes the field and emits `changed` when the value differs.
    template <class T, class Signal> bool assignField(T& field, T value, Signal changed)
    {
        if (field == value) {
            return false;
        }
        field = std::move(value);
        emit(this->*changed)();
        return true;
    }
    template <class Result>
    void startScan(StorageToolSection tool, bool quiet, TaskPriority priority,
                   std::shared_ptr<ScanPauseGate> gate,
                   std::function<Result(const StorageToolsServices::Progress&, std::stop_token)> scan,
                   std::function<void(Result)> apply);
    void clearRunningScan();
    void finishFailedScan(const StorageToolScanOperation& operation, const std::string& description,
                          const std::string& domain, std::int64_t code);
    void runDeferredAutomaticLoad();
    void startAutomaticLoad(StorageToolSection section);
    void applyProgress(const Uuid& operation, const StorageToolProgress& progress);
    void setActiveScan(std::optional<StorageToolScanOperation> scan);
    void setScanFailure(std::optional<StorageToolScanFailure> failure);
    void touch();
    std::vector<std::string> rescanRoots(const std::vector<std::string>& roots) const;
    const DuplicateGroup* groupHolding(const std::string& path) const;
    void finishLargestFileRemoval(const Uuid& flowID, LargestFileRemovalTransaction transaction);
    void finishDuplicateRemoval(const Uuid& flowID,
                                std::vector<DuplicateRemovalTransaction> transactions);
    std::vector<TrashedItem> captureTrashedItems(const OperationRecord& record) const;
    // A removal's record as it finished, with why it could not be saved.
    struct FinishedRemoval {
        OperationRecord record;
        std::optional<OperationFailure> failure;
    };
    // The one end of every removal (largest files, duplicates, uninstall),
    // whether or not its flow is still open: what the records took from
    // their places (StorageToolsRemoval.cpp: not at their original paths
    // any more) leaves the tools' lists and ticks, every record reaches the
    // history, and the applications are measured again when an application
    // went. The tool's notice says what went only when `flowIsOpen` (the
    // run's own flow is the one shown).
    void settleRemoval(const std::vector<FinishedRemoval>& finished, bool flowIsOpen);
    // Drops the files, copies (and sets left with one copy) and
    // applications at `removed` (standardized paths), with their ticks.
    void dropRemovedItems(const std::set<std::string>& removed);
    void reportOperationFinished(const OperationRecord& record,
                                 const std::optional<OperationFailure>& failure);
    void noteRemovalTrashDeletions(const TrashDeletionState& state,
                                   const std::set<Uuid>& operationIDs);
    void assessUninstall(Uuid flowID);
    // The quit and its wait; `force` ends the application without asking.
    void quitThenUninstall(bool force);
    // Starts the open flow's run; `running` are the applications running
    // now, as the check that let it start read them.
    void runUninstall(const std::set<std::string>& running);
    void finishUninstall(const Uuid& flowID, AppUninstallTransaction transaction);
    void recordCancelledUninstall(const AppUninstallFlow& flow);
    // Emits isCancellingUninstallChanged when isCancellingUninstall() is no
    // longer what was last announced.
    void announceCancellingUninstall();

    const bool m_isDemo;
    const StorageToolsServices m_services;
    StorageToolSection m_selection = StorageToolSection::map;
    std::optional<LargestFilesResult> m_largestFiles;
    std::map<std::string, std::optional<DuplicateLocationRisk>> m_largestFileRisks; // by path
    std::set<std::string> m_selectedLargestFileIDs;
    std::optional<ApplicationScanResult> m_applications;
    std::optional<DuplicateScanResult> m_duplicates;
    std::optional<TrashScanReport> m_trashReport;
    std::map<Uuid, TrashDeletionState> m_trashDeletions; // by operation record id
    std::optional<std::string> m_trashError;
    std::optional<StorageToolScanOperation> m_activeScan;
    std::shared_ptr<ScanPauseGate> m_scanPauseGate;
    std::optional<StorageToolScanFailure> m_scanFailure;
    std::optional<std::string> m_errorMessage;
    std::optional<std::string> m_notice;
    std::optional<StorageToolSection> m_noticeTool;
    std::optional<AppUninstallFlow> m_uninstallFlow;
    bool m_isCancellingUninstall = false; // as last announced
    // The cancellation flag of every running uninstall, by its flow's id,
    // until the run ends; the run reads its own on its worker.
    std::map<Uuid, std::shared_ptr<std::atomic<bool>>> m_uninstallRuns;
    ModelTask m_uninstallAssessment;
    ModelTask m_runningCheck; // the reading confirmUninstall asks for
    ModelTask m_quitWait;
    WorkerJobs m_workerJobs; // waited for (within a bound) when the model goes
    QuitWaitSleep m_quitWaitSleep;
    std::optional<LargestFileRemovalFlow> m_largestFileRemovalFlow;
    std::optional<DuplicateRemovalFlow> m_duplicateRemovalFlow;
    std::set<std::string> m_duplicateSelection;
    std::vector<LargestFileComparator> m_largestFileSortOrder{
        {LargestFileComparator::Field::size, SortOrder::reverse}};
    std::vector<ApplicationComparator> m_applicationSortOrder{
        {ApplicationComparator::Field::size, SortOrder::reverse}};
    std::string m_applicationSearch;
    std::optional<std::string> m_focusedLargestFileID;
    std::optional<std::string> m_focusedApplicationID;
    std::optional<std::string> m_focusedDuplicateFileID;
    std::set<std::string> m_expandedDuplicateSets;
    std::optional<StorageToolSection> m_deferredAutomaticLoad;
    bool m_pendingTrashRefresh = false;
    const std::shared_ptr<DuplicateRiskCache> m_duplicateRisks;
    ModelTask m_scanTask;
    std::shared_ptr<ProgressMailbox> m_progress;
    std::map<Uuid, ModelTask> m_removalRuns; // by flow id, until each run ends
    std::vector<std::string> m_otherVolumes;
    std::uint64_t m_revision = 0;
};

} // namespace korvane::app
