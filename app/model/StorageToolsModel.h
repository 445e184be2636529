#pragma once

// The companion model of the Explore tools (map, largest files, applications,
// duplicates, Trash), in the part the application model reads and drives: the
// selected tool, the application search and focus, the tools' error alert,
// which removal flows are on screen, the running tool scan, the Trash report,
// and the applications measurement whose result goes back to the application
// model.
//
// Main thread only. The hooks are set by the application model and hold it
// weakly.

#include <QObject>

#ifndef Q_MOC_RUN
#include "model/CleanupFlow.h"
#include "model/ModelTask.h"
#include "model/StorageToolsServices.h"
#include "records/OperationFailure.h"
#include "records/OperationRecord.h"
#include "records/Uuid.h"
#endif

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvane::app {

enum class StorageToolSection { map, largestFiles, applications, duplicates, trash };

// The one running Explore scan.
struct StorageToolScanOperation {
    Uuid id;
    StorageToolSection tool = StorageToolSection::map;
    bool isPaused = false;

    bool operator==(const StorageToolScanOperation&) const = default;
};

// What an open uninstall may use, as last asked: the administrator helper
// and Full Disk Access, for the flow they were asked for.
struct UninstallAccess {
    Uuid flowID;
    PrivilegedHelperAvailability helperAvailability;
    PermissionStatus fullDiskAccess = PermissionStatus::unknown;

    bool operator==(const UninstallAccess&) const = default;
};

class StorageToolsModel : public QObject {
    Q_OBJECT

public:
    using OperationFinished =
        std::function<QCoro::Task<>(OperationRecord, std::optional<OperationFailure>)>;
    using ApplicationsMeasured = std::function<void(const ApplicationScanResult&)>;

    StorageToolsModel(bool isDemo, StorageToolsServices services, QObject* parent = nullptr);

    bool isDemo() const { return m_isDemo; }
    const StorageToolsServices& services() const { return m_services; }

    StorageToolSection selection() const { return m_selection; }
    void setSelection(StorageToolSection section);
    // Selects a tool (and, once the tools' pages exist, starts its automatic load).
    void selectTool(StorageToolSection section) { setSelection(section); }

    const std::string& applicationSearch() const { return m_applicationSearch; }
    void setApplicationSearch(std::string text);
    const std::optional<std::string>& focusedApplicationID() const
    {
        return m_focusedApplicationID;
    }
    void setFocusedApplicationID(std::optional<std::string> id);

    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> message);

    // The removal flows on screen, by flow identifier.
    const std::optional<Uuid>& uninstallFlow() const { return m_uninstallFlow; }
    void setUninstallFlow(std::optional<Uuid> flow);
    // Asks the helper's availability and Full Disk Access again for the open
    // uninstall flow, and keeps the answers while that flow is still open.
    // Nothing without an open flow.
    void recheckUninstallAccess();
    const std::optional<UninstallAccess>& uninstallAccess() const { return m_uninstallAccess; }
    const std::optional<Uuid>& largestFileRemovalFlow() const { return m_largestFileRemovalFlow; }
    void setLargestFileRemovalFlow(std::optional<Uuid> flow);
    const std::optional<Uuid>& duplicateRemovalFlow() const { return m_duplicateRemovalFlow; }
    void setDuplicateRemovalFlow(std::optional<Uuid> flow);

    const std::optional<StorageToolScanOperation>& activeScan() const { return m_activeScan; }
    void setActiveScan(std::optional<StorageToolScanOperation> scan);

    // The last applications measurement; none until one finished.
    const std::optional<ApplicationScanResult>& applications() const { return m_applications; }

    // Measures the installed applications off the main thread as the active
    // scan; when it ends (not cancelled, not replaced) the result is kept in
    // `applications` and goes to onApplicationsMeasured. Does nothing while
    // another tool scan runs.
    void measureApplications(bool quiet);
    // Scans the user's Trash folders off the main thread as the active scan
    // and keeps the report (trashReport) when it ends, not cancelled and not
    // replaced. Does nothing while another tool scan runs.
    void refreshTrash();
    // The last Trash report; none before the first Trash scan ended.
    const std::optional<TrashScanReport>& trashReport() const { return m_trashReport; }
    // Cancels the active scan and clears it.
    void stopScan();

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

signals:
    void selectionChanged();
    void applicationSearchChanged();
    void focusedApplicationIDChanged();
    void errorMessageChanged();
    void uninstallFlowChanged();
    void largestFileRemovalFlowChanged();
    void duplicateRemovalFlowChanged();
    void activeScanChanged();
    void applicationsChanged();
    void trashReportChanged();
    void trashDeletionsChanged();
    void uninstallAccessChanged();

private:
    // Runs `scan` off the main thread as the active scan of `tool`; `apply`
    // gets its result on the main thread unless it was stopped or replaced.
    template <class Result>
    void runScan(StorageToolSection tool, std::function<Result(std::stop_token)> scan,
                 std::function<void(Result)> apply);

    const bool m_isDemo;
    const StorageToolsServices m_services;
    StorageToolSection m_selection = StorageToolSection::map;
    std::string m_applicationSearch;
    std::optional<std::string> m_focusedApplicationID;
    std::optional<std::string> m_errorMessage;
    std::optional<Uuid> m_uninstallFlow;
    std::optional<Uuid> m_largestFileRemovalFlow;
    std::optional<Uuid> m_duplicateRemovalFlow;
    std::optional<StorageToolScanOperation> m_activeScan;
    std::optional<ApplicationScanResult> m_applications;
    std::optional<TrashScanReport> m_trashReport;
    std::map<Uuid, TrashDeletionState> m_trashDeletions; // by operation record id
    std::optional<UninstallAccess> m_uninstallAccess;
    ModelTask m_scanTask;
};

} // namespace korvane::app
