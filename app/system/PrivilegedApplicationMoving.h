#pragma once

// What the uninstaller needs of the privileged helper: whether it can be
// used, and the validation and move of an application that belongs to the
// system account. The calls block (up to 15 s, 60 s and 300 s): call them off
// the main thread. Safe to call from several threads at once.

#include "PrivilegedHelperAvailability.h"
#include "PrivilegedHelperClientError.h"
#include "helper-core/ApprovedApplicationRoot.h"

#include <expected>
#include <string>

namespace korvane::app {

class PrivilegedApplicationMoving {
public:
    virtual ~PrivilegedApplicationMoving() = default;

    virtual PrivilegedHelperAvailability availability() = 0;
    virtual std::expected<void, PrivilegedHelperClientError>
    validateApplication(ApprovedApplicationRoot root, const std::string& bundleName,
                        const std::string& bundleIdentifier) = 0;
    // The application's new path in the caller's Trash.
    virtual std::expected<std::string, PrivilegedHelperClientError>
    moveApplicationToTrash(ApprovedApplicationRoot root, const std::string& bundleName,
                           const std::string& bundleIdentifier) = 0;
};

} // namespace korvane::app
