#pragma once

// What the uninstaller needs of the privileged helper: whether it can be
// used, and the check and move of an application that the user alone may
// not move: a bundle, or an application image named with the device and
// inode of the file the caller checked. Implementations check the bundle or
// image again on their side and fail rather than touch another item. The calls may block for
// minutes (the application's client waits up to 300 s for a move): the uninstall runs off the main
// thread.

#include "helper-core/ApprovedApplicationRoot.h"
#include "helper-core/ItemIdentity.h"
#include "operations/OperationError.h"
#include "operations/PrivilegedHelperAvailability.h"

#include <expected>
#include <optional>
#include <string>

namespace korvane {

class PrivilegedApplicationMoving {
public:
    virtual ~PrivilegedApplicationMoving() = default;

    // Never fails: a helper that cannot be asked is unavailable.
    virtual PrivilegedHelperAvailability availability() = 0;
    // `bundleName` is the bundle's file name in `root`, with ".app", or the
    // image's file name when `applicationImage` is set (its identifier may
    // then be empty).
    virtual std::expected<void, OperationError>
    validateApplication(ApprovedApplicationRoot root, const std::string& bundleName,
                        const std::string& bundleIdentifier,
                        const std::optional<ItemIdentity>& applicationImage) = 0;
    // The bundle's or image's new path in the caller's home Trash
    // `trashDirectory` (the folder holding files/ and info/), the one the
    // caller itself uses.
    virtual std::expected<std::string, OperationError>
    moveApplicationToTrash(ApprovedApplicationRoot root, const std::string& bundleName,
                           const std::string& bundleIdentifier, const std::string& trashDirectory,
                           const std::optional<ItemIdentity>& applicationImage) = 0;
};

} // namespace korvane
