#pragma once

// The record through which the storage tools reach everything outside the
// application: scans, removals, the Trash and the running applications.
// Composed once per model from the service bundle, live or for Demo Mode
// (StorageToolsServices::compose). A value: every closure may be called from
// any thread and blocks (call them off the main thread), except the cheap
// tests itemExists and trashItemPresence.

#include "records/InstalledApplication.h"
#include "records/PermissionStatus.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace korvane::app {

class ApplicationControlling;
struct AppServices;

struct StorageToolsServices {
    // Lists and measures the installed applications; throws CancellationError
    // when stopped.
    std::function<ApplicationScanResult(std::stop_token)> scanApplications;
    // The Full Disk Access status as the permission provider reads it now.
    std::function<QCoro::Task<PermissionStatus>()> fullDiskAccess;
    // Whether a file exists at the path.
    std::function<bool(const std::string& path)> itemExists;
    // The home folder's Trash (the folder the Trash watch follows).
    std::string homeTrashURL;
    std::shared_ptr<ApplicationControlling> applicationControl;

    // The live or demo record for `services`.
    static StorageToolsServices compose(const AppServices& services);
};

} // namespace korvane::app
