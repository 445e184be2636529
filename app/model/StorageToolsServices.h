#pragma once

// The record through which the storage tools reach everything outside the
// application: scans, removals, the Trash, the privileged helper, the
// permissions and the running applications. Composed once per model from the
// service bundle, live or for Demo Mode (StorageToolsServices::compose). A
// value: every closure may be called from any thread. All of them block (call
// them off the main thread) except the cheap duplicateRisk, itemExists,
// trashItemPresence and captureTrashedItem of a file, which the main thread
// may call, and fullDiskAccess, a task. captureTrashedItem measures what it
// captures: a folder is walked.
//
// The scans throw CancellationError when stopped (the stop token or the pause
// gate); the removals and the uninstall never throw: every failure is inside
// their transaction, with the journal's own failure in persistenceFailure.

#include "model/AppUninstallFlow.h"
#include "operations/PrivilegedHelperAvailability.h"
#include "records/Drive.h"
#include "records/AppUninstallAssessment.h"
#include "records/AppUninstallProgress.h"
#include "records/AppUninstallRequest.h"
#include "records/AppUninstallTransaction.h"
#include "records/InstalledApplication.h"
#include "records/PermissionStatus.h"
#include "records/StorageToolProgress.h"
#include "records/Uuid.h"
#include "operations/TrashItemPresence.h"
#include "removal/TrashedItemDeleter.h"
#include "tools/DuplicateLocationRisk.h"
#include "tools/DuplicateRemovalOutcome.h"
#include "tools/DuplicateRemovalRequest.h"
#include "tools/DuplicateScanResult.h"
#include "tools/LargestFilesResult.h"
#include "tools/TrashScanReport.h"

#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {
class OperationJournal;
class ScanPauseGate;
} // namespace korvane

namespace korvane::app {

class ApplicationControlling;
struct AppServices;

struct StorageToolsServices {
    using Progress = std::function<void(const StorageToolProgress&)>;
    using UninstallProgress = std::function<void(const AppUninstallProgress&)>;

    // 1. The largest files below the roots.
    std::function<LargestFilesResult(const std::vector<std::string>& roots, ScanPauseGate* gate,
                                     const Progress& progress, std::stop_token stop)>
        scanLargestFiles;
    // 2. The installed applications, measured.
    std::function<ApplicationScanResult(const Progress& progress, std::stop_token stop)>
        scanApplications;
    // 3. The sets of identical files below the roots.
    std::function<DuplicateScanResult(const std::vector<std::string>& roots, ScanPauseGate* gate,
                                      const Progress& progress, std::stop_token stop)>
        scanDuplicates;
    // 4. The user's Trash folders, at the time of the call.
    std::function<TrashScanReport(std::stop_token stop)> scanTrash;
    // 5. What stays behind when the application goes.
    std::function<AppUninstallAssessment(const InstalledApplication&)> assessUninstall;
    // 6. Whether the privileged helper can serve an uninstall.
    std::function<PrivilegedHelperAvailability()> helperAvailability;
    // 6a. What this computer offers for turning the helper on; none: nothing
    // to tell (Demo Mode).
    std::function<std::optional<HelperSetupFacts>()> helperSetup;
    // 7. The Full Disk Access status as the permission provider reads it now.
    std::function<QCoro::Task<PermissionStatus>()> fullDiskAccess;
    // 8. One uninstall; `isCancelled` is asked until the first item moves.
    std::function<AppUninstallTransaction(const AppUninstallRequest&,
                                          const std::function<bool()>& isCancelled,
                                          const UninstallProgress& progress)>
        uninstall;
    // 9 and 10. One confirmed removal, recorded in the history.
    std::function<LargestFileRemovalTransaction(const LargestFileRemovalRequest&)>
        removeLargestFiles;
    std::function<DuplicateRemovalTransaction(const DuplicateRemovalRequest&)> removeDuplicates;
    // 11. Where a copy lies, as a risk; none for an ordinary place.
    std::function<std::optional<DuplicateLocationRisk>(const std::string& path)> duplicateRisk;
    // 12. Whether something exists at the path.
    std::function<bool(const std::string& path)> itemExists;
    // 13. Whether a path in the Trash still leads to something.
    std::function<TrashItemPresence(const std::string& path)> trashItemPresence;
    // 14. What lies in the Trash now for an item a removal moved there; none
    // without a place in the Trash or when it cannot be verified.
    std::function<std::optional<TrashedItem>(
        const std::optional<std::string>& trashPath, const std::string& originalPath,
        std::int64_t allocatedBytes, std::optional<Uuid> receiptID,
        std::optional<Uuid> operationID)>
        captureTrashedItem;
    // 15. Deletes such items for good; one result per item, in order. The
    // hook hears each item's deletion begin (TrashedItemDeleter::deleteItems)
    // and, false, leaves it alone; once the stop is requested the deleter may
    // answer no further (the items not reached go without a result).
    std::function<std::vector<TrashedItemResult>(
        const std::vector<TrashedItem>&, const TrashedItemDeleter::BeforeDeleting&, std::stop_token)>
        deleteFromTrash;
    // 16. The home folder's Trash (the folder the Trash watch follows).
    std::string homeTrashURL;
    // 17. Its own control of the running applications.
    std::shared_ptr<ApplicationControlling> applicationControl;
    // 18. The home folder the tools start from and judge places by (the demo
    // home in Demo Mode).
    std::string homeURL;
    // 19. Why a file of the largest-files list may not be removed, by the
    // remover's own rule (LargestFileRemover::locationRisk); none when it may.
    // Reads links and the drive's kind: the model asks it on the scan's
    // worker for every listed file.
    std::function<std::optional<DuplicateLocationRisk>(const std::string& path)> largestFileRisk;
    // 20. The top folders of the volumes mounted now besides the home's file
    // system: the mount table's (StorageFileSupport::otherVolumes), the demo
    // world's connected drives in Demo Mode. Cheap: the main thread may call it.
    std::function<std::vector<std::string>()> otherVolumes;

    // The live or demo record for `services`. The removals record in
    // `journal`, the bundle's history store when none is given; without
    // either, the uninstall and the removals are left unset.
    static StorageToolsServices compose(const AppServices& services,
                                        std::shared_ptr<OperationJournal> journal = nullptr);
    static StorageToolsServices composeLive(const AppServices& services,
                                            std::shared_ptr<OperationJournal> journal);
    static StorageToolsServices composeDemo(const AppServices& services,
                                            std::shared_ptr<OperationJournal> journal);

    // The answer of helperAvailability without a helper client.
    static PrivilegedHelperAvailability noHelper();
};

} // namespace korvane::app
