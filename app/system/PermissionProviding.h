#pragma once

// What the system allows the application, and the few requests it makes:
// Downloads access, notifications, opening at login. The model holds one
// provider: LivePermissionManager on this machine, StaticPermissions in Demo
// Mode.
//
// The three asynchronous calls never fail: what cannot be read is a status
// (denied, notGranted, unknown). Only setOpensAtLogin reports an error.

#include "records/PermissionState.h"

#include <QCoro/QCoroTask>
#include <expected>
#include <string>

namespace korvane::app {

struct OpenAtLoginError {
    int systemError = 0; // errno of the failed write or removal

    // A localised sentence; names no path.
    std::string description() const;

    bool operator==(const OpenAtLoginError&) const = default;
};

class PermissionProviding {
public:
    virtual ~PermissionProviding() = default;

    virtual QCoro::Task<PermissionState> currentState() = 0;
    // Downloads access after asking: granted when the folder can be read.
    virtual QCoro::Task<PermissionStatus> requestDownloadsAccess() = 0;
    virtual QCoro::Task<PermissionStatus> requestNotificationAuthorization() = 0;
    virtual std::expected<void, OpenAtLoginError> setOpensAtLogin(bool on) = 0;
};

} // namespace korvane::app
