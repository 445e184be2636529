#pragma once

// One application uninstall as the storage tools model carries it, from the
// assessment to the result: what is chosen, what stands in the way (the
// administrator helper, Full Disk Access, components left outside the
// application, a running application), the typed confirmation of a permanent
// deletion, the stage and, once done, what is still in the Trash.
//
// A plain value: the model holds the one open flow and replaces it as a whole
// or through its in-place modify access; the sheet draws it.

#include "model/CleanupFlow.h"
#include "operations/PrivilegedHelperAvailability.h"
#include "records/AppUninstallAssessment.h"
#include "records/AppUninstallProgress.h"
#include "records/AppUninstallRequest.h"
#include "records/AppUninstallTransaction.h"
#include "records/InstalledApplication.h"
#include "records/PermissionStatus.h"
#include "records/RemovalMethod.h"
#include "records/Uuid.h"
#include "removal/TrashedItemDeleter.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::app {

// What this computer offers for turning the administrator helper on: its
// system service must be installed, and turning it on asks an administrator
// (a member of the administrators group) to approve.
struct HelperSetupFacts {
    bool unitsInstalled = true;      // the helper's service units are on the system
    bool isAdministrator = true;     // this user belongs to the administrators group
    std::string administratorsGroup; // its name ("sudo"); empty when the system has none

    // The facts of this computer: the helper's socket unit (its file name)
    // among the systemd unit folders (`unitFolders`, the system's standard
    // ones when empty) and this user's membership of the administrators
    // group ("admin", else "sudo", else "wheel").
    static HelperSetupFacts read(const std::string& socketUnitName,
                                 const std::vector<std::string>& unitFolders = {});

    bool operator==(const HelperSetupFacts&) const = default;
};

struct AppUninstallStage {
    enum class Phase { running, done, assessing, review, quitting, quitTimedOut };

    Phase phase = Phase::assessing;
    std::optional<AppUninstallProgress> progress;       // running; none before the first report
    std::optional<AppUninstallTransaction> transaction; // done

    static AppUninstallStage assessing() { return {}; }
    static AppUninstallStage review() { return {Phase::review, {}, {}}; }
    static AppUninstallStage quitting() { return {Phase::quitting, {}, {}}; }
    static AppUninstallStage quitTimedOut() { return {Phase::quitTimedOut, {}, {}}; }
    static AppUninstallStage running(std::optional<AppUninstallProgress> progress = std::nullopt)
    {
        return {Phase::running, progress, {}};
    }
    static AppUninstallStage done(AppUninstallTransaction transaction)
    {
        return {Phase::done, {}, std::move(transaction)};
    }

    bool operator==(const AppUninstallStage&) const = default;
};

struct AppUninstallFlow {
    Uuid id;
    InstalledApplication application;
    std::set<std::string> selectedDataItemIDs; // paths of the ticked data items
    bool reviewedPaths = false;
    std::optional<AppUninstallAssessment> assessment;
    std::optional<PrivilegedHelperAvailability> helperAvailability; // none: not asked yet
    std::optional<HelperSetupFacts> helperSetup;                     // asked with it
    std::optional<PermissionStatus> fullDiskAccess;                  // none: not asked yet
    bool acknowledgedExternalComponents = false;
    RemovalMethod method = RemovalMethod::trash;
    std::string permanentConfirmation;
    bool isApplicationRunning = false;
    AppUninstallStage stage;
    std::int64_t inTrashBytes = 0; // of the run's items still in the Trash
    std::int64_t inTrashCount = 0;
    std::vector<TrashedItem> trashedItems;
    TrashDeletionState trashDeletion;

    // Whether the confirm button may be used, in this order: a permanent
    // deletion needs the reviewed paths and exactly "DELETE"; without an
    // assessment nothing else is asked; an application that needs the
    // helper needs it enabled and Full Disk Access granted (or not asked);
    // one in a sub-folder that needs an administrator never; components
    // outside the application must be acknowledged.
    bool canConfirm() const;
    // The application's bytes plus the allocated bytes of the ticked data
    // items, saturating.
    std::int64_t selectedBytes() const;
    // Whether a cancellation may still stop the uninstall: before the run,
    // and during it until items start to move (no progress yet, preparing
    // or authorizing).
    bool isCancellable() const;
    // The request the uninstaller runs for this flow, with the running
    // applications given.
    AppUninstallRequest request(std::set<std::string> runningBundleIdentifiers) const;

    bool operator==(const AppUninstallFlow&) const = default;
};

} // namespace korvane::app
